#pragma once

#include <cstdint>

#include "sac/sac_header.h"

namespace kalvo::testing {

/// A header whose reference time is `year`, day `jday`, hh:mm:ss and `msec` milliseconds; every
/// other field as a fresh header has it.
inline SacHeader headerWithReference(int32_t year, int32_t jday, int32_t hour, int32_t minute,
                                     int32_t second, int32_t msec) {
    SacHeader h;
    h.nzyear = year;
    h.nzjday = jday;
    h.nzhour = hour;
    h.nzmin = minute;
    h.nzsec = second;
    h.nzmsec = msec;
    return h;
}

}  // namespace kalvo::testing

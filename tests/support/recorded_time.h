#pragma once

#include <chrono>
#include <cstdint>

#include "sac/sac_header.h"

namespace kalvo::testing {

/// When sample s of a SAC header was recorded, in seconds since 1970-01-01 00:00:00, worked out
/// from the header's fields alone with the standard library's calendar (none of Kalvo's time
/// code takes part): nzyear, nzjday, nzhour, nzmin, nzsec, nzmsec, then b + s x delta. The
/// year is taken as stored.
inline long double recordedSeconds(const SacHeader& h, int64_t s) {
    using namespace std::chrono;
    const sys_days day = sys_days(year(h.nzyear) / January / 1) + days(h.nzjday - 1);
    const int64_t whole = day.time_since_epoch().count() * int64_t{86400} +
                          int64_t{h.nzhour} * 3600 + int64_t{h.nzmin} * 60 + h.nzsec;
    return static_cast<long double>(whole) + static_cast<long double>(h.nzmsec) / 1000.0L +
           static_cast<long double>(h.b) +
           static_cast<long double>(s) * static_cast<long double>(h.delta);
}

}  // namespace kalvo::testing

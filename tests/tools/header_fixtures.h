#pragma once

#include <type_traits>
#include <variant>

#include "sac/sac_header.h"

namespace kalvo::testing {

/// A header with every field undefined: -12345 in the numbers, "-12345" blank padded in texts.
inline SacHeader undefinedHeader() {
    SacHeader header;
    for (const SacField& field : sacFields()) {
        std::visit(
            [&](auto member) {
                auto& value = header.*member;
                using Value = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, float>)
                    value = kUndefinedReal;
                else if constexpr (std::is_same_v<Value, int32_t>)
                    value = kUndefinedInteger;
                else
                    value.assign(kUndefinedTrimmed);
            },
            field.member);
    }
    return header;
}

/// A plausible time-series header: undefined except the fields a loaded trace always has.
inline SacHeader timeSeriesHeader() {
    SacHeader header = undefinedHeader();
    header.delta = 0.01f;
    header.b = 0.0f;
    header.e = 359.99f;
    header.npts = 36000;
    header.nzyear = 2024;
    header.nzjday = 100;
    header.nzhour = 10;
    header.nzmin = 0;
    header.nzsec = 0;
    header.nzmsec = 0;
    header.nvhdr = kSacHeaderVersion;
    header.iftype = SacFileType::ITIME;
    header.iztype = SacZeroType::IB;
    header.leven = 1;
    header.kstnm.assign("ABC");
    header.kcmpnm.assign("BHZ");
    return header;
}

}  // namespace kalvo::testing

#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sac/sac_header.h"

namespace kalvo {

/// One time marker of the SAC header: a time in seconds after the reference time and its
/// 8-character label.
struct SacMarkerField {
    std::string_view name;       ///< "o", "a", "t0" .. "t9", "f"
    std::string_view labelName;  ///< "ko", "ka", "kt0" .. "kt9", "kf"
    float SacHeader::*value;
    SacText8 SacHeader::*label;
    /// Phase picks (a, t0..t9) as opposed to the event's origin (o) and end (f).
    bool pick;
};

inline constexpr std::size_t kSacMarkerCount = 13;

/// The 13 markers in file order: o, a, t0 .. t9, f.
const std::array<SacMarkerField, kSacMarkerCount>& sacMarkerFields();

/// Index in sacMarkerFields() of the marker whose value or label field is named `name`
/// ("t3" or "kt3"), or -1.
int sacMarkerIndex(std::string_view name);

/// A defined marker of one trace: data of the trace, drawn on its row and listed by the
/// command line.
struct TraceMarker {
    int field = 0;                     ///< index in sacMarkerFields()
    double seconds = 0.0;              ///< the value: seconds after the reference time
    std::optional<std::string> label;  ///< the label without its trailing blanks, if defined
    /// Held in memory only: its file could not take it (protected, a link, not little-endian
    /// SAC).
    bool unsaved = false;

    const SacMarkerField& definition() const;
    /// What the drawing shows beside the line: the label, or the field's name without one.
    std::string shownLabel() const;
    friend bool operator==(const TraceMarker&, const TraceMarker&) = default;
};

/// The markers a header defines, in file order. A value of -12345 is undefined; so is one
/// that is not finite (no time to draw it at). A label of "-12345" or only blanks is undefined.
std::vector<TraceMarker> markersOf(const SacHeader& header);

}  // namespace kalvo

/*
 * Picks the defined time markers out of a SAC header, driven by one table of member pointers. A
 * marker keeps its table index, not a name, so markersOf, sacMarkerIndex and definition() must all
 * count in the same table order. Reordering the table changes what every stored index means.
 */
#include "sac/sac_markers.h"

#include <cmath>

namespace kalvo {

const std::array<SacMarkerField, kSacMarkerCount>& sacMarkerFields() {
    static const std::array<SacMarkerField, kSacMarkerCount> fields{{
        {"o", "ko", &SacHeader::o, &SacHeader::ko, false},
        {"a", "ka", &SacHeader::a, &SacHeader::ka, true},
        {"t0", "kt0", &SacHeader::t0, &SacHeader::kt0, true},
        {"t1", "kt1", &SacHeader::t1, &SacHeader::kt1, true},
        {"t2", "kt2", &SacHeader::t2, &SacHeader::kt2, true},
        {"t3", "kt3", &SacHeader::t3, &SacHeader::kt3, true},
        {"t4", "kt4", &SacHeader::t4, &SacHeader::kt4, true},
        {"t5", "kt5", &SacHeader::t5, &SacHeader::kt5, true},
        {"t6", "kt6", &SacHeader::t6, &SacHeader::kt6, true},
        {"t7", "kt7", &SacHeader::t7, &SacHeader::kt7, true},
        {"t8", "kt8", &SacHeader::t8, &SacHeader::kt8, true},
        {"t9", "kt9", &SacHeader::t9, &SacHeader::kt9, true},
        {"f", "kf", &SacHeader::f, &SacHeader::kf, false},
    }};
    return fields;
}

// Value and label names give the same index: "t3" and "kt3" both return 5. The match is exact and
// case-sensitive.
int sacMarkerIndex(std::string_view name) {
    const auto& fields = sacMarkerFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name || fields[i].labelName == name)
            return static_cast<int>(i);
    return -1;
}

// The cast turns a negative field into a huge index, so at() throws std::out_of_range for it just
// as for one past the end.
const SacMarkerField& TraceMarker::definition() const {
    return sacMarkerFields().at(static_cast<std::size_t>(field));
}

std::string TraceMarker::shownLabel() const {
    return label ? *label : std::string(definition().name);
}

std::vector<TraceMarker> markersOf(const SacHeader& header) {
    std::vector<TraceMarker> markers;
    const auto& fields = sacMarkerFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const float value = header.*fields[i].value;
        // NaN compares unequal to everything, so the test against the undefined value alone would
        // let it through.
        if (value == kUndefinedReal || !std::isfinite(value))
            continue;
        TraceMarker marker;
        marker.field = static_cast<int>(i);
        marker.seconds = value;
        const std::string_view text = (header.*fields[i].label).view();
        const auto last = text.find_last_not_of(' ');
        // The text is cut before it is compared: "-12345  " becomes "-12345" and counts as
        // undefined. Leading blanks stay in the label.
        if (last != std::string_view::npos && text.substr(0, last + 1) != kUndefinedTrimmed)
            marker.label = std::string(text.substr(0, last + 1));
        markers.push_back(std::move(marker));
    }
    return markers;
}

}  // namespace kalvo

#pragma once

#include <optional>

namespace kalvo {

/// A part of the common time axis, in seconds after the reference time.
struct TimeRange {
    double start = 0.0;
    double end = 0.0;
    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

/// The range selected on the traces for the cut: its start and end, and its length, as the
/// three "Cut and Save" boxes hold them (the boxes format it; what is typed into them is read
/// back leniently, see selectionOf()).
struct Selection {
    TimeRange range;
    /// Nothing is selected unless the length is above 0.
    double length = 0.0;
    /// The right button is held over a trace: the range is being dragged out.
    bool dragging = false;

    /// The range when one is selected.
    std::optional<TimeRange> selectedRange() const {
        return length > 0.0 ? std::optional<TimeRange>(range) : std::nullopt;
    }
    friend bool operator==(const Selection&, const Selection&) = default;
};

}  // namespace kalvo

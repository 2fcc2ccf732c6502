/*
 * Turns trace markers into lines and labels on a pixel display, and finds marks and samples near a
 * position. markerMarks places markers on a time axis in seconds from axisZero, markerDrawings
 * maps those marks to columns and arranges their labels, and markNear searches the same marks by
 * pixel. The functions keep no state, so drawing and hit testing agree only when given the same
 * marks and mapping.
 */
#include "display/marker_layout.h"

#include <algorithm>
#include <cmath>

namespace kalvo {

double secondsBetween(TraceTime zero, TraceTime time) {
    // Division and remainder both truncate towards zero, so -1.5 s splits into -1 and -0.5 and the
    // sum keeps its sign.
    const int64_t nanoseconds = time.nanoseconds - zero.nanoseconds;
    // Whole seconds and the rest apart: a day-long axis keeps its nanoseconds.
    return static_cast<double>(nanoseconds / 1'000'000'000) +
           static_cast<double>(nanoseconds % 1'000'000'000) * 1e-9;
}

std::vector<MarkerMark> markerMarks(const SacHeader& header,
                                    const std::vector<TraceMarker>& markers, TraceTime axisZero) {
    std::vector<MarkerMark> marks;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const TraceMarker& marker = markers[i];
        const std::optional<TraceTime> time = markerTime(header, marker);
        if (!time)
            continue;
        MarkerMark mark;
        mark.x = secondsBetween(axisZero, *time);
        // Markers without a time are skipped, so a mark's place in the result can differ from its
        // marker's index; this field keeps the link.
        mark.marker = static_cast<int>(i);
        mark.pick = marker.definition().pick;
        mark.dashed = marker.unsaved;
        mark.label = marker.shownLabel();
        mark.field = std::string(marker.definition().name);
        marks.push_back(std::move(mark));
    }
    return marks;
}

std::vector<MarkerDrawing> markerDrawings(
    const std::vector<MarkerMark>& marks, const ScaleMapping& mapping, int labelTop, int lineHeight,
    const std::function<double(const std::string&)>& textWidth) {
    std::vector<MarkerDrawing> drawings;
    const int width = mapping.width();
    const int bottom = mapping.height() - 1;
    for (const MarkerMark& mark : marks) {
        const int column = mapping.column(mark.x);
        if (column < 0 || column >= width || bottom < 0)
            continue;
        MarkerDrawing d;
        d.column = column;
        if (mark.dashed) {
            // Each dash starts one dash and one gap below the last, and the final one is cut at
            // the bottom row.
            for (int y = 0; y <= bottom; y += kMarkerDash + kMarkerGap)
                d.segments.push_back({column, y, column, std::min(y + kMarkerDash - 1, bottom)});
        } else {
            d.segments.push_back({column, 0, column, bottom});
        }
        const int labelWidth = static_cast<int>(std::ceil(textWidth(mark.label)));
        // The label goes right of the line if it fits, otherwise left. In a width of 100, a
        // 20-pixel label at column 78 ends at exactly 100 and stays right; at column 95 it flips
        // to start at 73.
        d.labelLeft = column + 2 + labelWidth <= width ? column + 2 : column - 2 - labelWidth;
        d.labelTop = labelTop;
        d.labelWidth = labelWidth;
        d.colour = mark.pick ? kPickColour : kEventMarkerColour;
        d.label = mark.label;
        drawings.push_back(std::move(d));
    }
    // Labels that would touch go one line further down, from left to right.
    std::vector<std::size_t> order(drawings.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorting indexes leaves the drawings in the order of the marks; labels with equal left edges
    // keep that order too.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return drawings[a].labelLeft < drawings[b].labelLeft;
    });
    std::vector<int> lineEnds;  // right edge of the last label on each line
    for (const std::size_t i : order) {
        MarkerDrawing& d = drawings[i];
        std::size_t line = 0;
        // Takes the first line with room. Going left to right, only the last right edge on each
        // line matters. After a label ending at 40, one starting at 41 moves down and one at 42
        // stays.
        while (line < lineEnds.size() && lineEnds[line] >= d.labelLeft - 1)
            ++line;
        if (line == lineEnds.size())
            lineEnds.push_back(0);
        lineEnds[line] = d.labelLeft + d.labelWidth;
        d.labelTop = labelTop + static_cast<int>(line) * lineHeight;
    }
    return drawings;
}

// Returns an index into marks, not into the original markers, or -1 when no mark lies within
// reach. On equal distances the earlier mark wins.
int markNear(const std::vector<MarkerMark>& marks, const ScaleMapping& mapping, double pixel,
             double reach) {
    int nearest = -1;
    double nearestDistance = 0.0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const double distance = std::fabs(mapping.column(marks[i].x) - pixel);
        if (distance <= reach && (nearest < 0 || distance < nearestDistance)) {
            nearest = static_cast<int>(i);
            nearestDistance = distance;
        }
    }
    return nearest;
}

int64_t nearestSample(double x, TraceTime axisZero, TraceTime start, double delta, int64_t count) {
    // Written as a negated comparison so that a NaN delta is refused as well.
    if (count < 1 || !(delta > 0.0) || !std::isfinite(delta) || !std::isfinite(x))
        return -1;
    const double position = (x - secondsBetween(axisZero, start)) / delta;
    if (!(position > 0.0))
        return 0;
    // Limiting to the last sample before the cast keeps a huge position from overflowing int64_t.
    if (position >= static_cast<double>(count - 1))
        return count - 1;
    // Halves go up: position 2.5 gives sample 3, and 2.4 gives 2.
    return static_cast<int64_t>(std::floor(position + 0.5));
}

}  // namespace kalvo

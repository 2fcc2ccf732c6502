#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/plot_math.h"
#include "display/waveform_reduction.h"
#include "trace/colour.h"
#include "trace/trace_record.h"

namespace kalvo {

/// Colours of the markers: phase picks (a, t0..t9), and the event's origin and end (o, f).
inline constexpr Rgb kPickColour = rgb(0, 80, 230);
inline constexpr Rgb kEventMarkerColour = rgb(200, 110, 0);

/// A marker of a trace as a row draws it: its place on the common time axis and what it shows.
struct MarkerMark {
    double x = 0.0;       ///< seconds after the common axis's zero
    int marker = 0;       ///< index in the trace's markers
    bool pick = true;     ///< drawn in the pick colour, else in the event colour
    bool dashed = false;  ///< held in memory only (its file could not take it)
    std::string label;    ///< shown beside the line
    std::string field;    ///< "a", "t0", ...
    friend bool operator==(const MarkerMark&, const MarkerMark&) = default;
};

/// The marks of a trace's markers on the common axis whose zero is `axisZero` (the common
/// reference time): each at its absolute time, the reference time of `header` plus its
/// seconds. Markers without a valid absolute time are left out.
std::vector<MarkerMark> markerMarks(const SacHeader& header,
                                    const std::vector<TraceMarker>& markers, TraceTime axisZero);

/// Seconds from `zero` to `time`.
double secondsBetween(TraceTime zero, TraceTime time);

/// One mark in device pixels: its line (one segment over the whole height, or dashes), and
/// where its label goes.
struct MarkerDrawing {
    int column = 0;
    std::vector<PixelSegment> segments;
    int labelLeft = 0;  ///< top-left corner of the label
    int labelTop = 0;
    int labelWidth = 0;
    Rgb colour = 0;
    std::string label;
    friend bool operator==(const MarkerDrawing&, const MarkerDrawing&) = default;
};

/// Length of a dash and of the gap after it, in pixels.
inline constexpr int kMarkerDash = 4;
inline constexpr int kMarkerGap = 3;

/// What the marks of a row draw on a surface of this mapping: the marks whose column lies in
/// the surface (0 .. width - 1), each at the whole pixel of its time (ScaleMapping::column), with
/// its label's top at row `labelTop`, 2 pixels to the right of the line, or to its left where it
/// would leave the surface; a label that would touch one further left goes `lineHeight` pixels
/// down, as often as needed. `textWidth` gives a label's width in pixels.
std::vector<MarkerDrawing> markerDrawings(
    const std::vector<MarkerMark>& marks, const ScaleMapping& mapping, int labelTop, int lineHeight,
    const std::function<double(const std::string&)>& textWidth);

/// Pixels within which a marker is under the pointer.
inline constexpr double kMarkerReach = 5.0;

/// Index in `marks` of the mark nearest to the pointer's device column `pixel` whose column is
/// at most `reach` pixels away, or -1.
int markNear(const std::vector<MarkerMark>& marks, const ScaleMapping& mapping, double pixel,
             double reach = kMarkerReach);

/// Index of the sample of a trace (first sample at `start`, `count` samples `delta` apart) whose
/// time lies nearest to `x` seconds after `axisZero`, clamped to the trace; -1 for a trace
/// without samples or without a valid interval.
int64_t nearestSample(double x, TraceTime axisZero, TraceTime start, double delta, int64_t count);

}  // namespace kalvo

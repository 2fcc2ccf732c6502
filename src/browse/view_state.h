#pragma once

#include <cstdint>

#include "browse/listed_file.h"
#include "trace/trace_view.h"

namespace kalvo {

// A trace's view (its window in whole seconds on the common time axis, its gain, whether it
// is shown through its window) and the range selection, as numbers. The zoom and shift
// buttons, the resets and the right-button selection store what these give; nothing here
// draws.

/// Rounds to the nearest integer, halves to the even neighbour, as a 32-bit integer; throws
/// std::overflow_error for a value beyond that range or not a number (`what` names it).
int32_t toWholeInt32(double value, const char* what);

/// A whole-second time on the common axis as a position in sample intervals of `delta`:
/// seconds / delta rounded. Throws std::domain_error ("Division by zero") for a delta of 0 and
/// std::overflow_error for a position beyond 32 bits.
int32_t samplePosition(double seconds, float delta);

/// What of a trace's header the zoom needs.
struct TraceExtent {
    float delta = 0.0f;
    int32_t npts = 0;
    float b = 0.0f;
    float e = 0.0f;
};

/// The common first step of every zoom button: a trace without a window ((0, 0)) gets the
/// window b..e of its header, each rounded; any other window stays.
TraceWindowRecord windowOrWholeTrace(TraceWindowRecord window, const TraceExtent& trace);

/// The wheel's zoom: `window` narrowed (factor below 1) or widened about the time `at`, which
/// stays where it is in the window (the same share of its width lies before it), in seconds
/// without rounding. Throws std::overflow_error for a window that leaves +-2^31 s.
TraceWindowRecord zoomedAbout(TraceWindowRecord window, double at, double factor);

/// The wheel narrows a window to three quarters per notch, as the zoom button does, and widens
/// it back by the inverse.
inline constexpr double kWheelZoomIn = 0.75;

/// How a zoom button redraws the trace.
enum class ZoomRedraw {
    None,    ///< nothing is drawn
    Full,    ///< drawn over 1..npts
    Window,  ///< drawn over iB..iE, the window in sample positions
};

/// What one press of zoom button `button` (0..5) does to a trace whose view is `view` (after
/// the common first step): the new view, whether the drawn samples have their least-squares
/// line removed, and the redraw with its sample positions.
///
/// 0 / 1 add / take 0.5 to / from the gain (never below 0.5); 2 / 3 shift the window by an
/// eighth of its width to later / earlier times (not when its end lies beyond the last sample
/// or is 0, not when it starts before 1 s); 4 keeps its middle three quarters (and marks the
/// trace zoomed), 5 makes it 1.5 times as wide and draws only while it starts no earlier than
/// -5 times the trace's length. Eighths and quarters are 32-bit floats and every new bound is
/// rounded halves to even. Throws (std::domain_error, std::overflow_error) for a delta of 0
/// and for a window beyond 32 bits, before anything is stored or drawn. Other buttons do
/// nothing.
struct ZoomStep {
    TraceView view;
    bool removeTrend = false;
    ZoomRedraw redraw = ZoomRedraw::None;
    int32_t iB = 0;
    int32_t iE = 0;
};
ZoomStep zoomButtonStep(int button, const TraceView& view, const TraceExtent& trace);

/// Width of the band when the right button goes down, seconds.
inline constexpr double kSelectionStartWidth = 1.2;

/// Right button pressed at x seconds: the window starts at x rounded, the band starts there 1.2 s
/// wide.
struct SelectionStart {
    int32_t windowStart = 0;
    SelectionBand band;
};
SelectionStart selectionPressedAt(double x);

/// Pointer moved to x while selecting from `windowStart`: the band never reaches left of its
/// start and is at least 1 s wide (x at or left of the start counts as start + 1); the
/// window ends at that x rounded.
struct SelectionEnd {
    int32_t windowEnd = 0;
    double bandWidth = 0.0;
};
SelectionEnd selectionMovedTo(double x, int32_t windowStart, double bandLeft);

}  // namespace kalvo

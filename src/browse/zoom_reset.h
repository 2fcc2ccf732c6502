#pragma once

#include <cstdint>

#include "browse/browse_events.h"
#include "browse/browse_state.h"

namespace kalvo {

/// Number of zoom and shift buttons zoomButton(0..5).
inline constexpr int kZoomButtons = 6;

/// Zoom button `index` pressed (0 zoom in vertically, 1 zoom out vertically, 2 shift to later
/// times, 3 shift to earlier times, 4 zoom in horizontally, 5 zoom out horizontally) on
/// the current trace: the common first step, the button's change of the trace's view (window, gain,
/// zoomed), and the redraw into tracePicture(currentRow). Other indices do nothing.
///
/// Has no failure handling of its own: a trace whose delta is 0, a window beyond 32 bits, or
/// no trace loaded throws before anything is drawn; the caller logs it.
void pressZoomButton(BrowseState& session, BrowseEvents& events, int index);

/// Reset of the current trace: not zoomed, gain 1, no window, Display restored from Original,
/// drawn in full. Failures give one log line kLogReset + the description.
void resetCurrentTrace(BrowseState& session, BrowseEvents& events);

/// The wheel over the current trace at `seconds` on the common axis: the part of the axis its
/// row shows (`shown`, seconds) narrowed (`zoomIn`) or widened about that time, which stays
/// under the pointer, becomes the trace's window; the trace is marked zoomed and drawn through
/// it. With BrowseState.options.together every trace gets that window. Throws like
/// pressZoomButton.
void zoomAboutTime(BrowseState& session, BrowseEvents& events, double seconds, bool zoomIn,
                   TraceWindowRecord shown);

/// Reset of all traces (resetButton(1)): the trace rows are made again with the reset geometry and
/// every trace is reset and drawn in full; with nothing loaded, removeRows(true) only.
/// Failures give one log line kLogReset + the description.
void resetAllTraces(BrowseState& session, BrowseEvents& events);

/// Samples to draw with the pyramid that describes them and, when set, the line they are drawn
/// less.
struct TrendRemovedSamples {
    SampleArray samples;
    std::shared_ptr<const MinMaxPyramid> pyramid;
    std::shared_ptr<const DetrendedSamples> detrended;
};

/// The display samples of the trace at index i with their least-squares line over 1..npts removed,
/// as removeLine leaves them (the stored display samples stay), for the next drawing: normally the
/// display samples and the line to take off as they are drawn (fitted once, no copy); where that
/// form does not apply, a copy with the line removed. The result is kept in the trace's
/// trendRemoved and given again while the display samples are unchanged. A failed fit goes to
/// `errors` and gives the display samples as they are.
TrendRemovedSamples trendRemovedSamples(BrowseState& session, int32_t i, ErrorReport& errors);

}  // namespace kalvo

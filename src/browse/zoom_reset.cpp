#include "browse/zoom_reset.h"

#include <stdexcept>
#include <string>

#include "browse/busy_guard.h"
#include "browse/loading.h"
#include "browse/view_state.h"
#include "sac/log_prefixes.h"
#include "signal/statistics.h"

namespace kalvo {

namespace {

int32_t loadedCurrentTrace(const BrowseState& s) {
    if (s.currentIndex < 0 || s.currentIndex >= s.traceCount())
        // Said with the trace's number, the first being 1.
        throw std::out_of_range("no trace " + std::to_string(int64_t{s.currentIndex} + 1) +
                                " is loaded (" + std::to_string(s.traceCount()) + " traces)");
    return s.currentIndex;
}

TraceExtent extentOf(const SacHeader& h) {
    // The window of a whole time series ends npts (not npts - 1) intervals after b, plus the
    // milliseconds of its start; the header keeps the e it was stored with.
    float e = h.e;
    if (h.iftype == SacFileType::ITIME)
        e = static_cast<float>(static_cast<double>(h.delta) * h.npts + static_cast<double>(h.b) +
                               h.nzmsec / 1000.0);
    return {h.delta, h.npts, h.b, e};
}

}  // namespace

TrendRemovedSamples trendRemovedSamples(BrowseState& s, int32_t i, ErrorReport& errors) {
    TraceRecord& trace = s.traceAt(i);
    const SampleArray& display = trace.display;
    const int32_t npts = trace.sac.npts;
    TrendRemovedCopy& kept = trace.trendRemoved;
    if (!(kept.npts == npts && kept.source.sharesWith(display) &&
          kept.source.size() == display.size())) {
        kept = {npts, display, nullptr, {}, nullptr};
        kept.detrended = trace.trendFit.take(display, npts);
        if (!kept.detrended) {
            // removeLine fails or leaves samples that cannot be drawn lazily: run it (it reports)
            // and draw what it leaves.
            SampleArray work = display;
            float intercept = 0.0f;
            removeLine(work, npts, intercept, errors);
            if (work.sharesWith(display)) {
                // The fit failed before any sample changed: Display is drawn.
                kept = {};
                return {display, trace.displayPyramid(), nullptr};
            }
            kept.samples = work;
            kept.pyramid = std::make_shared<const MinMaxPyramid>(work);
        }
    }
    if (kept.detrended)
        return {display, trace.displayPyramid(), kept.detrended};
    return {kept.samples, kept.pyramid, nullptr};
}

namespace {

/// Trace n drawn through its window as a button draws it: in full, or through the window in
/// its own sample positions; with the line removed for the vertical zoom in.
void drawThroughWindow(BrowseState& s, BrowseEvents& events, int32_t n, ZoomRedraw redraw,
                       bool removeTrend) {
    const TraceRecord& trace = s.traceAt(n);
    const TrendRemovedSamples drawn =
        removeTrend ? trendRemovedSamples(s, n, events.errors())
                    : TrendRemovedSamples{trace.display, trace.pyramid, nullptr};
    const bool full = redraw == ZoomRedraw::Full;
    const int32_t iB = full ? 1 : samplePosition(trace.view.window.start, trace.sac.delta);
    const int32_t iE =
        full ? trace.sac.npts : samplePosition(trace.view.window.end, trace.sac.delta);
    TraceDrawing drawing = s.drawingOf(n, n, iB, iE, drawn.samples, drawn.pyramid, drawn.detrended);
    // Rows that share one window show the same part of the common axis.
    drawing.keepWindowStart = true;
    events.traceDrawn(std::move(drawing), DrawnAs::Redrawn);
}

/// "Move all traces together": every trace but the one at `cur` takes its window and zoomed
/// state (a vertical zoom changes each trace's own gain) and is drawn as it was.
void followCurrentTrace(BrowseState& s, BrowseEvents& events, int32_t cur, int index,
                        ZoomRedraw redraw, bool removeTrend) {
    const TraceView& lead = s.traceAt(cur).view;
    events.rowsDrawing(true);
    try {
        for (int32_t n = 0; n < s.traceCount(); ++n) {
            if (n == cur)
                continue;
            TraceRecord& trace = s.traceAt(n);
            if (index == 0 || index == 1)
                trace.view.gain = zoomButtonStep(index, trace.view, extentOf(trace.sac)).view.gain;
            trace.view.window = lead.window;
            trace.view.zoomed = lead.zoomed;
            if (redraw != ZoomRedraw::None)
                drawThroughWindow(s, events, n, redraw, removeTrend);
        }
    } catch (...) {
        events.rowsDrawing(false);
        throw;
    }
    events.rowsDrawing(false);
}

}  // namespace

void zoomAboutTime(BrowseState& s, BrowseEvents& events, double seconds, bool zoomIn,
                   TraceWindowRecord shown) {
    const int32_t cur = loadedCurrentTrace(s);
    TraceRecord& trace = s.traceAt(cur);
    const TraceWindowRecord window =
        zoomedAbout(shown, seconds, zoomIn ? kWheelZoomIn : 1.0 / kWheelZoomIn);
    // Positions first: a window the trace cannot be drawn through changes nothing.
    const int32_t iB = samplePosition(window.start, trace.sac.delta);
    const int32_t iE = samplePosition(window.end, trace.sac.delta);
    trace.view.window = window;
    trace.view.zoomed = true;
    TraceDrawing drawing = s.drawingOf(cur, s.currentRow, iB, iE, trace.display, trace.pyramid);
    // The time under the pointer stays there, also where the window begins before the trace.
    drawing.keepWindowStart = true;
    events.traceDrawn(std::move(drawing), DrawnAs::Redrawn);
    if (s.options.together)
        followCurrentTrace(s, events, cur, -1, ZoomRedraw::Window, false);
}

void pressZoomButton(BrowseState& s, BrowseEvents& events, int index) {
    if (index < 0 || index >= kZoomButtons)
        return;
    const int32_t cur = loadedCurrentTrace(s);
    TraceRecord& trace = s.traceAt(cur);
    const SacHeader& header = trace.sac;
    const TraceExtent extent = extentOf(header);

    // A trace without a window gets its whole length; the window is kept even if the
    // button then fails.
    trace.view.window = windowOrWholeTrace(trace.view.window, extent);
    const ZoomStep step = zoomButtonStep(index, trace.view, extent);
    trace.view = step.view;
    if (step.redraw == ZoomRedraw::None) {
        if (s.options.together)
            followCurrentTrace(s, events, cur, index, step.redraw, false);
        return;
    }

    const TrendRemovedSamples drawn =
        step.removeTrend ? trendRemovedSamples(s, cur, events.errors())
                         : TrendRemovedSamples{trace.display, trace.displayPyramid(), nullptr};
    const bool full = step.redraw == ZoomRedraw::Full;
    TraceDrawing drawing =
        s.drawingOf(cur, s.currentRow, full ? 1 : step.iB, full ? header.npts : step.iE,
                    drawn.samples, drawn.pyramid, drawn.detrended);
    // Moving together, every row shows the window's part of the common axis.
    drawing.keepWindowStart = s.options.together;
    events.traceDrawn(std::move(drawing), DrawnAs::Redrawn);
    if (s.options.together)
        followCurrentTrace(s, events, cur, index, step.redraw, step.removeTrend);
}

void resetCurrentTrace(BrowseState& s, BrowseEvents& events) {
    try {
        const int32_t cur = loadedCurrentTrace(s);
        if (s.options.together) {
            // Every trace is reset, each in its own row, the rows staying as they are.
            events.rowsDrawing(true);
            for (int32_t n = 0; n < s.traceCount(); ++n) {
                TraceRecord& trace = s.traceAt(n);
                trace.view = TraceView{};
                trace.display = trace.original;
                events.traceDrawn(
                    s.drawingOf(n, n, 1, trace.sac.npts, trace.original, trace.pyramid),
                    DrawnAs::Redrawn);
            }
            events.rowsDrawing(false);
            return;
        }
        TraceRecord& trace = s.traceAt(cur);
        trace.view = TraceView{};
        trace.display = trace.drawnSamples();
        events.traceDrawn(s.drawingOf(cur, s.currentRow, 1, trace.sac.npts, trace.display,
                                      trace.displayPyramid()),
                          DrawnAs::Redrawn);
    } catch (const std::exception& e) {
        events.errors().failed(std::string(kLogReset) + e.what());
    }
}

void resetAllTraces(BrowseState& s, BrowseEvents& events) {
    if (s.traces.empty()) {
        removeRows(s, events, true);
        return;
    }
    BusyGuard busy(events);
    try {
        const int32_t count = s.traceCount();
        events.stageReached(BrowseStage::ResetStarted);
        removeRows(s, events, false);
        events.rowsChanged({RowsChange::TraceRowsLaidOut, 0, false});
        events.rowsChanged({RowsChange::FileRows});

        for (int32_t at = 0; at < count; ++at) {
            s.currentIndex = at;
            s.currentRow = at;
            TraceRecord& trace = s.traceAt(at);
            trace.view = TraceView{};
            trace.display = trace.drawnSamples();
            showTraceRowAndCreateNext(s, events, at, count);
        }
    } catch (const std::exception& e) {
        events.errors().failed(std::string(kLogReset) + e.what());
    }
    try {
        busy.release();
        s.currentRow = 0;
        s.currentIndex = 0;
        events.stageReached(BrowseStage::LoadEnded);
    } catch (const std::exception& e) {
        events.errors().failed(std::string(kLogReset) + e.what());
    }
}

}  // namespace kalvo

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

// Background of ChkSTN(0) after a reset of all traces.
constexpr Rgb kResetToggleBack = rgb(224, 224, 224);

int32_t loadedCurrentTrace(const Session& s) {
    if (s.CurrentTrace < 1 || s.CurrentTrace > s.TraceCount)
        throw std::out_of_range("no trace " + std::to_string(s.CurrentTrace) + " is loaded (" +
                                std::to_string(s.TraceCount) + " traces)");
    return s.CurrentTrace;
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

TrendRemovedSamples trendRemovedSamples(Session& s, int32_t i, ErrorReport& errors) {
    const TraceRecord& trace = s.traceNumber(i);
    const SampleArray& display = trace.display;
    const int32_t npts = trace.sac.npts;
    TrendRemovedCopy& kept = s.TrendRemoved;
    if (!(kept.trace == i && kept.npts == npts && kept.source.sharesWith(display) &&
          kept.source.size() == display.size())) {
        kept = {i, npts, display, nullptr, {}, nullptr};
        kept.detrended = s.TraceTrendFits->take(display, npts);
        if (!kept.detrended) {
            // Remove_DC fails or leaves samples that cannot be drawn lazily: run it (it reports)
            // and draw what it leaves.
            SampleArray work = display;
            float intercept = 0.0f;
            Remove_DC(work, npts, intercept, errors);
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

void pressZoomButton(Session& s, BrowseView& view, int index) {
    if (index < 0 || index >= kZoomButtons)
        return;
    const int32_t cur = loadedCurrentTrace(s);
    TraceRecord& trace = s.traceNumber(cur);
    const SacHeader& header = trace.sac;
    const TraceExtent extent = extentOf(header);

    // A trace without a window gets its whole length; the window is kept even if the
    // button then fails.
    trace.view.window = windowOrWholeTrace(trace.view.window, extent);
    const ZoomStep step = zoomButtonStep(index, trace.view, extent);
    trace.view = step.view;
    if (step.redraw == ZoomRedraw::None)
        return;

    const TrendRemovedSamples drawn =
        step.removeTrend ? trendRemovedSamples(s, cur, view.errors())
                         : TrendRemovedSamples{trace.display, trace.displayPyramid(), nullptr};
    const bool full = step.redraw == ZoomRedraw::Full;
    view.drawTrace(s.drawingOf(cur, s.CurrentRow, full ? 1 : step.iB, full ? header.npts : step.iE,
                               drawn.samples, drawn.pyramid, drawn.detrended));
}

void resetCurrentTrace(Session& s, BrowseView& view) {
    try {
        const int32_t cur = loadedCurrentTrace(s);
        TraceRecord& trace = s.traceNumber(cur);
        trace.view = TraceView{};
        trace.display = trace.drawnSamples();
        view.drawTrace(s.drawingOf(cur, s.CurrentRow, 1, trace.sac.npts, trace.display,
                                   trace.displayPyramid()));
    } catch (const std::exception& e) {
        view.errors().failed(std::string(kLogReset) + e.what());
    }
}

void resetAllTraces(Session& s, BrowseView& view) {
    if (s.TraceCount == 0) {
        removeRows(s, view, true);
        return;
    }
    BusyGuard busy(view);
    try {
        const int32_t count = s.TraceCount;
        const int32_t visible = visiblePlotsCount(s, count);
        view.showSessionState();
        view.scrollTracesToTop();
        removeRows(s, view, false);
        view.repaintWindow();

        view.layoutFirstTraceRow(visible, false);
        TraceRowState& first = s.TraceRows.at(0);
        first.checked = true;
        first.emphasis = true;
        first.visible = true;
        first.background = kResetToggleBack;
        s.FileRows.at(0).visible = true;
        view.showFileRows();

        for (int32_t i = 1; i <= count; ++i) {
            s.CurrentTrace = i;
            s.CurrentRow = i - 1;
            TraceRecord& trace = s.traceNumber(i);
            trace.view = TraceView{};
            trace.display = trace.drawnSamples();
            showTraceRowAndCreateNext(s, view, i, count);
        }
    } catch (const std::exception& e) {
        view.errors().failed(std::string(kLogReset) + e.what());
    }
    try {
        busy.release();
        s.CurrentRow = 0;
        view.finishLoad();
        s.CurrentTrace = 1;
    } catch (const std::exception& e) {
        view.errors().failed(std::string(kLogReset) + e.what());
    }
}

}  // namespace kalvo

/*
 * Puts the outcome of signal processing on the trace rows and takes it off again. Inputs are
 * collected from the session in trace order, and each result comes back by the same index to be
 * stored in its trace record. Showing processed or raw samples first brings the record's samples,
 * pyramid, note and display into step, then redraws the row from that record within the window it
 * already shows.
 */
#include "browse/processing_view.h"

#include "browse/view_state.h"
#include "browse/zoom_reset.h"
#include "sac/log_prefixes.h"
#include "tools/processed_samples.h"

namespace kalvo {

std::vector<ProcessingInput> processingInputs(const BrowseState& session) {
    std::vector<ProcessingInput> inputs;
    inputs.reserve(session.traces.size());
    for (const TraceRecord& trace : session.traces)
        inputs.push_back({trace.original, static_cast<double>(trace.sac.delta)});
    return inputs;
}

std::string whyTraceNotProcessable(const BrowseState& session, int32_t i) {
    return whyNotProcessable(session.traceAt(i).sac);
}

void showProcessedTrace(BrowseState& session, BrowseEvents& events, int32_t i,
                        ProcessedTrace&& result, const ProcessingOptions& options) {
    TraceRecord& trace = session.traceAt(i);
    if (result.refused()) {
        events.errors().failed(std::string(kLogProcessTraces) + "\"" + trace.path +
                               "\" not processed: " + result.refusal);
        trace.processed.clear();
        trace.processedPyramid = nullptr;
        trace.processingNote = "not processed: " + result.refusal;
    } else {
        trace.processed = std::move(result.samples);
        trace.processedPyramid = std::move(result.pyramid);
        trace.processingNote = options.label();
    }
    // Set after both branches, since it depends on the fields they have just changed; the redraw
    // reads display, so it has to come last.
    trace.display = trace.drawnSamples();
    redrawTraceAsViewed(session, events, i);
}

void showRawTraces(BrowseState& session, BrowseEvents& events) {
    for (int32_t i = 0; i < session.traceCount(); ++i) {
        TraceRecord& trace = session.traceAt(i);
        // Both flags are read before the fields are reset below. A refused trace already displays
        // its raw samples but carries a note, so the note alone is reason to redraw it.
        const bool wasProcessed = !trace.display.sharesWith(trace.original);
        const bool hadNote = !trace.processingNote.empty();
        trace.processed.clear();
        trace.processedPyramid = nullptr;
        trace.display = trace.original;
        trace.processingNote.clear();
        if (wasProcessed || hadNote)
            redrawTraceAsViewed(session, events, i);
    }
}

void redrawTraceAsViewed(BrowseState& session, BrowseEvents& events, int32_t i) {
    TraceRecord& trace = session.traceAt(i);
    const int32_t npts = trace.sac.npts;
    int32_t first = 1;
    int32_t last = npts;
    const TraceWindowRecord window = trace.view.window;
    // A zoomed view whose window is 0 to 0 holds no range and is drawn whole, from 1 to npts; a
    // window of 0 to 12.5 counts as a range.
    if (trace.view.zoomed && (window.start != 0 || window.end != 0)) {
        first = samplePosition(window.start, trace.sac.delta);
        last = samplePosition(window.end, trace.sac.delta);
    }
    // A trace zoomed in vertically is drawn without its least-squares line, as the zoom drew it.
    const TrendRemovedSamples drawn =
        trace.view.gain > 1.0f
            ? trendRemovedSamples(session, i, events.errors())
            : TrendRemovedSamples{trace.display, trace.displayPyramid(), nullptr};
    events.traceDrawn(
        session.drawingOf(i, i, first, last, drawn.samples, drawn.pyramid, drawn.detrended),
        DrawnAs::Redrawn);
}

}  // namespace kalvo

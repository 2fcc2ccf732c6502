#include "browse/range_selection.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "browse/busy_guard.h"
#include "browse/view_state.h"
#include "signal/statistics.h"
#include "trace/selection_texts.h"

namespace kalvo {

void readSelectionTexts(BrowseState& s, const CutTexts& boxes) {
    const bool dragging = s.selection.dragging;
    s.selection = selectionOf(boxes);
    s.selection.dragging = dragging;
}

namespace {

constexpr int kRightButton = 2;

int32_t traceOfRow(const BrowseState& s, int32_t k) {
    if (k < 0 || k >= s.traceCount())
        throw std::out_of_range("trace row " + std::to_string(k) + " shows no loaded trace");
    return k;
}

// Reads the selection texts into the selection when it goes, also after a text that failed.
struct SelectionTextsRead {
    BrowseState& session;
    const CutTexts& boxes;
    ~SelectionTextsRead() { readSelectionTexts(session, boxes); }
};

/// minOfSamples and maxOfSamples of the trace's display samples over 1..npts; the load's pyramid
/// has them when it describes the samples.
SampleRange wholeTraceExtremes(const TraceRecord& trace, ErrorReport& errors) {
    const int32_t npts = trace.sac.npts;
    const SampleArray& samples = trace.display;
    const std::shared_ptr<const MinMaxPyramid>& pyramid = trace.displayPyramid();
    if (pyramid && pyramid->describes(samples) && pyramid->size() == npts && pyramid->minValue() &&
        pyramid->maxValue())
        return {*pyramid->minValue(), *pyramid->maxValue()};
    return {minOfSamples(samples, 1, npts, errors), maxOfSamples(samples, 1, npts, errors)};
}

}  // namespace

void selectionMousePressed(BrowseState& s, BrowseEvents& events, CutTexts& boxes, int32_t k,
                           int button, double x) {
    const int32_t cur = traceOfRow(s, k);
    s.currentIndex = cur;
    if (button != kRightButton)
        return;

    const SampleRange extremes = wholeTraceExtremes(s.traceAt(cur), events.errors());
    // From its maximum down to its minimum: the band spans the picture's whole height.
    // The height in double precision: that of the largest finite samples overflows a float.
    const SelectionChange::VerticalScale scale{
        extremes.max,
        std::fabs(static_cast<double>(extremes.max) - static_cast<double>(extremes.min))};
    s.selection.dragging = true;
    const SelectionStart start = selectionPressedAt(x);
    s.traceAt(cur).view.window.start = start.windowStart;
    const SelectionTextsRead read{s, boxes};
    setCutText(boxes, kCutBegin, secondsText(start.windowStart));
    events.selectionChanged({k, SelectionChange::Band::Started, x, scale});
}

void selectionMouseMoved(BrowseState& s, BrowseEvents& events, CutTexts& boxes, int32_t k,
                         int button, double x) {
    if ((button & kRightButton) == 0)
        return;
    if (!s.selection.dragging) {
        const SelectionTextsRead read{s, boxes};
        setCutText(boxes, kCutBegin, plainNumberText(x));
        events.selectionChanged({k, SelectionChange::Band::Unchanged, x});
        return;
    }
    const int32_t cur = s.currentIndex;
    TraceView& traceView = s.traceAt(cur).view;
    // The band's own width is the window's to follow (SelectionChange::Band::Moved).
    const SelectionEnd end = selectionMovedTo(x, traceView.window.start, traceView.window.start);
    traceView.window.end = end.windowEnd;
    traceView.zoomed = true;
    const SelectionTextsRead read{s, boxes};
    setCutText(boxes, kCutEnd, secondsText(end.windowEnd));
    setCutText(boxes, kCutLength,
               secondsText(cutTextValue(boxes[kCutEnd]) - cutTextValue(boxes[kCutBegin])));
    events.selectionChanged({k, SelectionChange::Band::Moved, x});
}

void selectionMouseReleased(BrowseState& s, BrowseEvents& events, int32_t k, int button) {
    if (button != kRightButton)
        return;
    const int32_t cur = traceOfRow(s, k);
    s.currentIndex = cur;
    BusyGuard busy(events);
    events.selectionChanged({k, SelectionChange::Band::Hidden});
    s.selection.dragging = false;

    // The range dragged on this trace serves every trace drawn, each in its own intervals.
    const TraceWindowRecord range = s.traceAt(cur).view.window;
    const auto draw = [&](int32_t j, int32_t row) {
        TraceRecord& trace = s.traceAt(j);
        trace.view.zoomed = true;
        const float delta = trace.sac.delta;
        const int32_t iB = samplePosition(range.start, delta);
        const int32_t iE = samplePosition(range.end, delta);
        events.traceDrawn(s.drawingOf(j, row, iB, iE, trace.display, trace.displayPyramid()),
                          DrawnAs::Redrawn);
    };
    if (s.zoomAll) {
        // The rows are painted together when all are drawn (also those drawn before a
        // failure).
        events.rowsDrawing(true);
        try {
            for (int32_t j = 0; j < s.traceCount(); ++j)
                draw(j, j);
        } catch (...) {
            events.rowsDrawing(false);
            throw;
        }
        events.rowsDrawing(false);
        s.currentRow = k;
    } else {
        s.currentRow = k;
        draw(cur, k);
    }
}

}  // namespace kalvo

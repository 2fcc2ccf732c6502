/*
 * Gives bounds-checked access to the loaded traces and gathers one trace's values with the shared
 * axis settings into a drawing. Trace lookups here, drawingOf included, pass through the const
 * traceAt, so a bad index throws before a drawing is begun.
 */
#include "browse/browse_state.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace kalvo {

void BrowseState::resetTraces(int32_t count) {
    // Without the clear, resize would keep the old records; references from traceAt do not survive
    // this.
    traces.clear();
    traces.resize(static_cast<size_t>(count < 0 ? 0 : count));
}

TraceRecord& BrowseState::traceAt(int32_t index) {
    // Dropping const is sound because this overload runs only on a non-const state.
    return const_cast<TraceRecord&>(std::as_const(*this).traceAt(index));
}

const TraceRecord& BrowseState::traceAt(int32_t index) const {
    // With 3 traces, index 3 is reported as 4; widening first keeps the largest index from
    // overflowing.
    if (index < 0 || index >= traceCount())
        // The log names the trace by its number, the first being 1.
        throw std::out_of_range("trace index " + std::to_string(int64_t{index} + 1));
    return traces[static_cast<size_t>(index)];
}

TraceDrawing BrowseState::drawingOf(int32_t index, int32_t row, int32_t iBegin, int32_t iEnd,
                                    SampleArray samples,
                                    std::shared_ptr<const MinMaxPyramid> pyramid,
                                    std::shared_ptr<const DetrendedSamples> detrended) const {
    const TraceRecord& trace = traceAt(index);
    TraceDrawing d;
    d.trace = index;
    d.row = row;
    d.iBegin = iBegin;
    d.iEnd = iEnd;
    d.offsetSeconds = trace.startSeconds;
    d.delta = trace.sac.delta;
    d.npts = trace.sac.npts;
    d.gain = trace.view.gain;
    d.timeAxisEnd = timeAxisEnd;
    d.timeAxis = options.timeAxis;
    d.referenceSeconds = referenceTime.secondsSinceEpoch();
    d.header = trace.sac;
    d.traceMarkers = trace.markers;
    d.axisZero = traceTimeOf(referenceTime);
    d.samples = std::move(samples);
    d.pyramid = std::move(pyramid);
    d.detrended = std::move(detrended);
    return d;
}

bool BrowseState::isRowChecked(int32_t k) const {
    // Unlike traceAt, an outside index is simply unchecked.
    if (k < 0 || static_cast<size_t>(k) >= listedFiles.size())
        return false;
    return listedFiles[static_cast<size_t>(k)].checked;
}

}  // namespace kalvo

/*
 * Builds the requests of the merge, cut and convert tools by copying the session's state and the
 * options into them. Each builder walks the traces in index order and adds one entry per trace.
 * Cut and convert mark in each entry whether the trace takes part; the merge takes every trace,
 * whatever its row check says.
 */
#include "browse/tool_requests.h"

#include "trace/mseed_trace.h"

namespace kalvo {

namespace {

// Whether the trace at index `at` takes part: its row is checked and the options chose it.
bool takesPart(const BrowseState& session, const std::vector<bool>& chosen, int32_t at) {
    // The row check comes first, so `chosen` is not indexed for an unchecked row. A checked row
    // beyond the end of a non-empty `chosen` throws std::out_of_range.
    return session.isRowChecked(at) && (chosen.empty() || chosen.at(static_cast<size_t>(at)));
}

}  // namespace

MergeRequest mergeRequest(const BrowseState& session, const MergeOptions& options) {
    MergeRequest request;
    request.currentFolder = session.folder;
    request.joinAll = options.joinAll;
    for (int32_t at = 0; at < session.traceCount(); ++at) {
        const TraceRecord& trace = session.traces.at(static_cast<size_t>(at));
        request.traces.push_back({trace.path, trace.sac, trace.original, mseedOutputName(trace)});
    }
    return request;
}

CutRequest cutRequest(const BrowseState& session, const Selection& selection,
                      const CutOptions& options) {
    CutRequest request;
    request.range = selection.selectedRange();
    request.referenceTime = session.axisReference();
    request.currentFolder = session.folder;
    request.currentIndex = session.currentIndex;
    request.applyToAll = options.applyToAll;
    request.overwrite = options.overwrite;
    request.processing = options.processing;
    for (int32_t at = 0; at < session.traceCount(); ++at) {
        const TraceRecord& trace = session.traces.at(static_cast<size_t>(at));
        CutTrace cut{trace.path, trace.sac, takesPart(session, options.chosen, at)};
        cut.inMemory = trace.isMseed();
        cut.outputName = mseedOutputName(trace);
        // A SAC trace cut without processing is handed over by path and header, with no samples
        // copied into its entry.
        if (cut.inMemory || request.processing)
            cut.samples = trace.original;
        // Traces that take no part are added too, so positions in the request match the session's
        // and currentIndex means the same trace in both.
        request.traces.push_back(std::move(cut));
    }
    return request;
}

ConvertRequest convertRequest(const BrowseState& session, const ConvertOptions& options) {
    ConvertRequest request;
    request.option = options.option;
    request.overwrite = options.overwrite;
    request.headerInfo = options.headerInfo;
    request.applyToAll = options.applyToAll;
    request.currentIndex = session.currentIndex;
    request.refTime = session.referenceTime;
    request.currentFolder = session.folder;
    request.decimalPoint = options.decimalPoint;
    request.processing = options.processing;
    for (int32_t at = 0; at < session.traceCount(); ++at) {
        const TraceRecord& trace = session.traces.at(static_cast<size_t>(at));
        request.traces.push_back({trace.path, trace.sac, trace.original,
                                  takesPart(session, options.chosen, at), trace.isMseed(),
                                  mseedOutputName(trace)});
    }
    return request;
}

}  // namespace kalvo

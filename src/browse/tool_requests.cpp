#include "browse/tool_requests.h"

#include "trace/mseed_trace.h"

namespace kalvo {

MergeRequest mergeRequest(const Session& session, const MergeOptions& options) {
    MergeRequest request;
    request.currentFolder = session.CurrentFolder;
    request.joinAll = options.joinAll;
    for (int32_t at = 0; at < session.TraceCount; ++at) {
        const TraceRecord& trace = session.traces.at(static_cast<size_t>(at));
        request.traces.push_back({trace.path, trace.sac, trace.original, mseedOutputName(trace)});
    }
    return request;
}

}  // namespace kalvo

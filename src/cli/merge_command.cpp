#include <ostream>

#include "browse/session.h"
#include "cli/command_line.h"
#include "cli/folder_load.h"
#include "tools/merge.h"
#include "trace/mseed_trace.h"

namespace kalvo::cli {

int runMerge(const Arguments& arguments, CommandIo& io) {
    const std::string folder = folderArgument(arguments);
    FailureReport failures(io);
    Session session;
    if (!loadFolder(session, folder, io, failures))
        return kExitFileFailed;

    MergeRequest request;
    request.currentFolder = session.CurrentFolder;
    request.joinAll = arguments.has("--all");
    for (int32_t at = 0; at < session.TraceCount; ++at) {
        const TraceRecord& trace = session.traces.at(static_cast<size_t>(at));
        request.traces.push_back({trace.path, trace.sac, trace.original, mseedOutputName(trace)});
    }
    const MergeResult result = MergeFiles(request, failures);
    for (const MergedFile& file : result.written) {
        const auto name = [&](int32_t trace) {
            return printable(request.traces.at(static_cast<std::size_t>(trace - 1)).path);
        };
        for (std::size_t p = 0; p < file.pieces.size(); ++p)
            io.out << (p ? " + " : "") << name(file.pieces[p]);
        io.out << " -> " << printable(file.path) << " (" << file.npts << " samples)\n";
    }
    if (result.written.empty() && result.failure.empty())
        io.out << "nothing to merge in " << printable(session.CurrentFolder) << '\n';
    return failures.count() > 0 ? kExitFileFailed : kExitDone;
}

}  // namespace kalvo::cli

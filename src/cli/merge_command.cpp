/*
 * Loads a folder without a window, merges its traces and prints one line per file written, naming
 * the pieces and the result. The merge request is built from the loaded session, so the load must
 * succeed first.
 */
#include <ostream>

#include "browse/browse_state.h"
#include "browse/tool_requests.h"
#include "cli/command_line.h"
#include "cli/folder_load.h"
#include "tools/merge.h"

namespace kalvo::cli {

int runMerge(const Arguments& arguments, CommandIo& io) {
    const std::string folder = folderArgument(arguments);
    FailureReport failures(io);
    BrowseState session;
    if (!loadFolder(session, folder, io, failures))
        return kExitFileFailed;

    MergeOptions options;
    options.joinAll = arguments.has("--all");
    const MergeRequest request = mergeRequest(session, options);
    const MergeResult result = mergeTraces(request, failures);
    for (const MergedFile& file : result.written) {
        // Pieces are indexes into the request's traces, so the request must outlive this loop;
        // at() throws on an index out of range.
        const auto name = [&](int32_t index) {
            return printable(request.traces.at(static_cast<std::size_t>(index)).path);
        };
        for (std::size_t p = 0; p < file.pieces.size(); ++p)
            io.out << (p ? " + " : "") << name(file.pieces[p]);
        io.out << " -> " << printable(file.path) << " (" << file.npts << " samples)\n";
    }
    // Printed only when the merge gave no failure, so an error is not reported as having nothing
    // to do.
    if (result.written.empty() && result.failure.empty())
        io.out << "nothing to merge in " << printable(session.folder) << '\n';
    return failures.count() > 0 ? kExitFileFailed : kExitDone;
}

}  // namespace kalvo::cli

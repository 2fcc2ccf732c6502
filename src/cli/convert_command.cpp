/*
 * Converts the chosen traces of one folder to big-endian or text files, and hands the sac and
 * mseed targets to runFormatConvert before anything is loaded. Conflicting options are refused
 * with a UsageError ahead of the load, so a wrong command line reads no trace. After that
 * loadFolder fills the session, chooseTraces turns the --only entries into one flag per trace, and
 * a single ConvertRequest is reused for one trace after another. Written paths go to standard
 * output, while one FailureReport counts the problems of the load, the choice and the conversions
 * and so decides the exit status.
 */
#include <ostream>

#include "browse/browse_state.h"
#include "browse/tool_requests.h"
#include "cli/command_line.h"
#include "cli/folder_load.h"
#include "cli/processing_arguments.h"
#include "cli/progress.h"
#include "tools/convert.h"

namespace kalvo::cli {

int runConvert(const Arguments& arguments, CommandIo& io) {
    const std::string folder = folderArgument(arguments);
    const std::string* to = arguments.value("--to");
    if (!to)
        throw UsageError("missing --to big-endian|text|sac|mseed");
    if (*to == "sac" || *to == "mseed")
        return runFormatConvert(arguments, io, *to == "mseed");
    // Reached only when the target is neither sac nor mseed; runFormatConvert makes its own check
    // of these two options.
    if (arguments.has("--encoding") || arguments.has("--record-length"))
        throw UsageError("--encoding and --record-length act only with --to mseed");
    ConvertOption option = ConvertOption::OneColumnText;
    if (*to == "big-endian")
        option = ConvertOption::PcToUnix;
    else if (*to != "text")
        throw UsageError("--to " + printable(*to) + ": expected big-endian, text, sac or mseed");
    const bool overwrite = arguments.has("--overwrite");
    if (overwrite && option != ConvertOption::PcToUnix)
        throw UsageError("--overwrite acts only with --to big-endian");
    const std::vector<std::string> only = onlyArgument(arguments);
    const std::optional<ProcessingOptions> processing = processingArguments(arguments);
    if (processing && overwrite)
        throw UsageError("--overwrite would put processed samples over the recordings");

    FailureReport failures(io);
    BrowseState session;
    // With --only the load reads the samples of the chosen traces alone.
    if (!only.empty()) {
        session.loadSettings.headersOnly = true;
        // Holds `only` by reference, so `only` must outlive the load. chosenByOnly matches by the
        // same rule as chooseTraces below, so the samples read are those of the traces marked
        // chosen.
        session.loadSettings.samplesOf = [&only](const SacHeader& header) {
            return chosenByOnly(header, only);
        };
    }
    if (!loadFolder(session, folder, io, failures))
        return kExitFileFailed;
    const std::vector<bool> chosen = chooseTraces(session, only, failures);

    ConvertOptions options;
    options.option = option;
    options.overwrite = overwrite;
    options.headerInfo = true;
    options.decimalPoint = io.decimalPoint();
    options.processing = processing;
    options.chosen = chosen;
    ConvertRequest request = convertRequest(session, options);
    // One trace at a time, in ascending order as "Apply to All" takes them, so that the
    // progress can count them; each trace's conversion stands on its own.
    request.applyToAll = false;
    Progress progress(io.err, io.errIsTerminal);
    const auto count = static_cast<long>(request.traces.size());
    for (int32_t i = 0; i < session.traceCount(); ++i) {
        request.currentIndex = i;
        const ConvertResult result = convertTraces(request, failures);
        // Cleared before the paths are printed, since both streams may share one terminal.
        progress.clear();
        for (const std::string& path : result.written)
            io.out << printable(path) << '\n';
        progress.update(i + 1, count, "converted");
    }
    return failures.count() > 0 ? kExitFileFailed : kExitDone;
}

}  // namespace kalvo::cli

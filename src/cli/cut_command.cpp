/*
 * Cuts one time range out of the chosen traces of a folder and prints the cut folder and the files
 * written. readRange checks the range before the load, but a range given as --start/--end becomes
 * seconds only afterwards, because it counts from the reference time that loadFolder leaves in the
 * session. Both forms then pass as text through the cut boxes' rules into one CutRequest covering
 * the traces that chooseTraces marked. Failures from every stage meet in one FailureReport, which
 * sets the exit status.
 */
#include <cmath>
#include <optional>
#include <ostream>

#include "browse/browse_state.h"
#include "browse/tool_requests.h"
#include "cli/command_line.h"
#include "cli/folder_load.h"
#include "cli/processing_arguments.h"
#include "sac/log_prefixes.h"
#include "tools/cut.h"
#include "trace/selection_texts.h"

namespace kalvo::cli {

namespace {

// The range as given: seconds after the reference time, or times to turn into such seconds
// once the load has fixed the reference time.
struct GivenRange {
    // Either the two seconds or the two times are set, never a mixture; runCut tests the seconds
    // and otherwise dereferences the times.
    std::optional<double> fromSeconds;
    std::optional<double> toSeconds;
    std::optional<GivenTime> start;
    std::optional<GivenTime> end;
};

GivenRange readRange(const Arguments& arguments) {
    GivenRange range;
    const std::string* from = arguments.value("--from");
    const std::string* to = arguments.value("--to");
    const std::string* start = arguments.value("--start");
    const std::string* end = arguments.value("--end");
    // One option of each form is enough to conflict: --from with --end is refused here, before
    // either form is checked for its missing half.
    if ((from || to) && (start || end))
        throw UsageError("give the range as --from/--to or as --start/--end, not both");
    if (from || to) {
        if (!from || !to)
            throw UsageError(from ? "--from needs --to" : "--to needs --from");
        range.fromSeconds = parseNumber(*from, "--from");
        range.toSeconds = parseNumber(*to, "--to");
        // Written as a negated "greater than" so that equal ends and a NaN are refused too.
        if (!(*range.toSeconds > *range.fromSeconds))
            throw UsageError("--to must lie after --from");
        return range;
    }
    if (!start || !end)
        throw UsageError(start ? "--start needs --end"
                         : end ? "--end needs --start"
                               : "missing range: --from SEC --to SEC, or --start TIME --end TIME");
    range.start = parseIsoTime(*start, "--start");
    range.end = parseIsoTime(*end, "--end");
    // Whole seconds and fractions are subtracted apart: 10:04:12.5 to 10:04:13.25 gives 1 + 0.25 -
    // 0.5 = 0.75 s. The fractions must take part, or a range within one second would count as
    // empty.
    const double length = static_cast<double>(range.end->whole.secondsSince(range.start->whole)) +
                          range.end->fraction - range.start->fraction;
    if (!(length > 0.0))
        throw UsageError("--end must lie after --start");
    return range;
}

// Gives a negative result for a time before the reference, which is a valid position for the cut.
double secondsAfter(const GivenTime& time, const DateTime& reference) {
    return static_cast<double>(time.whole.secondsSince(reference)) + time.fraction;
}

}  // namespace

int runCut(const Arguments& arguments, CommandIo& io) {
    const std::string folder = folderArgument(arguments);
    const GivenRange range = readRange(arguments);
    const std::vector<std::string> only = onlyArgument(arguments);
    const std::optional<ProcessingOptions> processing = processingArguments(arguments);
    if (processing && arguments.has("--overwrite"))
        throw UsageError("--overwrite would put processed samples over the recordings");

    FailureReport failures(io);
    BrowseState session;
    // The cut copies each trace's range from its file: the load reads only the headers, unless
    // the samples are processed (the whole trace is).
    session.loadSettings.headersOnly = !processing;
    if (!loadFolder(session, folder, io, failures))
        return kExitFileFailed;
    const std::vector<bool> chosen = chooseTraces(session, only, failures);

    // The range goes into the three boxes as typed numbers: the start, then the end, and the
    // length follows from the boxes' own rules.
    const double from =
        range.fromSeconds ? *range.fromSeconds : secondsAfter(*range.start, session.referenceTime);
    // Must come after loadFolder, which settles session.referenceTime; 12 s past that time with a
    // fraction of 0.5 becomes 12.5.
    const double to =
        range.toSeconds ? *range.toSeconds : secondsAfter(*range.end, session.referenceTime);
    CutTexts texts;
    // The begin goes in before the end, as each call updates the same CutTexts and the length is
    // derived from the two.
    setCutText(texts, kCutBegin, plainNumberText(from));
    setCutText(texts, kCutEnd, plainNumberText(to));

    CutOptions options;
    options.applyToAll = true;
    options.overwrite = arguments.has("--overwrite");
    options.processing = processing;
    options.chosen = chosen;
    const CutRequest request = cutRequest(session, selectionOf(texts), options);
    const CutResult result = cutRange(request, failures);
    // The typed range can still come out as no selection, which ends the run with a failure line
    // instead of an empty result.
    if (result.noSelection) {
        failures.fail(std::string(kLogCut) + kNoSelectionText);
        return kExitFileFailed;
    }
    if (!result.cutFolder.empty())
        io.out << "cut folder " << printable(result.cutFolder) << '\n';
    for (const std::string& path : result.written)
        io.out << printable(path) << '\n';
    return failures.count() > 0 ? kExitFileFailed : kExitDone;
}

}  // namespace kalvo::cli

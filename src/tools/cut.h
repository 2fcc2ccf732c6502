#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error_report.h"
#include "sac/sac_header.h"
#include "sac/sample_array.h"
#include "signal/calendar.h"
#include "signal/processing.h"
#include "trace/selection.h"

namespace kalvo {

/// One loaded trace as the cut sees it (one of the loaded traces).
struct CutTrace {
    std::string path;     ///< the trace's file, used exactly as stored
    SacHeader header;     ///< the trace's header: its sample times and the base of the new one
    bool checked = true;  ///< its file row is checked: the trace takes part
    /// The samples as loaded: what is processed when the request asks for processed samples
    /// (not read otherwise; the cut copies the file's bytes).
    SampleArray samples{};
    /// A trace whose file is not SAC (a miniSEED trace): cut from `samples`, never
    /// overwritten, and named after `outputName`.
    bool inMemory = false;
    std::string outputName{};
};

/// Everything "CUT and Save" reads: the selected range, the panel's boxes, the traces and the
/// folder.
struct CutRequest {
    /// The range to cut, in seconds after `referenceTime`; none when nothing is selected.
    std::optional<TimeRange> range;
    /// The zero of the common time axis the range is on; none before a load placed traces on
    /// it (nothing is cut then).
    std::optional<DateTime> referenceTime;
    /// The session's folder, with its trailing "/": where the cut folders are made.
    std::string currentFolder;
    /// The loaded traces, in their order.
    std::vector<CutTrace> traces;
    /// Index in `traces` of the current trace: the only trace cut without applyToAll.
    int32_t currentIndex = 0;
    bool applyToAll = true;  ///< "Apply to All": every checked trace, else the current one
    bool overwrite = false;  ///< "Overwrite": rewrite each trace's own file
    /// "Write processed samples": the cut writes the range of each trace's processed samples
    /// (the whole trace processed, as the window draws it) instead of the file's bytes. Never
    /// written over a trace's own file: with `overwrite` each trace is skipped with a log line.
    std::optional<ProcessingOptions> processing{};
};

/// A trace of the run that was not cut, and why (one log line each).
struct CutSkip {
    int32_t trace = 0;  ///< index of the trace in the request
    std::string path;
    std::string why;
};

/// What a run of the cut did.
struct CutResult {
    /// The range length was not above 0: nothing was done; the caller shows kNoSelectionText.
    bool noSelection = false;
    /// The files written, in trace order.
    std::vector<std::string> written;
    /// Traces left out with a log line: no sample in the range, or a file that may not be
    /// rewritten in place (Overwrite).
    std::vector<CutSkip> skipped;
    /// The cut folder of the run (without a trailing "/"): folder + "cut01" ...
    /// "cut499", or folder + "cut500" when every name is taken (that folder is not made
    /// and the files go into that folder). Empty with Overwrite and when nothing was written.
    std::string cutFolder;
    /// Why the first trace that failed did (the text of its kLogCut log line); empty
    /// when none failed. The other traces are cut all the same.
    std::string failure;
    /// The header and samples of the last file written (or of the failing one, as far as they
    /// were staged).
    SacHeader lastHeader;
    SampleArray lastSamples;

    bool ok() const { return failure.empty(); }
};

/// The message "CUT and Save" shows when there is no range.
inline constexpr const char* kNoSelectionText =
    "There is no Selection!... Hold down the right mouse button and select your time range.";

/// Whether the request has a range to cut.
bool hasCutRange(const CutRequest& request);

/// Cuts the selected range of the chosen traces into SAC files ("CUT and Save").
///
/// For each checked trace of the range (all traces with applyToAll, else currentIndex) the
/// samples from the one nearest to the range's start to the one nearest to its end, by their
/// recorded times, are copied byte for byte from the trace's file behind a copy of its header.
/// The copy's reference time is the first sample's time to the millisecond (the rest in b), e
/// the last sample's time, the time markers o, a, f, t0 .. t9 keep their absolute times, and
/// npts and the statistics are those of the samples copied. New files go into
/// a fresh folder "cut01" ... "cut499" of currentFolder, chosen once per run, named after the
/// upper-cased file name and the "yyyymmddhhnnss" start stamp; each appears under its name
/// only when complete. With overwrite the trace's own file is replaced atomically by the same
/// bytes, ending at the last value of the range; a file that may not be rewritten in place, or
/// that another process is rewriting, is skipped with a log line.
///
/// A trace with no sample in the range, or without a valid start time and delta, is skipped
/// with one log line before any file of it is opened. Any other failure of a trace is one
/// kLogCut log line, and the other traces are still cut; nothing is thrown. A file
/// whose samples or times changed on disk since the load is not cut. The folder change into the cut
/// folder is the caller's (see CutResult::cutFolder). The lines go to `errors`.
CutResult cutRange(const CutRequest& request, ErrorReport& errors);

/// The cut folder name for run number n (1..499): "cut01" ... "cut09", "cut10" ... "cut499".
std::string cutFolderName(int n);

namespace detail {
/// Test seam: called with the output's name once its new content is written, before it is
/// committed (the name still holds what it held).
using CutWrittenHook = std::function<void(const std::string& filledPath)>;
CutResult cutRange(const CutRequest& request, ErrorReport& errors,
                   const CutWrittenHook& afterWrite);
}  // namespace detail

}  // namespace kalvo

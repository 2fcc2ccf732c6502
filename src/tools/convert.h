#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_report.h"
#include "sac/sac_header.h"
#include "sac/sample_array.h"
#include "signal/calendar.h"
#include "signal/processing.h"
#include "tools/tool_result.h"

namespace kalvo {

/// What "Convert" makes of each trace.
enum class ConvertOption {
    PcToUnix,       ///< a big-endian copy in the "<stamp>ux" folder, or the file itself in place
    OneColumnText,  ///< a one-column text file in the "<stamp>txt" folder
};

/// One loaded trace as the convert tool sees it.
struct ConvertTrace {
    std::string path;  ///< the trace's file, used exactly as stored
    SacHeader header;  ///< the trace's header: npts as held in memory (doubled for spectral files)
    SampleArray samples;  ///< the Display samples, 1..npts
    bool checked = true;  ///< its file row is checked: the file takes part in the batch tools
    /// A trace whose file is not SAC (a miniSEED trace): its big-endian copy is written from
    /// memory, never in place, and its outputs are named after `outputName`.
    bool inMemory = false;
    std::string outputName{};
};

/// Everything one run of "Convert" needs. The panel and the command line fill it alike.
struct ConvertRequest {
    ConvertOption option = ConvertOption::OneColumnText;
    bool overwrite = false;    ///< "Overwrite": PC to Unix rewrites the file itself
    bool headerInfo = true;    ///< "Header Info": the 12-line header block of the text files
    bool applyToAll = false;   ///< "Apply to All": every trace, else only `currentIndex`
    int32_t currentIndex = 0;  ///< index in `traces` of the current trace
    std::vector<ConvertTrace> traces;  ///< the loaded traces, in their order
    DateTime refTime;           ///< referenceTime: its "yyyymmddhhmm" names the output folders
    std::string currentFolder;  ///< the session's folder, ending in "/"
    /// Decimal separator of the numbers in text files (the regional one; "." by default).
    std::string decimalPoint = ".";
    /// "Write processed samples": each trace's samples processed so (as the window draws them),
    /// with depmin, depmax and depmen of what is written. PC to Unix then writes a new
    /// big-endian file of them; never in place over the recording (refused with Overwrite).
    std::optional<ProcessingOptions> processing{};
};

/// What one run did.
struct ConvertResult {
    std::vector<std::string> written;   ///< files written or rewritten, in trace order
    std::vector<SkippedTrace> skipped;  ///< traces of the range that were not converted
};

/// Runs "Convert" over the traces of the request: the range is every trace with "Apply to All",
/// else the current one; each trace whose box is checked is converted in ascending order.
///
/// PC to Unix writes "<folder><yyyymmddhhmm>ux/<NAME>.ux" (NAME: the upper-cased base name) or,
/// with "Overwrite", replaces the file by its big-endian form atomically; a file that may not be
/// rewritten in place (read-only, reached through a link) is refused. A file that is already
/// big-endian is copied as it is (in place it is left alone, without a log line). One Column Text
/// writes
/// "<folder><yyyymmddhhmm>txt/<NAME>.txt" from the trace's samples in memory.
///
/// A trace that fails is logged with one line (kLogConvert or the line of the byte-order
/// conversion) and the run goes on with the next. Files are always replaced whole, so a failure
/// leaves the previous file (or none) under the output name, never a part of one.
ConvertResult convertTraces(const ConvertRequest& request, ErrorReport& errors);

/// The folder name part "yyyymmddhhmm" of referenceTime.
std::string convertTimeStamp(const DateTime& refTime);

/// The complete one-column text of a trace (header block when `headerInfo`, then the data
/// lines for its iftype), each line ending in CR LF. Throws when the header declares more
/// samples than `samples` holds.
std::string oneColumnText(const SacHeader& header, const SampleArray& samples, bool headerInfo,
                          std::string_view decimalPoint = ".");

}  // namespace kalvo

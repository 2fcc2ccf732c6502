#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sac/error_report.h"
#include "sac/sac_header.h"
#include "sac/sample_array.h"

namespace kalvo {

/// One loaded trace as the merge sees it.
struct MergeTrace {
    std::string path;     ///< the trace's file
    SacHeader header;     ///< the trace's header
    SampleArray samples;  ///< the Original samples, 1..npts
};

/// Everything one run of "Merge" needs: all loaded traces (their check boxes do not count)
/// and the folder they are in.
struct MergeRequest {
    std::vector<MergeTrace> traces;  ///< traces 1..TraceCount, trace i at index i - 1
    std::string currentFolder;       ///< CurrentFolder, ending in "/"
};

/// One merged file.
struct MergedFile {
    std::string path;    ///< "<folder>Merge/<NAME>", NAME the upper-cased base name of trace i
    int32_t first = 0;   ///< trace i
    int32_t second = 0;  ///< trace j
    int32_t npts = 0;    ///< R, the samples written
};

/// What one run did.
struct MergeResult {
    std::vector<MergedFile> written;  ///< in the order written
    /// Empty when the run went through; otherwise why it stopped (also logged, "MergeFiles ").
    std::string failure;
    /// The folder the window moves to: "<folder>Merge" when a file was written and the run
    /// went through, otherwise empty (the folder view stays).
    std::string openFolder;
};

/// Seconds by which trace j's start lies before trace i's end (negative: the gap between them),
/// whole seconds; nzmsec and b take no part. Throws std::invalid_argument for a start time
/// that is no valid date.
int64_t mergeOverlap(const SacHeader& i, const SacHeader& j, ErrorReport& errors);

/// Sample counts of the merged file of a pair: N, trace i's samples kept or zero-filled, and
/// R, the samples written (trace j's begin at element N + 1 when the traces abut exactly, at
/// element N otherwise). Throws std::range_error when trace j begins at or before trace i's
/// first sample (N < 1) or a count leaves 32 bits.
struct MergeCounts {
    int32_t N = 0;
    int32_t R = 0;
    int32_t k = 0;  ///< 1 when the pair abuts exactly, else 0
};
MergeCounts mergeCounts(const SacHeader& i, const SacHeader& j, int64_t overlap);

/// Runs "Merge" (MergeFiles): pairs each trace i with the first later trace j of the same
/// station and component (exact 8-character names) that begins at most 29 s after trace i
/// ends, and writes trace i's samples followed by trace j's (the overlap cut from trace i, a
/// gap filled with zeros) as "<folder>Merge/<NAME>", with trace i's header, npts R, the
/// statistics of the merged samples, trace i's nzmsec and e = delta x R + nzmsec / 1000. The
/// first failure stops the run with one "MergeFiles " log line; the files written before it
/// stay. Each file is written whole (through a temporary file renamed over the name); the
/// bytes an older, longer file of that name held behind the new samples are kept.
MergeResult MergeFiles(const MergeRequest& request, ErrorReport& errors);

}  // namespace kalvo

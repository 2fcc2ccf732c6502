#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error_report.h"
#include "sac/sac_header.h"
#include "sac/sample_array.h"

namespace kalvo {

/// One loaded trace as the merge sees it.
struct MergeTrace {
    std::string path;     ///< the trace's file
    SacHeader header;     ///< the trace's header
    SampleArray samples;  ///< the Original samples, 1..npts
    /// Base of the merged file's name when the trace's file holds several traces (miniSEED);
    /// empty: the upper-cased base name of the file.
    std::string outputName{};
};

/// Everything one run of "Merge" needs: all loaded traces (their check boxes do not count)
/// and the folder they are in.
struct MergeRequest {
    std::vector<MergeTrace> traces;  ///< the loaded traces, in their order
    std::string currentFolder;       ///< the session's folder, ending in "/"
    /// "Join all pieces": each run of pieces of one station and component, in the order of
    /// their start times, becomes one file, instead of each trace with its next piece.
    bool joinAll = false;
};

/// One merged file.
struct MergedFile {
    std::string path;    ///< "<folder>Merge/<NAME>", NAME the upper-cased base name of trace i
    int32_t first = 0;   ///< index of trace i, whose start and grid the file keeps
    int32_t second = 0;  ///< index of trace j (with joinAll: the last piece joined)
    int32_t npts = 0;    ///< R, the samples written
    std::vector<int32_t> pieces;  ///< the indices of every trace joined, in the order joined
};

/// What one run did.
struct MergeResult {
    std::vector<MergedFile> written;  ///< in the order written
    /// Empty when every pair (or stream) was merged; otherwise why the first one that failed
    /// did (each is logged, kLogMerge, and the others go on).
    std::string failure;
    /// The folder the window moves to: "<folder>Merge" when a file was written, otherwise
    /// empty (the folder view stays).
    std::string openFolder;
};

/// Whether two sample intervals are the same for the merge: relative difference below 1e-6.
bool sameSampleInterval(float a, float b);

/// The index on trace i's sample grid of trace j's first sample, by their recorded times:
/// round((start j - start i) / delta i). Index npts(i) continues trace i without a gap; the
/// gap bridged by the merge is (index - npts(i)) x delta i, at most 29 s. Throws as sampleGrid
/// for a start time that is no valid date or a delta of 0, and std::range_error beyond 32 bits.
int64_t mergeGridOffset(const SacHeader& i, const SacHeader& j, ErrorReport& errors);

/// Adds the time markers of a later piece to a merged header `merged` (the first piece's header
/// with the merged count): each marker of `piece` whose time lies within the merged samples
/// (from b to e of `merged`, half a sample's tolerance at either end) is moved to the merged
/// reference time. One that `merged` holds already (the same field within half a sample) is
/// not added twice; one whose field `merged` holds at another time goes into the first free
/// pick t0 .. t9 with its label (its field's name when it has none), and is left out only
/// when every pick is taken. The first piece's own markers all stay. Throws as
/// headerReference for a reference time that is no valid date.
void addMarkersOfPiece(SacHeader& merged, const SacHeader& piece, ErrorReport& errors);

/// Runs "Merge". By default each trace i is paired with the first later trace j
/// of the same station and component (exact 8-character names) and sample interval that
/// begins at most 29 s after trace i ends; with joinAll each run of such pieces (taken in the
/// order of their start times) is joined into one file. The pieces are joined on the first
/// one's sample grid: a later piece's first sample goes to index mergeGridOffset, an overlap
/// gives way to the later piece (the earlier piece's samples after the later one's end stay),
/// a gap is filled with zeros. The file "<folder>Merge/<NAME>" has the first piece's header
/// with npts R, the statistics of the merged samples and e the time of its last sample; the
/// markers of the later pieces that fall in it are added (addMarkersOfPiece).
/// Pieces of one station and component whose sample intervals differ are not joined, with one
/// kLogMerge line each. A pair (or stream) that fails gets one kLogMerge log line and
/// the others go on. Each file appears under its name only when complete and holds exactly
/// its header and its R samples; an existing file of that name is replaced only when it is a
/// SAC file (OutputFolder).
MergeResult mergeTraces(const MergeRequest& request, ErrorReport& errors);

}  // namespace kalvo

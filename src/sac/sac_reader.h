#pragma once

#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/error_report.h"
#include "sac/file_layer.h"
#include "sac/sac_header.h"
#include "sac/sample_array.h"

namespace kalvo {

/// Reads a SAC file's header and samples into `header` and `samples`.
///
/// Both buffers are emptied first, so a failed read never leaves another file's data. The file
/// must hold 632 + 4 x value count bytes before anything is allocated. A file that browsing left
/// big-endian on disk (its reference time is plausible only with its words reversed) is read
/// with every numeric word reversed, bit for bit as its conversion would have stored it, and is
/// never written. Corrections (nvhdr raised to 6, the station and component names cleaned as
/// readStationAndComponent writes them) go into memory; nvhdr is written back only when it
/// changes bytes and mayRewriteInPlace allows it (b and every other time stay); a file that
/// cannot take them is still read, with one log line. With `removeGaps`,
/// samples equal to -12345 become the header's depmen. A path that ends in "/" (after trimming
/// blanks) is not a file: nothing is read, and the message for the user is given back (it is
/// empty otherwise); the caller shows it. Failures are reported to `errors` with the prefix
/// kLogSacRead.
///
/// The samples are read in parts of a few hundred kilobytes; `onSamples`, when given, is called
/// with each part in order, after its gaps were filled, while it is still in the cache (to
/// build statistics without a second pass over the trace). When the read fails, the parts it
/// was given are all it gets and `samples` stays empty: the caller discards its work.
[[nodiscard]] std::string readWholeSacFile(
    const std::string& path, SacHeader& header, SampleArray& samples, bool removeGaps,
    ErrorReport& errors, const std::function<void(std::span<const float>)>& onSamples = {});

/// What readWholeSacFile read of one file, before any of it reached the shared buffers, the log,
/// the user or the file: reading it (readSacFile) has no effect outside this value and can run
/// on any thread; applySacRead() then does the rest where readWholeSacFile would.
struct SacRead {
    /// The header as far as it was read, with the corrections made in memory.
    SacHeader header;
    /// The samples (gaps filled); empty when the read failed.
    SampleArray samples;
    /// The message for a path that is not a file ("" otherwise); nothing was read then.
    std::string notice;
    /// Why the read failed ("" when it did not), as logged after kLogSacRead.
    std::string failure;
    /// The header correction the file needs: nvhdr below 6.
    bool correctVersion = false;
    /// Stored big-endian (left so on disk by the scan): read with every numeric word reversed,
    /// and never written.
    bool bigEndian = false;
};

/// readSacFile without the samples: the same checks of the header and of the file's size, the
/// same corrections in memory; `samples` stays empty. Never throws.
SacRead readSacHeader(const std::string& path);

/// The reading part of readWholeSacFile: opens, checks and reads `path`. Never throws.
SacRead readSacFile(const std::string& path, bool removeGaps,
                    const std::function<void(std::span<const float>)>& onSamples = {});

/// readSacFile in steps, for a reader that reads one file's values in parts on several
/// threads: planSacRead() opens the file and checks its header (the plan's read holds the
/// notice or the failure when it gives no file), readSacValues() reads any part of the values
/// (words reversed, gaps filled) from a file opened by anyone, finishSacRead() makes the
/// corrections in memory once every value is in read.samples, and failSacRead() records what
/// a step threw. Together they give what readSacFile gives.
struct SacReadPlan {
    SacRead read;
    std::array<std::byte, kSacHeaderBytes> raw{};
    int64_t count = 0;  ///< values to read
};
std::optional<BinaryFile> planSacRead(const std::string& path, SacReadPlan& plan);
void readSacValues(BinaryFile& file, const SacReadPlan& plan, bool removeGaps, int64_t first,
                   std::span<float> part);
void finishSacRead(SacReadPlan& plan);
/// The rest of readSacFile after planSacRead(): every value read from `file` in order.
SacRead readPlannedSacFile(SacReadPlan& plan, BinaryFile& file, bool removeGaps,
                           const std::function<void(std::span<const float>)>& onSamples = {});
void failSacRead(SacRead& read, const std::exception& e);

/// The rest of readWholeSacFile for a read of `path`: the reported line of a failure, the
/// corrections written back where they still change bytes (with their reported line when they
/// cannot be), then `header` and `samples` set from it. Gives the read's message for the user
/// (a path that is not a file), or an empty text.
[[nodiscard]] std::string applySacRead(SacRead&& read, const std::string& path, SacHeader& header,
                                       SampleArray& samples, ErrorReport& errors);

/// Station and component names of a file, as written back into it.
struct StationComponent {
    SacText8 station;
    SacText8 component;
    /// knetwk and khole as stored (names the reader does not correct).
    SacText8 network;
    SacText8 location;
    /// Empty, or why the cleaned names could not be written back (the names are still good).
    std::string correctionFailure;
};

/// The names readStationAndComponent writes back for the names `kstnm` and `kcmpnm` read from a
/// file: each cut at its first character that is not an ASCII letter or digit and blank padded,
/// the component codes mapped. No file is touched.
std::pair<SacText8, SacText8> cleanedStationComponent(const SacText8& kstnm,
                                                      const SacText8& kcmpnm);

/// Reads kstnm and kcmpnm, cuts each at its first character that is not an ASCII letter or
/// digit, maps the component codes (V, 1, UD -> Z; NS, 2 -> N; EW, 3 -> E) and writes the names
/// back when that changes bytes, the file is little-endian and mayRewriteInPlace allows it.
/// Throws FileError when the header cannot be read (the scan logs it); a little-endian file
/// that cannot take the correction is still read and the reason is reported in
/// `correctionFailure` for the caller to log. A big-endian file is never written.
StationComponent readStationAndComponent(const std::string& path);

/// readStationAndComponent() of a file whose first `raw` bytes were read already: the file is
/// opened only to write the names back.
StationComponent readStationAndComponent(const std::string& path,
                                         std::span<const std::byte, kSacHeaderBytes> raw);

}  // namespace kalvo

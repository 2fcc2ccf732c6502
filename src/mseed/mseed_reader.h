#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_report.h"
#include "sac/sac_header.h"
#include "sac/sample_array.h"

namespace kalvo {

/// Prefix of every line the miniSEED reader reports.

/// One continuous segment of a miniSEED file: the records of one channel that libmseed's trace
/// list joins with its default tolerances (half a sample in time, a relative rate difference
/// below 0.0001), as mseed2sac and ObsPy build them.
struct MseedTrace {
    std::string network, station, location, channel;
    char quality = 'D';             ///< data quality indicator of the first record
    int64_t startMicroseconds = 0;  ///< time of the first sample, microseconds since 1970 (UTC)
    int64_t endMicroseconds = 0;    ///< time of the last sample, as the trace list keeps it
    double sampleRate = 0.0;        ///< samples per second
    int64_t sampleCount = 0;        ///< samples of the segment (also when read without them)
    /// The samples as 32-bit floats (integers converted as mseed2sac converts them); empty when
    /// the file was read without samples.
    SampleArray samples;
    std::string encoding;      ///< encoding of the first record: "STEIM2", "FLOAT32", ...
    int32_t recordLength = 0;  ///< length of the first record, bytes
    bool bigEndian = true;     ///< byte order of the first record's header

    /// "NET.STA.LOC.CHA".
    std::string label() const;
};

/// The traces of one file, in the order of their codes and then of their start.
struct MseedFile {
    std::vector<MseedTrace> traces;
    int32_t records = 0;  ///< data records read
};

/// True when `head` (the first bytes of a file, at least 48 of them) begins with a miniSEED data
/// record as libmseed recognises one. Any file name; the content decides.
bool looksLikeMseed(std::span<const std::byte> head);
/// looksLikeMseed() of the first bytes of a file; false for a file that cannot be read.
bool isMseedFile(const std::string& path);

/// Reads every data record of the bytes `bytes` of the file `name` into segments. Records that
/// fail to decode are skipped, and bytes that are no record left aside, each with one line to
/// `errors` naming the file and the record (its number and byte offset); so is what libmseed
/// itself says about a record. Content with no waveform record at all gives no trace and one
/// line saying why. With `withSamples` false only the records' headers are read: the traces
/// have their counts and times but no samples. Never throws for any content.
MseedFile parseMseed(std::vector<std::byte> bytes, const std::string& name, bool withSamples,
                     ErrorReport& errors);

/// parseMseed() of the file at `path`, read through the file layer (a file that cannot be read
/// is one line, and no trace).
MseedFile readMseedFile(const std::string& path, bool withSamples, ErrorReport& errors);

/// The SAC header mseed2sac writes for a segment (every other field undefined): delta, b and e,
/// the reference time (the first sample's time to the millisecond; b holds the microseconds
/// left), npts, iftype 1, leven 1, nvhdr 6, knetwk ("XX" when the network is empty, as mseed2sac
/// inserts it), kstnm, khole and kcmpnm (undefined when empty). Statistics are not part of it.
SacHeader mseedSacHeader(const MseedTrace& trace);

/// The name mseed2sac gives the SAC file of a segment: NET.STA.LOC.CHA.Q.YYYY.DDD.HHMMSS.SAC.
std::string mseedSacFileName(const MseedTrace& trace);

/// The second a time lies in, as the file names of mseed2sac give it: "YYYY.DDD.HHMMSS".
std::string secondStamp(int64_t microseconds);

/// The start as ISO 8601 with microseconds: "2019-04-01T18:43:00.003600".
std::string isoTime(int64_t microseconds);

}  // namespace kalvo

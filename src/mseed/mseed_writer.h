#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo {

/// Encodings Kalvo writes miniSEED records in.
enum class MseedEncoding { Float32, Steim2, Int32 };

/// The encoding named on the command line ("float32", "steim2", "int32"), or none.
std::optional<MseedEncoding> mseedEncodingNamed(std::string_view name);

/// Whether records of `bytes` bytes can be written: a power of two from 128 to 65536.
bool isMseedRecordLength(int64_t bytes);

/// A trace to write: its stream codes, its first sample's time and its sampling.
struct MseedStream {
    std::string network, station, location, channel;
    int64_t startMicroseconds = 0;  ///< since 1970 (UTC)
    double sampleRate = 0.0;        ///< samples per second
};

/// Why `samples` cannot be written in `encoding` ("" when they can): Steim-2 and int32 take
/// only integers (within 32 bits), float32 takes everything.
std::string mseedEncodingProblem(std::span<const float> samples, MseedEncoding encoding);

/// The big-endian SEED 2.4 data records of a trace, as libmseed packs them (blockette 1000,
/// quality "D", records of `recordLength` bytes, the last one padded). Throws
/// std::invalid_argument when a code is longer than its field (network 2, station 5, location
/// 2, channel 3), the rate is not positive, the samples do not suit the encoding, or libmseed
/// refuses them (its own words then).
std::vector<std::byte> encodeMseed(const MseedStream& stream, std::span<const float> samples,
                                   MseedEncoding encoding, int32_t recordLength);

}  // namespace kalvo

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error_report.h"
#include "sac/sac_header.h"

namespace kalvo {

inline constexpr std::string_view kIntel = "INTEL";
inline constexpr std::string_view kMotorola = "MOTOROLA";
inline constexpr std::string_view kNotSac = "NOTSAC";

/// True when year, day of year, hour and minute look like a SAC reference time recorded so far:
/// 1900 <= year <= the current calendar year + 1, 0 < day < 367, 0 <= hour < 25,
/// 0 <= minute < 60.
bool plausibleSacTime(int32_t nzyear, int32_t nzjday, int32_t nzhour, int32_t nzmin);

/// The sampling interval a conversion (and a rewrite in place) accepts: 0.00001 < delta <= 200,
/// compared in double precision.
bool plausibleDelta(float delta);

/// Whether 632 header bytes are stored big-endian: their reference time fails the plausibility
/// test as little-endian words and passes it with each word reversed (the decision of
/// classifySacFile). Bytes that pass neither count as little-endian.
bool storedBigEndian(std::span<const std::byte, kSacHeaderBytes> raw);

/// The header of 632 bytes stored in either order: with `bigEndian` the 110 numeric words are
/// reversed first, exactly as the conversion reverses them; the texts are taken as they stand.
SacHeader decodeStoredHeader(std::span<const std::byte, kSacHeaderBytes> raw, bool bigEndian);

/// Classifies a file as "INTEL" (little-endian SAC), "MOTOROLA" (big-endian SAC) or "NOTSAC".
/// Reads 16 bytes of the file and never changes it; the big-endian test works in memory.
/// Failures are reported to `errors` (kLogSacCheck) and give "NOTSAC".
std::string classifySacFile(const std::string& path, ErrorReport& errors);

/// Writes a byte-order converted copy of sourcePath, every byte of it (writeConvertedCopy), to
/// targetPath, which holds it only once it is complete (writeOutputFile). `orderName` is the
/// source's order: "MOTOROLA" for a big-endian source, anything else for a little-endian one. The
/// source is never changed. A `delta` outside 0.00001 < delta <= 200 gives false and leaves no
/// target; other failures are reported to `errors` (kLogByteOrder) and give false.
bool convertByteOrder(std::string_view orderName, const std::string& sourcePath,
                      const std::string& targetPath, ErrorReport& errors);

class BinaryFile;

/// Writes the byte-order converted copy of `source` into `target` from its start, keeping every
/// byte of the source: the words behind the header change order too (the values, both halves
/// of a spectral file, the x values of an unevenly sampled one), and a last part of a word is
/// copied as it is. `orderName` as for convertByteOrder. False, with nothing written, for a
/// delta outside 0.00001 < delta <= 200; throws FileError for a file shorter than its header
/// declares and for a failed read or write.
bool writeConvertedCopy(std::string_view orderName, BinaryFile& source, BinaryFile& target);

/// Converts a file in place: the converted copy is written beside it and renamed over it, so
/// the name always holds either the complete old or the complete new content, and no temporary
/// file remains. Gives what convertByteOrder gives; on false the file is unchanged. A file
/// that holds more (or less) than the header and the values it declares is refused: the
/// conversion would drop bytes. Failures are reported to `errors` (kLogByteOrder),
/// or, when `why` is given, described there instead and not reported (a refused delta leaves
/// `why` empty).
bool convertInPlace(std::string_view orderName, const std::string& path, ErrorReport& errors,
                    std::string* why = nullptr);

}  // namespace kalvo

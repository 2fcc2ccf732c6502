#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error_report.h"
#include "sac/sac_header.h"

namespace kalvo {

/// What one read of a file's first bytes tells of it: its byte order as classifySacFile decides
/// it, its size, and its stored header when it holds one. The scan inspects every file once and
/// hands what it learned on (to the listing, the names, the load and the preview), so that no
/// step opens the file again to learn the same.
struct SacInspection {
    std::string order;                               ///< kIntel, kMotorola or kNotSac
    std::array<std::byte, kSacHeaderBytes> bytes{};  ///< the file's first bytes
    std::size_t got = 0;                             ///< how many of them the file has
    int64_t size = 0;                                ///< the file's size when it was read

    /// Whether the file holds a whole header.
    bool holdsHeader() const { return got == bytes.size(); }
    /// The header in the order the file is stored in (holdsHeader() must be true).
    SacHeader storedHeader() const;
};

/// classifySacFile's decision on the first bytes of a file (up to a header's worth): its reference
/// time plausible as little-endian words, else with each word reversed, else no SAC.
std::string_view byteOrderOf(const std::array<std::byte, kSacHeaderBytes>& bytes, std::size_t got);

/// Opens the file once for reading: its size, its first bytes and their byte order. A file that
/// cannot be opened or read is no SAC file; the failure goes to `errors` as classifySacFile
/// reports it (kLogSacCheck + why).
SacInspection inspectSacFile(const std::string& path, ErrorReport& errors);

}  // namespace kalvo

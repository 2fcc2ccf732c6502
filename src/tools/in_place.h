#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sac/sac_header.h"

namespace kalvo {

/// Empty when a tool may rewrite the file at `path` in place; otherwise why not:
/// whyNotWritableFile, or the file is not a SAC file the reader accepts (whyNotSacFile).
std::string whyNotRewritable(const std::string& path);

/// Why the file may not be written at all, or empty: it is reached through a symbolic link, is
/// not a regular file, or has no write permission for us (for root: no write bit at all).
std::string whyNotWritableFile(const std::string& path);

/// Why a file of `size` bytes with this header is not a SAC file the reader accepts (not a
/// little-endian SAC header, fewer than one value, or shorter than its values), or empty.
std::string whyNotSacFile(const std::string& path,
                          std::span<const std::byte, kSacHeaderBytes> header, int64_t size);

}  // namespace kalvo

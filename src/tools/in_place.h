#pragma once

#include <string>

namespace kalvo {

/// Empty when the file at `path` may be rewritten in place by a tool; otherwise why not: it is
/// reached through a symbolic link, is not a regular file, has no write permission for us (for
/// root: no write bit at all), or is not a little-endian SAC file at least a header long.
std::string whyNotRewritable(const std::string& path);

}  // namespace kalvo

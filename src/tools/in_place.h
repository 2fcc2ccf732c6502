#pragma once

#include <string>

namespace kalvo {

/// Empty when a tool may rewrite the file at `path` in place (mayRewriteInPlace); otherwise why
/// not, naming the file.
std::string whyNotRewritable(const std::string& path);

}  // namespace kalvo

/*
 * Derives the upper-case name used for outputs from a trace path, trimming blanks before the
 * folder is cut off: " /data/a.sac " gives "A.SAC".
 */
#include "tools/tool_result.h"

namespace kalvo {

std::string upperCaseName(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) {
        // The plain range test does not depend on the locale and leaves UTF-8 bytes intact.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::string outputBaseName(std::string_view path) {
    const std::size_t first = path.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = path.find_last_not_of(' ');
    std::string_view trimmed = path.substr(first, last - first + 1);
    // A path ending in a slash gives an empty name.
    if (const std::size_t slash = trimmed.rfind('/'); slash != std::string_view::npos)
        trimmed.remove_prefix(slash + 1);
    return upperCaseName(trimmed);
}

}  // namespace kalvo

#include "tools/in_place.h"

#include "sac/file_layer.h"

namespace kalvo {

std::string whyNotRewritable(const std::string& path) {
    std::string why;
    if (mayRewriteInPlace(path, &why))
        return {};
    // "reached through a symbolic link", "read-only (...)", "not a SAC file ..." read on from
    // "is"; a system's description of a failure ("No such file or directory") stands alone.
    const bool phrase = !why.empty() && why[0] >= 'a' && why[0] <= 'z';
    return "\"" + path + (phrase ? "\" is " : "\": ") + why;
}

}  // namespace kalvo

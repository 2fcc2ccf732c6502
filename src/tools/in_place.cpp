#include "tools/in_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include "sac/byte_order.h"
#include "sac/sac_header.h"

namespace kalvo {

std::string whyNotRewritable(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "\"" + path + "\" does not exist";
    if (S_ISLNK(st.st_mode))
        return "\"" + path + "\" is reached through a symbolic link";
    if (!S_ISREG(st.st_mode))
        return "\"" + path + "\" is not a regular file";
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0)
        return "\"" + path + "\" is read-only";
    if (st.st_size < kSacHeaderBytes || TestSacOrNot(path) != kIntel)
        return "\"" + path + "\" is not a little-endian SAC file";
    return {};
}

}  // namespace kalvo

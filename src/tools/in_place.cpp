#include "tools/in_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "sac/byte_order.h"
#include "sac/byte_swap.h"
#include "sac/file_layer.h"

namespace kalvo {

std::string whyNotWritableFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "\"" + path + "\" does not exist";
    if (S_ISLNK(st.st_mode))
        return "\"" + path + "\" is reached through a symbolic link";
    if (!S_ISREG(st.st_mode))
        return "\"" + path + "\" is not a regular file";
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0)
        return "\"" + path + "\" is read-only";
    return {};
}

std::string whyNotSacFile(const std::string& path, std::span<const std::byte, kSacHeaderBytes> h,
                          int64_t size) {
    const std::byte* p = h.data();
    const auto word = [&](int32_t position) { return loadLittle32<int32_t>(p + position - 1); };
    if (!plausibleSacTime(word(SacPosition::nzyear), word(SacPosition::nzjday),
                          word(SacPosition::nzhour), word(SacPosition::nzmin)))
        return "\"" + path + "\" is not a little-endian SAC file";
    const int64_t values = sacValueCount(word(SacPosition::npts), word(SacPosition::iftype));
    if (values < 1 || size < kSacHeaderBytes + 4 * values)
        return "\"" + path + "\" does not hold the samples its header declares";
    return {};
}

std::string whyNotRewritable(const std::string& path) {
    if (std::string why = whyNotWritableFile(path); !why.empty())
        return why;
    try {
        BinaryFile file = BinaryFile::openRead(path);
        std::array<std::byte, kSacHeaderBytes> header;
        if (file.readUpTo(1, header) < header.size())
            return "\"" + path + "\" is not a little-endian SAC file";
        return whyNotSacFile(path, header, file.size());
    } catch (const FileError& e) {
        return e.what();
    }
}

}  // namespace kalvo

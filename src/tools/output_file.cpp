/*
 * Claims a free file name for writeOutputFile in the header or, where the name is taken, carries
 * an older, longer file's remaining bytes into the temporary file after it is written and before
 * it replaces the old one.
 */
#include "tools/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace kalvo {

void keepBytesBehind(const std::string& oldFile, const std::string& temp, int64_t newLength) {
    struct stat st {};
    if (::stat(oldFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= newLength)
        return;
    BinaryFile in = BinaryFile::openRead(oldFile);
    const int64_t size = in.size();
    if (size <= newLength)
        return;
    BinaryFile out = BinaryFile::openReadWrite(temp);
    constexpr int64_t kBlock = int64_t{1} << 20;
    std::vector<std::byte> buffer(static_cast<std::size_t>(std::min(kBlock, size - newLength)));
    for (int64_t done = newLength; done < size; done += kBlock) {
        const auto part =
            std::span(buffer).first(static_cast<std::size_t>(std::min(kBlock, size - done)));
        in.readBytes(done + 1, part);
        out.writeBytes(done + 1, part);
    }
    out.close();
    in.close();
}

bool createNewFile(const std::string& path) {
    int fd;
    do {
        // O_EXCL tests and creates in one step, so two processes cannot both get true for one
        // name.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw FileError("create", path, errno);
    }
    // Not retried on EINTR: on Linux the descriptor is already released, and a second close could
    // hit one that another thread has just opened.
    if (::close(fd) != 0 && errno != EINTR)
        throw FileError("close", path, errno);
    return true;
}

}  // namespace kalvo

#include "sac/file_layer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <random>
#include <system_error>

#include "sac/byte_order.h"
#include "sac/byte_swap.h"

namespace kalvo {

namespace fs = std::filesystem;

namespace {

std::string describeErrno(int errorNumber) {
    return std::generic_category().message(errorNumber);
}

// The kernel moves at most about 2 GiB per read or write call; stay well below.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

int64_t offsetOf(int64_t position, const std::string& path) {
    if (position < 1)
        throw FileError("position " + std::to_string(position), path, "bad position");
    return position - 1;
}

// Opens with O_NONBLOCK so that a FIFO or a device in a data folder cannot block us, then
// insists on a regular file: Kalvo reads and writes nothing else. The flag stays set: it has no
// effect on regular files, and clearing it would cost two system calls per open.
int openRegular(const std::string& path, int flags, const std::string& operation,
                struct stat* status = nullptr) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw FileError(operation, path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        throw FileError(operation, path, e);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode))
            throw FileError(operation, path, EISDIR);
        throw FileError(operation, path, "not a regular file");
    }
    if (status)
        *status = st;
    return fd;
}

void writeAllAt(int fd, int64_t offset, const std::byte* data, std::size_t size,
                const std::string& path) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, std::min(size, kMaxTransfer), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("write at position " + std::to_string(offset + 1), path, errno);
        }
        if (n == 0)
            throw FileError("write at position " + std::to_string(offset + 1), path, EIO);
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
}

void writeAllFd(int fd, const std::string& bytes, const std::string& path) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::min(size, kMaxTransfer));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("write", path, errno);
        }
        if (n == 0)
            throw FileError("write", path, EIO);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void closeFd(int fd, const std::string& path) {
    // A failing close may mean lost data (NFS, full disk); EINTR still closed the descriptor.
    if (::close(fd) != 0 && errno != EINTR)
        throw FileError("close", path, errno);
}

// A link in the way of a replacement: the file it points to is replaced, the link stays.
std::string replacementTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec)
            return resolved.string();
    }
    return path;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

FileError::FileError(const std::string& operation, const std::string& path, int errorNumber)
    : std::runtime_error(operation + " \"" + path + "\": " + describeErrno(errorNumber)),
      m_path(path),
      m_errno(errorNumber) {}

FileError::FileError(const std::string& operation, const std::string& path, const std::string& why)
    : std::runtime_error(operation + " \"" + path + "\": " + why), m_path(path) {}

BinaryFile BinaryFile::openRead(const std::string& path, int64_t* sizeAtOpen) {
    struct stat st {};
    BinaryFile file(openRegular(path, O_RDONLY, "open for reading", &st), path);
    if (sizeAtOpen)
        *sizeAtOpen = static_cast<int64_t>(st.st_size);
    return file;
}

BinaryFile BinaryFile::openReadWrite(const std::string& path) {
    return BinaryFile(openRegular(path, O_RDWR | O_CREAT, "open for reading and writing"), path);
}

BinaryFile BinaryFile::openExistingReadWrite(const std::string& path) {
    return BinaryFile(openRegular(path, O_RDWR, "open for writing"), path);
}

BinaryFile BinaryFile::openForRewrite(const std::string& path, int64_t* sizeAtOpen) {
    const std::string operation = "open to rewrite in place";
    struct stat st {};
    int fd = -1;
    try {
        try {
            // Reading a header to rewrite it is no access of the data worth recording.
            fd = openRegular(path, O_RDWR | O_NOFOLLOW | O_NOATIME, operation, &st);
        } catch (const FileError& e) {
            // Only the owner (or root) may ask for O_NOATIME.
            if (e.errorNumber() != EPERM)
                throw;
            fd = openRegular(path, O_RDWR | O_NOFOLLOW, operation, &st);
        }
    } catch (const FileError& e) {
        if (e.errorNumber() == ELOOP)
            throw FileError(operation, path, "it is reached through a symbolic link");
        throw;
    }
    // Root may write anything; a file without any write bit is still the user's "read-only".
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        ::close(fd);
        throw FileError(operation, path, EACCES);
    }
    if (sizeAtOpen)
        *sizeAtOpen = static_cast<int64_t>(st.st_size);
    return BinaryFile(fd, path);
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)) {
    other.m_fd = -1;
}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

BinaryFile::~BinaryFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

int64_t BinaryFile::size() const {
    struct stat st {};
    if (m_fd < 0)
        throw FileError("size", m_path, EBADF);
    if (::fstat(m_fd, &st) != 0)
        throw FileError("size", m_path, errno);
    return static_cast<int64_t>(st.st_size);
}

void BinaryFile::lockForRewrite(int waitMilliseconds) {
    if (m_fd < 0)
        throw FileError("lock", m_path, EBADF);
    constexpr int kStep = 10;
    for (int waited = 0;; waited += kStep) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(m_fd, F_OFD_SETLK, &lock) == 0)
            return;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            throw FileError("lock", m_path, errno);
        if (waited >= waitMilliseconds)
            throw FileError("lock", m_path, "another program is rewriting it");
        ::usleep(kStep * 1000);
    }
}

std::size_t BinaryFile::readUpTo(int64_t position, std::span<std::byte> out) {
    if (m_fd < 0)
        throw FileError("read", m_path, EBADF);
    int64_t offset = offsetOf(position, m_path);
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n =
            ::pread(m_fd, out.data() + done, std::min(out.size() - done, kMaxTransfer), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("read at position " + std::to_string(offset + 1), m_path, errno);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
        offset += n;
    }
    return done;
}

void BinaryFile::readBytes(int64_t position, std::span<std::byte> out) {
    if (m_fd < 0)
        throw FileError("read", m_path, EBADF);
    int64_t offset = offsetOf(position, m_path);
    std::byte* data = out.data();
    std::size_t left = out.size();
    while (left > 0) {
        const ssize_t n = ::pread(m_fd, data, std::min(left, kMaxTransfer), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("read at position " + std::to_string(offset + 1), m_path, errno);
        }
        if (n == 0) {
            throw FileError("read " + std::to_string(out.size()) + " bytes at position " +
                                std::to_string(position),
                            m_path, "the file ends at byte " + std::to_string(offset));
        }
        data += n;
        left -= static_cast<std::size_t>(n);
        offset += n;
    }
}

void BinaryFile::writeBytes(int64_t position, std::span<const std::byte> bytes) {
    if (m_fd < 0)
        throw FileError("write", m_path, EBADF);
    writeAllAt(m_fd, offsetOf(position, m_path), bytes.data(), bytes.size(), m_path);
}

int32_t BinaryFile::readInt32(int64_t position) {
    std::array<std::byte, 4> raw;
    readBytes(position, raw);
    return loadLittle32<int32_t>(raw.data());
}

float BinaryFile::readReal(int64_t position) {
    std::array<std::byte, 4> raw;
    readBytes(position, raw);
    return loadLittle32<float>(raw.data());
}

void BinaryFile::writeInt32(int64_t position, int32_t value) {
    std::array<std::byte, 4> raw;
    storeLittle32(raw.data(), value);
    writeBytes(position, raw);
}

void BinaryFile::writeReal(int64_t position, float value) {
    std::array<std::byte, 4> raw;
    storeLittle32(raw.data(), value);
    writeBytes(position, raw);
}

std::string BinaryFile::readText(int64_t position, int32_t n) {
    if (n < 0)
        throw FileError("read text", m_path, "negative length");
    std::string text(static_cast<std::size_t>(n), ' ');
    readBytes(position, std::as_writable_bytes(std::span<char>(text.data(), text.size())));
    return text;
}

void BinaryFile::writeText(int64_t position, std::string_view text, int32_t n) {
    if (n < 0)
        throw FileError("write text", m_path, "negative length");
    std::string padded(static_cast<std::size_t>(n), ' ');
    std::copy_n(text.begin(), std::min(text.size(), padded.size()), padded.begin());
    writeBytes(position, std::as_bytes(std::span<const char>(padded.data(), padded.size())));
}

SacHeader BinaryFile::readHeader(int64_t position) {
    std::array<std::byte, kSacHeaderBytes> raw;
    readBytes(position, raw);
    return decodeSacHeader(raw);
}

void BinaryFile::writeHeader(const SacHeader& header, int64_t position) {
    std::array<std::byte, kSacHeaderBytes> raw;
    encodeSacHeader(header, raw);
    writeBytes(position, raw);
}

void BinaryFile::readSamples(int64_t position, std::span<float> out) {
    readBytes(position, std::as_writable_bytes(out));
    if constexpr (std::endian::native == std::endian::big)
        reverseWords(std::as_writable_bytes(out));
}

void BinaryFile::writeSamples(int64_t position, std::span<const float> samples) {
    if constexpr (std::endian::native == std::endian::little) {
        writeBytes(position, std::as_bytes(samples));
    } else {
        // Swap a copy in large blocks; the caller's samples stay as they are.
        constexpr std::size_t kBlock = std::size_t{1} << 20;
        std::vector<std::byte> buffer;
        for (std::size_t done = 0; done < samples.size(); done += kBlock) {
            const auto part = samples.subspan(done, std::min(kBlock, samples.size() - done));
            const auto bytes = std::as_bytes(part);
            buffer.assign(bytes.begin(), bytes.end());
            reverseWords(buffer);
            writeBytes(position + static_cast<int64_t>(done) * 4, buffer);
        }
    }
}

void BinaryFile::sync() {
    if (m_fd < 0)
        throw FileError("flush", m_path, EBADF);
    if (::fsync(m_fd) != 0)
        throw FileError("flush", m_path, errno);
}

void BinaryFile::close() {
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    m_fd = -1;
    closeFd(fd, m_path);
}

namespace {

// Opens a text file with `flags`, writes `bytes` in one go and closes it; the descriptor is
// closed on the failure path too. Only a regular file is written: a named pipe or a device in
// its place (the error log can be anything the user points it at) is refused at once instead
// of blocking on a pipe without a reader or feeding one that has.
void writeTextFile(const std::string& path, int flags, const char* operation,
                   const std::string& bytes) {
    const int fd =
        ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0)
        throw FileError(operation, path, errno);
    try {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            throw FileError(operation, path, errno);
        if (!S_ISREG(st.st_mode))
            throw FileError(operation, path, "not a regular file");
        writeAllFd(fd, bytes, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    closeFd(fd, path);
}

}  // namespace

void appendTextLine(const std::string& path, std::string_view line) {
    std::string bytes(line);
    bytes += "\r\n";
    writeTextFile(path, O_APPEND, "open for appending", bytes);
}

void writeTextLines(const std::string& path, std::span<const std::string> lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    writeTextFile(path, O_TRUNC, "open for writing", bytes);
}

void deleteFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0)
        throw FileError("delete", path, errno);
}

void copyFile(const std::string& source, const std::string& target) {
    BinaryFile in = BinaryFile::openRead(source);
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw FileError("open for writing", target, errno);
    try {
        constexpr int64_t kBlock = int64_t{1} << 24;
        const int64_t size = in.size();
        std::vector<std::byte> buffer(static_cast<std::size_t>(std::min(size, kBlock)));
        for (int64_t done = 0; done < size; done += kBlock) {
            const auto part =
                std::span(buffer).first(static_cast<std::size_t>(std::min(kBlock, size - done)));
            in.readBytes(done + 1, part);
            writeAllAt(fd, done, part.data(), part.size(), target);
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    closeFd(fd, target);
}

void createFolder(const std::string& path) {
    (void)::mkdir(path.c_str(), 0777);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

fs::path programFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return exe.parent_path();
}

namespace {

std::string shortest(float value) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

bool refuse(std::string* why, std::string text) {
    if (why)
        *why = std::move(text);
    return false;
}

}  // namespace

bool mayRewriteInPlace(const std::string& path, std::string* why) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return refuse(why, describeErrno(errno));
    if (S_ISLNK(st.st_mode))
        return refuse(why, "reached through a symbolic link");
    if (!S_ISREG(st.st_mode))
        return refuse(why, "not a regular file");
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return refuse(why, "read-only (no write permission for anyone)");
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return refuse(why, "not writable by this user (" + describeErrno(errno) + ")");

    std::array<std::byte, kSacHeaderBytes> raw;
    int64_t size = 0;
    try {
        BinaryFile file = BinaryFile::openRead(path);
        size = file.size();
        if (file.readUpTo(1, raw) < raw.size())
            return refuse(why, "not a SAC file: shorter than a SAC header");
    } catch (const FileError& e) {
        return refuse(why, e.what());
    }
    const SacHeader header = decodeStoredHeader(raw, storedBigEndian(raw));
    if (!plausibleDelta(header.delta))
        return refuse(why, "not a SAC file the reader accepts: delta " + shortest(header.delta) +
                               " is not a sampling interval");
    const int64_t count = sacValueCount(header.npts, header.iftype);
    if (count < 1 || count > INT32_MAX)
        return refuse(why, "not a SAC file the reader accepts: it declares " +
                               std::to_string(count) + " values");
    if (size < kSacHeaderBytes + 4 * count)
        return refuse(why, "not a SAC file the reader accepts: it declares " +
                               std::to_string(count) + " values, but holds only " +
                               std::to_string(size) + " bytes");
    return true;
}

namespace {

constexpr std::string_view kTempPrefix = ".kalvo-";
constexpr std::size_t kTempRandomChars = 6;
constexpr std::string_view kTempChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// ".kalvo-" + six letters or digits, as mkostemp fills them in.
std::string randomTempName() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name(kTempPrefix);
    for (std::size_t i = 0; i < kTempRandomChars; ++i)
        name += kTempChars[random() % kTempChars.size()];
    return name;
}

bool isTempChar(char c) {
    return kTempChars.find(c) != std::string_view::npos;
}

// Our temporary names: ".kalvo-XXXXXX", and ".NAME.kalvo-XXXXXX" of earlier versions.
bool isOurTempName(std::string_view name) {
    const std::size_t tail = kTempPrefix.size() - 1 + kTempRandomChars;  // "kalvo-XXXXXX"
    if (name.size() < tail + 1 || name.front() != '.')
        return false;
    const std::string_view end = name.substr(name.size() - tail);
    if (end.substr(0, kTempPrefix.size() - 1) != kTempPrefix.substr(1) ||
        name[name.size() - tail - 1] != '.')
        return false;
    const std::string_view random = end.substr(kTempPrefix.size() - 1);
    return std::all_of(random.begin(), random.end(), isTempChar);
}

// An open file description lock on the whole file: held until every descriptor of this open
// is closed, by the process's end too, however it ends. A replacement holds a write lock on its
// temporary file; the clean-up takes a leftover only when it gets a read lock on it.
bool lockWholeFile(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

std::string folderOf(const fs::path& target) {
    const fs::path folder = target.parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// A named temporary file in `folder`, created exclusively and locked. A clean-up running in
// the same moment may take a file in the instant before it is locked: then another name.
detail::SiblingTemp makeNamedTemp(const std::string& folder, const std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = (fs::path(folder) / (std::string(kTempPrefix) + "XXXXXX")).string();
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            throw FileError("create a temporary file beside", path, errno);
        struct stat mine {};
        struct stat named {};
        if (lockWholeFile(fd, F_WRLCK) && ::fstat(fd, &mine) == 0 &&
            ::lstat(name.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
            mine.st_dev == named.st_dev) {
            detail::SiblingTemp temp;
            temp.fd = fd;
            temp.path = name;
            temp.folder = folder;
            return temp;
        }
        ::close(fd);
    }
    throw FileError("create a temporary file beside", path, EEXIST);
}

}  // namespace

void removeLeftoverTempFiles(const std::string& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!isOurTempName(name))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        const int fd =
            ::openat(dirFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        // Removed only while we hold the lock, and only the very file we locked.
        if (lockWholeFile(fd, F_RDLCK) && ::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino &&
            opened.st_dev == st.st_dev)
            (void)::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
}

namespace detail {

SiblingTemp makeSiblingTempFile(const std::string& path, TempKind kind) {
    const std::string folder = folderOf(fs::path(replacementTarget(path)));
    if (kind == TempKind::Unnamed) {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
            if (::access(byDescriptor.c_str(), F_OK) == 0) {
                (void)lockWholeFile(fd, F_WRLCK);
                SiblingTemp temp;
                temp.fd = fd;
                temp.path = byDescriptor;
                temp.folder = folder;
                temp.unnamed = true;
                return temp;
            }
            ::close(fd);
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            throw FileError("create a temporary file beside", path, errno);
        }
    }
    return makeNamedTemp(folder, path);
}

void commitSiblingTempFile(SiblingTemp& temp, const std::string& path) {
    const std::string target = replacementTarget(path);
    struct stat st {};
    const bool hadOriginal = ::stat(target.c_str(), &st) == 0;
    const mode_t mode = hadOriginal ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    // Keep the owner where we may (root, or a group we belong to); otherwise the file becomes
    // ours, as any rewritten file would.
    if (hadOriginal)
        (void)::fchown(temp.fd, st.st_uid, st.st_gid);
    if (::fsync(temp.fd) != 0)
        throw FileError("flush", temp.path, errno);
    if (::fchmod(temp.fd, mode) != 0)
        throw FileError("set the permissions of", temp.path, errno);
    if (temp.unnamed) {
        // A short name only for the rename, whatever the length of the original's name.
        for (int attempt = 0;; ++attempt) {
            const std::string name = (fs::path(temp.folder) / randomTempName()).string();
            if (::linkat(AT_FDCWD, temp.path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                temp.path = name;
                temp.unnamed = false;
                break;
            }
            if (errno != EEXIST || attempt >= 100)
                throw FileError("give a name to the new content of", path, errno);
        }
    }
    if (::rename(temp.path.c_str(), target.c_str()) != 0)
        throw FileError("replace", path, errno);
    temp.path.clear();
    ::close(temp.fd);
    temp.fd = -1;
    // Make the rename itself durable; a failure here no longer matters to the content.
    const int dirFd = ::open(temp.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
}

void discardSiblingTempFile(SiblingTemp& temp) noexcept {
    if (!temp.unnamed && !temp.path.empty())
        (void)::unlink(temp.path.c_str());
    temp.path.clear();
    if (temp.fd >= 0)
        ::close(temp.fd);
    temp.fd = -1;
}

}  // namespace detail

}  // namespace kalvo

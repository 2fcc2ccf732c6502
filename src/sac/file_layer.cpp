/*
 * Reads and writes files by byte position through raw descriptors, and puts new content in place
 * of a file in one step. BinaryFile counts positions from 1, loops over short transfers and turns
 * failures into FileError. A replacement has a fixed order: a locked temporary file is made in the
 * target's folder, filled, given its permissions and flushed, then linked or exchanged into the
 * target's name. The temporary file is discarded after success and failure alike. Device and inode
 * numbers tell whether a name still leads to the file that was checked before.
 */
#include "sac/file_layer.h"

#include <atomic>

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

// Positions count from 1 as in the SAC layout, while the system calls count from 0: position 1
// becomes offset 0, position 633 becomes offset 632. Zero and negative positions throw before any
// transfer.
int64_t offsetOf(int64_t position, const std::string& path) {
    if (position < 1)
        throw FileError("position " + std::to_string(position), path, "bad position");
    return position - 1;
}

// An open file description lock on the whole file: held until every descriptor of this open
// is closed, by the process's end too, however it ends. A replacement holds a write lock on its
// temporary file; the clean-up takes a leftover only when it gets a read lock on it.
bool lockWholeFile(int fd, short type) {
    // The braces zero the whole struct, and the kernel requires that: a lock of this kind is
    // refused when l_pid is not 0.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    // Length 0 means up to the end of the file, however far it grows later, so the lock also
    // covers bytes written after it was taken.
    lock.l_len = 0;
    // F_OFD_SETLK does not wait: when another open holds a conflicting lock the result is false at
    // once.
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Opens with O_NONBLOCK so that a FIFO or a device in a data folder cannot block us, then
// insists on a regular file: Kalvo reads and writes nothing else. The flag stays set: it has no
// effect on regular files, and clearing it would cost two system calls per open.
int openRegular(const std::string& path, int flags, const std::string& operation,
                struct stat* status = nullptr) {
    int fd;
    do {
        // The mode 0666 matters only when `flags` hold O_CREAT, and the process's umask still
        // reduces it.
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw FileError(operation, path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // The number is saved first because close may overwrite errno.
        const int e = errno;
        ::close(fd);
        throw FileError(operation, path, e);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        // Opening a folder for reading succeeds, so it is caught here and given the same error
        // number that opening it for writing would give.
        if (S_ISDIR(st.st_mode))
            throw FileError(operation, path, EISDIR);
        throw FileError(operation, path, "not a regular file");
    }
    if (status)
        *status = st;
    return fd;
}

// Writes the whole range or throws. pwrite may take fewer bytes than asked, so data, size and
// offset advance by what it took and the loop goes on; an empty range makes no call.
void writeAllAt(int fd, int64_t offset, const std::byte* data, std::size_t size,
                const std::string& path) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, std::min(size, kMaxTransfer), offset);
        if (n < 0) {
            // A signal came before anything was written, so the same part is tried again.
            if (errno == EINTR)
                continue;
            throw FileError("write at position " + std::to_string(offset + 1), path, errno);
        }
        // A write that takes nothing without an error would repeat forever, so it counts as an
        // input/output error.
        if (n == 0)
            throw FileError("write at position " + std::to_string(offset + 1), path, EIO);
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
}

// Uses write instead of pwrite, so the descriptor's own position, or O_APPEND, decides where the
// bytes go.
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

mode_t currentUmask() {
    // The mask can be read only by setting it, so it becomes 0 for a moment and is put back by the
    // next call.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

// Keeps the error number beside the text, because callers such as openForRewrite choose their next
// step by it.
FileError::FileError(const std::string& operation, const std::string& path, int errorNumber)
    : std::runtime_error(operation + " \"" + path + "\": " + describeErrno(errorNumber)),
      m_path(path),
      m_errno(errorNumber) {}

// For refusals that have no system error number: the reason is given in words and m_errno is not
// set here.
FileError::FileError(const std::string& operation, const std::string& path, const std::string& why)
    : std::runtime_error(operation + " \"" + path + "\": " + why), m_path(path) {}

// The size comes from the fstat that openRegular makes anyway, so a caller who wants it saves a
// second call.
BinaryFile BinaryFile::openRead(const std::string& path, int64_t* sizeAtOpen) {
    struct stat st {};
    BinaryFile file(openRegular(path, O_RDONLY, "open for reading", &st), path);
    if (sizeAtOpen)
        *sizeAtOpen = static_cast<int64_t>(st.st_size);
    return file;
}

// Creates a missing file but does not truncate an existing one: its old bytes stay until they are
// overwritten.
BinaryFile BinaryFile::openReadWrite(const std::string& path) {
    return BinaryFile(openRegular(path, O_RDWR | O_CREAT, "open for reading and writing"), path);
}

// Without O_CREAT a missing file is an error, so a mistyped path does not leave a new empty file
// behind.
BinaryFile BinaryFile::openExistingReadWrite(const std::string& path) {
    return BinaryFile(openRegular(path, O_RDWR, "open for writing"), path);
}

// Opens the file, checks its permission bits, locks it and then checks that the name still leads
// to it. The order matters: only after the lock is held can another rewriter that uses the same
// lock no longer replace the file. At most four tries are made, attempts 0 to 3.
BinaryFile BinaryFile::openForRewrite(const std::string& path, int64_t* sizeAtOpen,
                                      int lockWaitMilliseconds) {
    const std::string operation = "open to rewrite in place";
    // A writer before us may replace the file while we wait for its lock: then the name holds
    // a new file, which is opened again (a few times at most).
    for (int attempt = 0;; ++attempt) {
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
            // With O_NOFOLLOW, ELOOP is the answer for a link as the last part of the path.
            // Replacing such a name would put a file where the link was and leave the link's
            // target as it is.
            if (e.errorNumber() == ELOOP)
                throw FileError(operation, path, "it is reached through a symbolic link");
            throw;
        }
        // Root may write anything; a file without any write bit is still the user's
        // "read-only".
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            ::close(fd);
            throw FileError(operation, path, EACCES);
        }
        // From here the object owns the descriptor, so a throw below closes it; before this line
        // it had to be closed by hand.
        BinaryFile file(fd, path);
        // One writer at a time for the whole read-modify-write.
        file.lockForRewrite(lockWaitMilliseconds);
        // `st` describes the opened file and `named` what the name holds now. Equal inode and
        // device mean that the locked file is still the one a reader would find.
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0 && named.st_ino == st.st_ino &&
            named.st_dev == st.st_dev) {
            // The size is asked again under the lock, since the writer that held it before may
            // have changed the length.
            if (sizeAtOpen)
                *sizeAtOpen = file.size();
            return file;
        }
        // When another try follows, `file` goes out of scope first, which closes the outdated file
        // and gives up its lock.
        if (attempt >= 3)
            throw FileError(operation, path, "it was replaced by another file while it was opened");
    }
}

// The source is left with -1, which marks a closed file, so its destructor does not close the
// descriptor that moved here.
BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)) {
    other.m_fd = -1;
}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
    // Without this test a self-assignment would close the descriptor and then lose it.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

// A failing close goes unnoticed here, as a destructor must not throw; a writer that needs to know
// calls close() itself first.
BinaryFile::~BinaryFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// Asks the kernel at each call and keeps no copy, so the answer follows writes through this or
// another descriptor.
int64_t BinaryFile::size() const {
    struct stat st {};
    if (m_fd < 0)
        throw FileError("size", m_path, EBADF);
    if (::fstat(m_fd, &st) != 0)
        throw FileError("size", m_path, errno);
    return static_cast<int64_t>(st.st_size);
}

// Tries for the lock every 10 ms until the wait is used up. With a wait of 25 it tries at about 0,
// 10, 20 and 30 ms and then throws; with 0 it tries once. The lock goes when the last descriptor
// of this open is closed.
void BinaryFile::lockForRewrite(int waitMilliseconds) {
    if (m_fd < 0)
        throw FileError("lock", m_path, EBADF);
    constexpr int kStep = 10;
    for (int waited = 0;; waited += kStep) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // The lock belongs to this open of the file and not to the process, so two opens within
        // one program exclude each other too. Start and length are 0, which means the whole file.
        if (::fcntl(m_fd, F_OFD_SETLK, &lock) == 0)
            return;
        // EAGAIN and EACCES both mean that someone else holds the lock. An interrupted call counts
        // as one more waiting step, and other errors end the wait at once.
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            throw FileError("lock", m_path, errno);
        if (waited >= waitMilliseconds)
            throw FileError("lock", m_path, "another program is rewriting it");
        ::usleep(kStep * 1000);
    }
}

// The end of the file is no failure here: the count of bytes read is returned and the rest of
// `out` is left untouched. Callers that test whether a file is long enough compare that count with
// the size they asked for.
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
        // pread gives 0 at or behind the end of the file, so no further bytes can come.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
        offset += n;
    }
    return done;
}

// Fills `out` completely or throws, unlike readUpTo. After a throw the front part of `out` may
// already hold new bytes.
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
        // At this point `offset` has advanced over the bytes that were read: 632 bytes asked at
        // position 1 of a 100-byte file give "the file ends at byte 100".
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

// Writing behind the end makes the file longer, and a gap in between reads as zero bytes. The
// position is checked even when there is nothing to write.
void BinaryFile::writeBytes(int64_t position, std::span<const std::byte> bytes) {
    if (m_fd < 0)
        throw FileError("write", m_path, EBADF);
    writeAllAt(m_fd, offsetOf(position, m_path), bytes.data(), bytes.size(), m_path);
}

// Takes the four bytes as little-endian on any host. For a big-endian file the caller has to
// reverse the word itself.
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

// Stores the value little-endian on any host, the counterpart of readInt32.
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

// Gives exactly n characters, trailing blanks included. With n = 0 the result is empty and nothing
// is read.
std::string BinaryFile::readText(int64_t position, int32_t n) {
    if (n < 0)
        throw FileError("read text", m_path, "negative length");
    std::string text(static_cast<std::size_t>(n), ' ');
    readBytes(position, std::as_writable_bytes(std::span<char>(text.data(), text.size())));
    return text;
}

// Fills a field of fixed width: with n = 8, "ABC" is written with five blanks behind it, and a
// text of ten characters loses its last two. Old content of the field is therefore fully
// overwritten.
void BinaryFile::writeText(int64_t position, std::string_view text, int32_t n) {
    if (n < 0)
        throw FileError("write text", m_path, "negative length");
    std::string padded(static_cast<std::size_t>(n), ' ');
    std::copy_n(text.begin(), std::min(text.size(), padded.size()), padded.begin());
    writeBytes(position, std::as_bytes(std::span<const char>(padded.data(), padded.size())));
}

// Decodes the bytes as little-endian without testing their order; whyNotAcceptedSac shows the way
// for a header of either order.
SacHeader BinaryFile::readHeader(int64_t position) {
    std::array<std::byte, kSacHeaderBytes> raw;
    readBytes(position, raw);
    return decodeSacHeader(raw);
}

// Reads straight into the caller's memory and, on a big-endian host, reverses the words there, so
// no second buffer is needed.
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
        // kBlock counts samples, not bytes, so this buffer holds at most 4 MiB; its memory is used
        // again for each block.
        std::vector<std::byte> buffer;
        for (std::size_t done = 0; done < samples.size(); done += kBlock) {
            const auto part = samples.subspan(done, std::min(kBlock, samples.size() - done));
            const auto bytes = std::as_bytes(part);
            buffer.assign(bytes.begin(), bytes.end());
            reverseWords(buffer);
            // `done` counts samples of 4 bytes: the second block starts at sample 1048576 and goes
            // to position + 4194304.
            writeBytes(position + static_cast<int64_t>(done) * 4, buffer);
        }
    }
}

// Returns after the kernel reports the content as written to the device; close alone does not wait
// for that.
void BinaryFile::sync() {
    if (m_fd < 0)
        throw FileError("flush", m_path, EBADF);
    if (::fsync(m_fd) != 0)
        throw FileError("flush", m_path, errno);
}

// Closes and reports a failure, which the destructor cannot do. A second call does nothing.
void BinaryFile::close() {
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    // Marked as closed before the call that may throw; otherwise the destructor would close the
    // same number again, which may by then belong to another file.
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
    // The plain descriptor has no owner object, so the handler below closes it for each failure in
    // this block.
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
    // Stands outside the try block because closeFd has given up the descriptor even when it
    // throws; the handler would close it a second time.
    closeFd(fd, path);
}

}  // namespace

void appendTextLine(const std::string& path, std::string_view line) {
    std::string bytes(line);
    // The line end joins the text before writing, so that line and end normally go out in one
    // appending write and lines of several programs do not mix.
    bytes += "\r\n";
    writeTextFile(path, O_APPEND, "open for appending", bytes);
}

namespace {

// Each line gets CR LF, the last one too. An empty list gives no bytes, and writeTextLines to a
// path then leaves an empty file.
std::string joinedLines(std::span<const std::string> lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace

// Empties the file first and fills it where it stands, so a reader may see it half written. The
// overload for a BinaryFile can serve as the filler of writeOutputFile, where the name changes
// over only when the content is complete.
void writeTextLines(const std::string& path, std::span<const std::string> lines) {
    writeTextFile(path, O_TRUNC, "open for writing", joinedLines(lines));
}

// Writes from the first byte and does not shorten the file, so `out` should be new or empty; a
// longer old content would show behind the lines.
void writeTextLines(BinaryFile& out, std::span<const std::string> lines) {
    const std::string bytes = joinedLines(lines);
    out.writeBytes(1, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

// Removes the name itself: for a symbolic link the link goes and its target stays.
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
        // The length is fixed here. Bytes added to the source later are not copied, and a source
        // that shrinks meanwhile makes readBytes throw.
        const int64_t size = in.size();
        // The buffer is no larger than the file: 16 MiB at most, so a 40 MiB file is copied in
        // parts of 16, 16 and 8 MiB.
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

// The result is dropped, so the caller cannot tell a new folder from an existing one or from a
// failure. OutputFolder::create is the variant that throws.
void createFolder(const std::string& path) {
    (void)::mkdir(path.c_str(), 0777);
}

// rmdir refuses a folder that still has entries, so content is not lost; that refusal is ignored
// like other failures.
void removeEmptyFolder(const std::string& path) {
    (void)::rmdir(path.c_str());
}

bool entryExists(const std::string& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a link whose target is gone counts as existing. Any
    // failure, also a folder that may not be searched, gives false.
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

// The link in /proc leads to the running executable, whatever the current folder is. An empty path
// means that it could not be read.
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

// Gives false in each case, so that a caller can store its reason and return in one statement;
// `why` may be null.
bool refuse(std::string* why, std::string text) {
    if (why)
        *why = std::move(text);
    return false;
}

}  // namespace

namespace {

// Why 632 header bytes and a file size are not a SAC file the reader accepts, or empty.
std::string whyNotAcceptedSac(std::span<const std::byte, kSacHeaderBytes> raw, int64_t size) {
    // The byte order is settled first, since delta and the counts read in the wrong order would be
    // meaningless numbers.
    const SacHeader header = decodeStoredHeader(raw, storedBigEndian(raw));
    if (!plausibleDelta(header.delta))
        return "not a SAC file the reader accepts: delta " + shortest(header.delta) +
               " is not a sampling interval";
    const int64_t count = sacValueCount(header.npts, header.iftype);
    // The count is held in 64 bits, so a total above the 32-bit range is seen here as a large
    // number and refused.
    if (count < 1 || count > INT32_MAX)
        return "not a SAC file the reader accepts: it declares " + std::to_string(count) +
               " values";
    // Only a file that is too short is refused. Extra bytes behind the samples pass, while
    // convertInPlace demands the exact size.
    if (size < sacFileSize(count))
        return "not a SAC file the reader accepts: it declares " + std::to_string(count) +
               " values, but holds only " + std::to_string(size) + " bytes";
    return {};
}

}  // namespace

namespace {
// A counter and not a flag, so that guards may overlap: with two alive, the end of one leaves
// rewriting refused until the other ends too. It is atomic because the guards may live on
// different threads.
std::atomic<int> rewritesRefused{0};
}  // namespace

// Refusal lasts as long as the object lives, and leaving its scope by an exception ends it as
// well.
InPlaceRewritesRefused::InPlaceRewritesRefused() {
    ++rewritesRefused;
}

InPlaceRewritesRefused::~InPlaceRewritesRefused() {
    --rewritesRefused;
}

bool InPlaceRewritesRefused::active() {
    return rewritesRefused.load() > 0;
}

// Runs the cheap tests on the name before it opens the file, and stops at the first reason against
// a rewrite. The answer holds for this moment only, so openForRewrite tests links, permissions and
// identity again when the rewrite begins.
bool mayRewriteInPlace(const std::string& path, std::string* why) {
    if (InPlaceRewritesRefused::active())
        return refuse(why, "files are not changed while browsing");
    struct stat st {};
    // lstat and not stat, as stat would follow a link and the next test could not see it.
    if (::lstat(path.c_str(), &st) != 0)
        return refuse(why, describeErrno(errno));
    if (S_ISLNK(st.st_mode))
        return refuse(why, "reached through a symbolic link");
    if (!S_ISREG(st.st_mode))
        return refuse(why, "not a regular file");
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return refuse(why, "read-only (no write permission for anyone)");
    // AT_EACCESS asks with the effective user, the one that a later open is judged by; plain
    // access would ask with the real user.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return refuse(why, "not writable by this user (" + describeErrno(errno) + ")");

    std::array<std::byte, kSacHeaderBytes> raw;
    int64_t size = 0;
    try {
        BinaryFile file = BinaryFile::openRead(path);
        size = file.size();
        // A short read is an ordinary answer here, so readUpTo is used and no exception is needed
        // for files below 632 bytes.
        if (file.readUpTo(1, raw) < raw.size())
            return refuse(why, "not a SAC file: shorter than a SAC header");
    } catch (const FileError& e) {
        return refuse(why, e.what());
    }
    if (std::string reason = whyNotAcceptedSac(raw, size); !reason.empty())
        return refuse(why, std::move(reason));
    return true;
}

namespace {

// The leading dot hides the file from plain listings, and the prefix is how
// removeLeftoverTempFiles knows its own; changing it would leave older leftovers lying.
constexpr std::string_view kTempPrefix = ".kalvo-";
constexpr std::size_t kTempRandomChars = 6;
constexpr std::string_view kTempChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// ".kalvo-" + six letters or digits.
std::string randomTempName() {
    // Each thread has its own generator and needs no lock. The random seed makes it unlikely that
    // two programs draw the same names; where they do, exclusive creation notices it.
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
    // 7 - 1 + 6 = 12 characters, the part that both name forms share behind a dot.
    const std::size_t tail = kTempPrefix.size() - 1 + kTempRandomChars;  // "kalvo-XXXXXX"
    if (name.size() < tail + 1 || name.front() != '.')
        return false;
    // For ".day.sac.kalvo-Ab3dE9" this is "kalvo-Ab3dE9" with a dot before it. In the short form
    // that dot is the first character of the name, so one test serves both.
    const std::string_view end = name.substr(name.size() - tail);
    if (end.substr(0, kTempPrefix.size() - 1) != kTempPrefix.substr(1) ||
        name[name.size() - tail - 1] != '.')
        return false;
    const std::string_view random = end.substr(kTempPrefix.size() - 1);
    // Demanding letters and digits keeps a name such as ".kalvo-my_log" out of the clean-up.
    return std::all_of(random.begin(), random.end(), isTempChar);
}

std::string folderOf(const fs::path& target) {
    // A bare name has no parent path and lies in the current folder, hence "."; "/x.sac" gives
    // "/".
    const fs::path folder = target.parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

std::string baseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // "a/b.sac" gives "b.sac". A path that ends in a slash gives an empty name, which
    // OutputFolder::writeFile refuses.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name) {
    // Keeps the root folder from giving "//name".
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    // Inode numbers are unique only within one file system, so the device has to match too.
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// Opens a folder to work in by descriptor. With `followLast` false a symbolic link as its last
// component is refused.
int openFolderFd(const std::string& folder, bool followLast, const std::string& forPath) {
    // The calls that follow name files relative to this descriptor, so they reach the same folder
    // even if its path is renamed or replaced meanwhile.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLast ? 0 : O_NOFOLLOW);
    const int fd = ::open(folder.c_str(), flags);
    if (fd >= 0)
        return fd;
    // Saved because the lstat below may overwrite it. That call is made since the error number
    // alone need not tell a link from another entry that is no folder.
    const int e = errno;
    struct stat st {};
    if (!followLast && ::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        throw FileError("write into", forPath, "the folder is a symbolic link");
    if (e == ENOTDIR)
        throw FileError("write into", forPath, "it is not a folder");
    throw FileError("open the folder", forPath, e);
}

// A named temporary file in the folder, created exclusively and locked. A clean-up running in
// the same moment may take a file in the instant before it is locked: then another name.
detail::SiblingTemp makeNamedTemp(int folderFd, const std::string& folder,
                                  const std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = randomTempName();
        // O_EXCL makes the call fail when the name exists, a link included, so no other file is
        // opened by mistake. Mode 0600 keeps the unfinished content private until fillTemp sets
        // the final permissions.
        const int fd = ::openat(folderFd, name.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw FileError("create a temporary file beside", path, errno);
        }
        struct stat mine {};
        struct stat named {};
        // fstat tells which file is held and fstatat which one the name holds. If they differ or
        // the name is gone, a clean-up was faster, and the loop goes on with another name.
        if (lockWholeFile(fd, F_WRLCK) && ::fstat(fd, &mine) == 0 &&
            ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(mine, named)) {
            detail::SiblingTemp temp;
            temp.fd = fd;
            temp.folderFd = folderFd;
            temp.name = name;
            temp.path = joined(folder, name);
            temp.folder = folder;
            return temp;
        }
        ::close(fd);
    }
    throw FileError("create a temporary file beside", path, EEXIST);
}

// A new file in the folder held by `folderFd` (which the temporary file then owns).
detail::SiblingTemp makeTempIn(int folderFd, const std::string& folder, const std::string& path,
                               detail::TempKind kind) {
    // The folder descriptor belongs to this function from the start: it goes into the result, or
    // the handler closes it. Callers can therefore pass a freshly opened one without guarding it.
    try {
        if (kind == detail::TempKind::Unnamed) {
            // A file without a name disappears with its last descriptor, so even a killed program
            // leaves nothing to clean up.
            const int fd = ::openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (fd >= 0) {
                const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
                // The file can get a name later only through its entry in /proc. Where that is not
                // reachable, the unnamed file is dropped and a named one is made.
                if (::access(byDescriptor.c_str(), F_OK) == 0) {
                    (void)lockWholeFile(fd, F_WRLCK);
                    detail::SiblingTemp temp;
                    temp.fd = fd;
                    temp.folderFd = folderFd;
                    temp.path = byDescriptor;
                    temp.folder = folder;
                    temp.unnamed = true;
                    return temp;
                }
                ::close(fd);
            } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                // The three numbers excluded above mean that the kernel or the file system has no
                // unnamed files, and a named one is tried. Others, such as a full disk or a
                // missing permission, would hit that one as well.
                throw FileError("create a temporary file beside", path, errno);
            }
        }
        return makeNamedTemp(folderFd, folder, path);
    } catch (...) {
        ::close(folderFd);
        throw;
    }
}

// Gives an unnamed temporary file a short hidden name in its folder.
void nameTemp(detail::SiblingTemp& temp, const std::string& path) {
    // An exchange needs a name on both sides, so an unnamed file gets one shortly before it; a
    // file that was named from the start is ready.
    if (!temp.unnamed)
        return;
    for (int attempt = 0;; ++attempt) {
        const std::string name = randomTempName();
        // The path is a link in /proc to the open file, and AT_SYMLINK_FOLLOW makes linkat link
        // that file instead of the link.
        if (::linkat(AT_FDCWD, temp.path.c_str(), temp.folderFd, name.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            temp.name = name;
            temp.path = joined(temp.folder, name);
            // From now on discardSiblingTempFile has a name to remove if the replacement fails.
            temp.unnamed = false;
            return;
        }
        // A name that is taken leads to another draw, at most 101 tries in all; any other error
        // ends it at once.
        if (errno != EEXIST || attempt >= 100)
            throw FileError("give a name to the new content of", path, errno);
    }
}

// Fills the temporary file through a descriptor of its own that reports failures under the
// final name, and flushes it with the given permissions.
void fillTemp(detail::SiblingTemp& temp, const std::string& path, const FileFiller& write,
              mode_t mode) {
    // The duplicate shares the open file with temp.fd, so closing it after writing does not give
    // up the lock on the temporary file.
    const int fd = ::fcntl(temp.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throw FileError("write", path, errno);
    BinaryFile fresh = BinaryFile::adopt(fd, path);
    write(fresh);
    // Closed by hand so that a failing close throws and stops the replacement; the destructor
    // would hide it.
    fresh.close();
    // fchmod ignores the umask, so the caller passes the final bits. It comes after the writing
    // and any change of owner, since both can clear the set-user and set-group bits.
    if (::fchmod(temp.fd, mode) != 0)
        throw FileError("set the permissions of", path, errno);
    // Must come before the file gets the target's name: otherwise a crash could leave that name
    // with empty or partial content. The permissions set above are flushed with it.
    if (::fsync(temp.fd) != 0)
        throw FileError("flush", path, errno);
}

void syncFolder(int folderFd) {
    // Makes the rename itself durable; a failure here no longer matters to the content.
    (void)::fsync(folderFd);
}

// The name in the folder given to `temp` in exchange for what it held, provided that is the
// file `expected`. Otherwise the exchange is undone and the commit fails: the name keeps what
// it holds. Where the file system cannot exchange, the name is checked and then replaced.
void exchangeOver(detail::SiblingTemp& temp, const std::string& name, const struct stat& expected,
                  const std::string& path) {
    const char* changed = "it was replaced by another file while the new content was written";
    // Both names change in one step, so the target's name is not missing at any time. What it held
    // is examined afterwards, which also catches a file that arrived just before the exchange.
    if (::renameat2(temp.folderFd, temp.name.c_str(), temp.folderFd, name.c_str(),
                    RENAME_EXCHANGE) != 0) {
        // These three mean that exchanging is not supported here. Other errors are real failures
        // and leave the target as it was.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            throw FileError("replace", path, errno);
        struct stat now {};
        if (::fstatat(temp.folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(now, expected))
            throw FileError("replace", path, changed);
        if (::renameat(temp.folderFd, temp.name.c_str(), temp.folderFd, name.c_str()) != 0)
            throw FileError("replace", path, errno);
        // The rename used up the temporary name. Clearing it tells discardSiblingTempFile that
        // there is nothing to remove.
        temp.name.clear();
        return;
    }
    struct stat out {};
    // After the exchange the temporary name holds the old file, and it has to be the one that was
    // checked.
    if (::fstatat(temp.folderFd, temp.name.c_str(), &out, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(out, expected)) {
        // Put back what came out; the temporary name then holds the new content again and is
        // removed by the caller's discard.
        (void)::renameat2(temp.folderFd, temp.name.c_str(), temp.folderFd, name.c_str(),
                          RENAME_EXCHANGE);
        throw FileError("replace", path, changed);
    }
    // The old content, now under the temporary name, goes.
    (void)::unlinkat(temp.folderFd, temp.name.c_str(), 0);
    temp.name.clear();
}

// Whether an existing output of `kind` may be replaced, from the opened file; empty or why not.
std::string whyNotReplaceable(int fd, const struct stat& st, OutputKind kind) {
    // The tests look at the open descriptor, so the verdict is about that very file; exchangeOver
    // later compares its identity.
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return "it is read-only (no write permission for anyone)";
    // An empty file has no content to lose, so it may be replaced whatever kind is written.
    if (st.st_size == 0)
        return {};
    // The first 4096 bytes decide, which is more than the 632 of a SAC header; longer files are
    // not read further.
    std::array<std::byte, 4096> head{};
    ssize_t n;
    do {
        n = ::pread(fd, head.data(), head.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return describeErrno(errno);
    const auto got = std::span(head).first(static_cast<std::size_t>(n));
    switch (kind) {
        case OutputKind::Any:
            return {};
        case OutputKind::Sac: {
            if (got.size() < kSacHeaderBytes)
                return "it is not a SAC file: shorter than a SAC header";
            std::array<std::byte, kSacHeaderBytes> raw;
            std::copy_n(got.begin(), raw.size(), raw.begin());
            // The full size comes from fstat, because `got` ends at 4096 bytes and would make a
            // long file look cut off.
            std::string why = whyNotAcceptedSac(raw, static_cast<int64_t>(st.st_size));
            // The reason begins with "not a SAC file", so "it is " in front makes a whole
            // sentence.
            return why.empty() ? why : "it is " + why;
        }
        case OutputKind::Text:
            // Plain text has no zero byte, while binary data usually has one early; a file with
            // its first zero byte behind the 4096 still passes as text.
            if (std::find(got.begin(), got.end(), std::byte{0}) != got.end())
                return "it is not a text file";
            return {};
        case OutputKind::Png: {
            constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P',  'N',  'G',
                                                                 '\r', '\n', 0x1a, '\n'};
            if (got.size() < kSignature.size() ||
                !std::equal(kSignature.begin(), kSignature.end(), got.begin(),
                            [](unsigned char a, std::byte b) { return std::byte{a} == b; }))
                return "it is not a PNG picture";
            return {};
        }
        case OutputKind::Svg: {
            // The marks are searched within the first 256 bytes and not just at the start, so a
            // byte order mark or blanks before them are accepted.
            const std::string_view text(reinterpret_cast<const char*>(got.data()),
                                        std::min<std::size_t>(got.size(), 256));
            if (text.find("<?xml") == std::string_view::npos &&
                text.find("<svg") == std::string_view::npos)
                return "it is not an SVG picture";
            return {};
        }
        case OutputKind::Pdf:
            if (got.size() < 5 || std::memcmp(got.data(), "%PDF-", 5) != 0)
                return "it is not a PDF document";
            return {};
        case OutputKind::Mseed: {
            // Version 3 begins "MS" 3; version 2 with six digits (or blanks, or NULs) of the
            // sequence number and a quality code.
            const auto c = [&](std::size_t i) { return static_cast<char>(got[i]); };
            // The third byte is the number 3 and not the digit '3'. The size is tested first, so
            // c() stays within the bytes that were read.
            const bool v3 = got.size() >= 3 && c(0) == 'M' && c(1) == 'S' && c(2) == 3;
            bool v2 =
                got.size() >= 8 && std::string_view("DRQM").find(c(6)) != std::string_view::npos;
            // Stops at the first unsuitable character. "000001D " passes: six digits, then a
            // quality code at index 6. When the size test has failed, v2 is false and no byte is
            // looked at.
            for (std::size_t i = 0; v2 && i < 6; ++i)
                v2 = (c(i) >= '0' && c(i) <= '9') || c(i) == ' ' || c(i) == '\0';
            if (!v3 && !v2)
                return "it is not a miniSEED file";
            return {};
        }
    }
    return {};
}

}  // namespace

void removeLeftoverTempFiles(const std::string& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    // This descriptor belongs to the directory stream and is closed with it, so it gets no close
    // of its own.
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!isOurTempName(name))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Opened for reading because a read lock needs a readable descriptor. The writer's lock
        // conflicts with it, so a temporary file still in use is left alone.
        const int fd =
            ::openat(dirFd, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The name may have passed to another file between the fstatat above and the open;
        // comparing the two results shows it.
        struct stat opened {};
        // Removed only while we hold the lock, and only the very file we locked.
        if (lockWholeFile(fd, F_RDLCK) && ::fstat(fd, &opened) == 0 && sameFile(opened, st))
            (void)::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
}

// Needs `checked` open, and locked if other rewriters are to be kept out, as openForRewrite leaves
// it. It stays open on the old content throughout, so `write` can read from it while it fills the
// new file.
void replaceCheckedFile(BinaryFile& checked, const FileFiller& write) {
    const std::string& path = checked.path();
    // Records the identity of the old file for exchangeOver, and its owner and permissions for the
    // new one.
    struct stat original {};
    if (!checked.isOpen() || ::fstat(checked.descriptor(), &original) != 0)
        throw FileError("replace", path, EBADF);
    const std::string folder = folderOf(fs::path(path));
    detail::SiblingTemp temp =
        makeTempIn(openFolderFd(folder, true, path), folder, path, detail::TempKind::Unnamed);
    try {
        // Keep the owner where we may (root, or a group we belong to); otherwise the file
        // becomes ours, as any rewritten file would.
        (void)::fchown(temp.fd, original.st_uid, original.st_gid);
        // The mask drops the file type and keeps the permission and special bits: 0100644 becomes
        // 0644.
        fillTemp(temp, path, write, original.st_mode & 07777);
        nameTemp(temp, path);
        exchangeOver(temp, baseNameOf(path), original, path);
        syncFolder(temp.folderFd);
    } catch (...) {
        // Removes the temporary file if it has a name and closes its descriptors. When writing
        // failed, the target has not been touched.
        detail::discardSiblingTempFile(temp);
        throw;
    }
    // After success the name is already cleared, so this just closes the two descriptors.
    detail::discardSiblingTempFile(temp);
}

void replaceFileAtomically(
    const std::string& path,
    const std::function<void(BinaryFile& original, BinaryFile& fresh)>& write) {
    // The lock taken here lasts until the close below, so reading the old content and putting the
    // new one in place form one step for other rewriters.
    BinaryFile original = BinaryFile::openForRewrite(path);
    replaceCheckedFile(original, [&](BinaryFile& fresh) { write(original, fresh); });
    original.close();
}

OutputFolder OutputFolder::create(const std::string& path) {
    // An existing folder is fine. EEXIST is also the answer for a file or link of that name, and
    // openFolderFd then refuses it. Missing parent folders are not created.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        throw FileError("create the folder", path, errno);
    return OutputFolder(openFolderFd(path, false, path), path);
}

OutputFolder OutputFolder::open(const std::string& path) {
    // An empty path opens the current folder but stays empty in the object, so messages say
    // "x.png" and not "./x.png".
    return OutputFolder(openFolderFd(path.empty() ? "." : path, true, path), path);
}

// The set of written names moves along, so the new owner still refuses to write the same name
// twice.
OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)), m_written(std::move(other.m_written)) {
    other.m_fd = -1;
}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        m_written = std::move(other.m_written);
        other.m_fd = -1;
    }
    return *this;
}

OutputFolder::~OutputFolder() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string OutputFolder::pathOf(const std::string& name) const {
    return m_path.empty() ? name : joined(m_path, name);
}

// Writes a complete new file before the name changes. A free name is linked and an existing file
// of a fitting kind is exchanged, so neither way overwrites something that appeared in the
// meantime.
std::string OutputFolder::writeFile(const std::string& name, OutputKind kind,
                                    const FileFiller& write) {
    const std::string path = pathOf(name);
    if (m_fd < 0)
        throw FileError("write", path, EBADF);
    // The name must be a single part of a path; a slash or ".." would lead out of the folder held
    // by m_fd.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        throw FileError("write", path, "not a file name");
    // Two results with the same name would otherwise replace each other silently. A name is
    // entered only after success, so a failed write may be tried again.
    if (m_written.count(name))
        throw FileError("write", path,
                        "this run has written a file of that name already; not written twice");
    // The temporary file closes its folder descriptor when it is discarded, so it gets a duplicate
    // and m_fd stays open for the next file.
    const int folderFd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (folderFd < 0)
        throw FileError("write into", path, errno);
    detail::SiblingTemp temp = makeTempIn(folderFd, m_path, path, detail::TempKind::Unnamed);
    try {
        // What stands at the name now decides how the new file gets there.
        const int existing =
            ::openat(m_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        // ENOENT is the good case of a free name. Other failures stop here, since an entry that
        // cannot be opened cannot be judged.
        if (existing < 0 && errno != ENOENT) {
            if (errno == ELOOP)
                throw FileError("not replaced", path, "it is a symbolic link");
            throw FileError("write", path, errno);
        }
        if (existing < 0) {
            // fchmod does not apply the umask, so it is applied here: with 022 the new file gets
            // 0644.
            fillTemp(temp, path, write, 0666 & ~currentUmask());
            // linkat never follows a link at the new name, and fails when any entry holds it.
            const bool linked = temp.unnamed
                                    ? ::linkat(AT_FDCWD, temp.path.c_str(), m_fd, name.c_str(),
                                               AT_SYMLINK_FOLLOW) == 0
                                    : ::linkat(m_fd, temp.name.c_str(), m_fd, name.c_str(), 0) == 0;
            // When a named temporary file was linked, it has two names for a moment, and the
            // discard below removes the temporary one.
            if (!linked) {
                if (errno == EEXIST)
                    throw FileError("write", path, "a file of that name appeared meanwhile");
                throw FileError("write", path, errno);
            }
        } else {
            struct stat st {};
            std::string why;
            if (::fstat(existing, &st) != 0)
                why = describeErrno(errno);
            else
                why = whyNotReplaceable(existing, st, kind);
            ::close(existing);
            // The old file is closed before this throw; its status in `st` is all that the
            // exchange needs.
            if (!why.empty())
                throw FileError("not replaced", path, why);
            (void)::fchown(temp.fd, st.st_uid, st.st_gid);
            fillTemp(temp, path, write, st.st_mode & 07777);
            nameTemp(temp, path);
            // If the name has changed hands since the file was judged, this puts things back and
            // throws.
            exchangeOver(temp, name, st, path);
        }
        syncFolder(m_fd);
    } catch (...) {
        detail::discardSiblingTempFile(temp);
        throw;
    }
    detail::discardSiblingTempFile(temp);
    // Reached only after the new file is in place.
    m_written.insert(name);
    return path;
}

std::string writeOutputFile(const std::string& path, OutputKind kind, const FileFiller& write,
                            OutputFolderLinks links) {
    // Failures name the output as it was given ("x.png", not "./x.png").
    const std::string folder = fs::path(path).parent_path().string();
    OutputFolder output(
        openFolderFd(folder.empty() ? "." : folder, links == OutputFolderLinks::Followed, path),
        folder);
    // The folder object lives for this one call, so its check for names written twice has no
    // effect between separate calls.
    return output.writeFile(baseNameOf(path), kind, write);
}

namespace detail {

// The caller has to pass the result to discardSiblingTempFile, which frees both descriptors and
// removes a name that is still there.
SiblingTemp makeSiblingTempFile(const std::string& path, TempKind kind) {
    const std::string folder = folderOf(fs::path(path));
    return makeTempIn(openFolderFd(folder, true, path), folder, path, kind);
}

void discardSiblingTempFile(SiblingTemp& temp) noexcept {
    // An unnamed file needs no removal, as it goes with its last descriptor. The name is removed
    // before the close, while the lock is still held.
    if (!temp.unnamed && !temp.name.empty() && temp.folderFd >= 0)
        (void)::unlinkat(temp.folderFd, temp.name.c_str(), 0);
    temp.name.clear();
    temp.path.clear();
    if (temp.fd >= 0)
        ::close(temp.fd);
    // The fields are reset so that a second call finds nothing to do and cannot close a number
    // that belongs to another file by then.
    temp.fd = -1;
    if (temp.folderFd >= 0)
        ::close(temp.folderFd);
    temp.folderFd = -1;
}

}  // namespace detail

}  // namespace kalvo

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sac/sac_header.h"

namespace kalvo {

/// A failed file operation: what was done, on which file, and the system's description.
class FileError : public std::runtime_error {
  public:
    FileError(const std::string& operation, const std::string& path, int errorNumber);
    FileError(const std::string& operation, const std::string& path, const std::string& why);
    const std::string& path() const { return m_path; }
    int errorNumber() const { return m_errno; }

  private:
    std::string m_path;
    int m_errno = 0;
};

/// A binary file addressed by 1-based byte positions (position = offset + 1). Numbers are
/// little-endian in the file whatever the host order. Opening for reading and writing creates
/// a missing file and never shortens an existing one. Closes itself when destroyed.
///
/// Reads are exact: a read that would run past the end of the file throws FileError (nothing
/// in Kalvo relies on what lies beyond the end).
class BinaryFile {
  public:
    enum class Mode { Read, ReadWrite };

    /// Opens for reading; the file must exist. `sizeAtOpen`, when given, receives the file's
    /// size. Throws FileError.
    static BinaryFile openRead(const std::string& path, int64_t* sizeAtOpen = nullptr);
    /// Opens for reading and writing; creates the file when missing, never truncates.
    static BinaryFile openReadWrite(const std::string& path);
    /// Opens an existing file for reading and writing; a missing file is a failure (nothing is
    /// created). Used to patch header fields of a file that was just read.
    static BinaryFile openExistingReadWrite(const std::string& path);
    /// Opens an existing file to rewrite it in place: never through a symbolic link (as its
    /// last component) and never a file without any write bit, even for root. Its reads do not
    /// update the access time where the system allows. `sizeAtOpen`, when given, receives the
    /// file's size. Throws FileError.
    static BinaryFile openForRewrite(const std::string& path, int64_t* sizeAtOpen = nullptr);

    BinaryFile(BinaryFile&& other) noexcept;
    BinaryFile& operator=(BinaryFile&& other) noexcept;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    ~BinaryFile();

    const std::string& path() const { return m_path; }
    /// Size of the file in bytes now.
    int64_t size() const;

    int32_t readInt32(int64_t position);
    float readReal(int64_t position);
    void writeInt32(int64_t position, int32_t value);
    void writeReal(int64_t position, float value);

    /// n bytes of text at a position, one 8-bit character per byte.
    std::string readText(int64_t position, int32_t n);
    /// Writes `text` blank padded (or cut) to exactly n bytes.
    void writeText(int64_t position, std::string_view text, int32_t n);

    /// The 632-byte header at a position (1 unless told otherwise).
    SacHeader readHeader(int64_t position = 1);
    void writeHeader(const SacHeader& header, int64_t position = 1);

    /// n samples (4 n bytes, little-endian reals) read in one call into `out`.
    void readSamples(int64_t position, std::span<float> out);
    /// Samples written in one call.
    void writeSamples(int64_t position, std::span<const float> samples);

    /// Raw bytes, exactly `out.size()` of them.
    void readBytes(int64_t position, std::span<std::byte> out);
    void writeBytes(int64_t position, std::span<const std::byte> bytes);
    /// Reads up to out.size() bytes; fewer only where the file ends. Gives the count read.
    std::size_t readUpTo(int64_t position, std::span<std::byte> out);

    /// Takes the write lock on the whole file that every Kalvo rewrite of a file holds for its
    /// whole read-modify-write, waiting up to `waitMilliseconds` for another holder to finish.
    /// The lock dies with the descriptor (and with the process). Throws FileError when another
    /// rewrite still holds it.
    void lockForRewrite(int waitMilliseconds = 2000);

    /// Flushes written data to the disk (used before an atomic rename).
    void sync();
    /// Ends the access; throws FileError when the system reports a failure on close.
    void close();
    bool isOpen() const { return m_fd >= 0; }

  private:
    BinaryFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd = -1;
    std::string m_path;
};

/// Appends one line ending in CR LF to a text file, creating it when missing.
void appendTextLine(const std::string& path, std::string_view line);
/// Creates or empties a text file and writes the lines, each ending in CR LF.
void writeTextLines(const std::string& path, std::span<const std::string> lines);

/// Removes a file; a missing file is a failure (FileError).
void deleteFile(const std::string& path);
/// Copies source to target, replacing an existing target. Throws FileError.
void copyFile(const std::string& source, const std::string& target);
/// Creates an ordinary folder with the default permissions; the result is not checked.
void createFolder(const std::string& path);
/// True when any directory entry of that name exists: file, folder or link (even dangling).
bool FileExists(const std::string& path);
/// Folder of the running executable.
std::filesystem::path programFolder();

/// Whether Kalvo may rewrite the file at `path` in place (convert it, patch its header, replace
/// it by a cut). It may only when all of these hold:
/// - the name itself is not a symbolic link (a link's target is somebody else's file);
/// - it is a regular file with at least one write permission bit (a file nobody may write is
///   protected also from root) that the running user may write;
/// - it is a SAC file the reader accepts, in the byte order its reference time shows (as
///   TestSacOrNot decides): plausible delta (0.00001 < delta <= 200), a value count of at least
///   1, and at least the 632 + 4 x count bytes that count needs.
/// Writers that put little-endian words into the file must also make sure that it is stored
/// little-endian. On false, `why` (when given) says which condition failed.
bool mayRewriteInPlace(const std::string& path, std::string* why);

/// Writes a file's whole new content under its own name atomically: `write` fills a temporary
/// file in the same folder, which is flushed, given the original's permissions and renamed over
/// the original. At every moment the name holds the complete old or the complete new content.
/// The temporary file has no name while it is written (O_TMPFILE; `write` gets a path to open
/// it by), so a killed process leaves nothing; only for the final rename does it get a short
/// hidden name ".kalvo-XXXXXX". Where the file system has no unnamed files, it is made under
/// such a name at once and held locked while in use. It never survives a failure. Rethrows
/// what `write` throws.
template <class Writer>
void replaceFileAtomically(const std::string& path, Writer&& write);

/// Removes the temporary files of replacements that were killed: entries of `folder` named
/// ".kalvo-XXXXXX" (or ".NAME.kalvo-XXXXXX", as earlier versions named them; X a letter or a
/// digit) that are regular files and that no process holds locked, as every replacement holds
/// its own. Failures are ignored: a file that cannot be removed stays.
void removeLeftoverTempFiles(const std::string& folder);

/// Non-template part of replaceFileAtomically.
namespace detail {
enum class TempKind {
    Unnamed,  ///< O_TMPFILE where the file system has it, else Named
    Named,    ///< a short hidden name from the start
};
struct SiblingTemp {
    int fd = -1;           ///< open for reading and writing, and locked
    std::string path;      ///< what the writer opens: /proc/self/fd/N or the temporary name
    std::string folder;    ///< folder of the file replaced
    bool unnamed = false;  ///< no name yet (O_TMPFILE)
};
SiblingTemp makeSiblingTempFile(const std::string& path, TempKind kind = TempKind::Unnamed);
void commitSiblingTempFile(SiblingTemp& temp, const std::string& path);
void discardSiblingTempFile(SiblingTemp& temp) noexcept;
}  // namespace detail

template <class Writer>
void replaceFileAtomically(const std::string& path, Writer&& write) {
    detail::SiblingTemp temp = detail::makeSiblingTempFile(path);
    try {
        write(temp.path);
        detail::commitSiblingTempFile(temp, path);
    } catch (...) {
        detail::discardSiblingTempFile(temp);
        throw;
    }
}

}  // namespace kalvo

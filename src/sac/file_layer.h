#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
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
    /// last component) and never a file without any write bit, even for root. The open file
    /// holds the rewrite lock (lockForRewrite, waiting up to `lockWaitMilliseconds`) until it
    /// is closed, and it is the file the name holds once the lock is taken (a writer before
    /// us may have replaced it meanwhile). Its reads do not update the access time where the
    /// system allows. `sizeAtOpen`, when given, receives the file's size. Throws FileError.
    static BinaryFile openForRewrite(const std::string& path, int64_t* sizeAtOpen = nullptr,
                                     int lockWaitMilliseconds = 2000);
    /// Takes over an open descriptor; `path` is the name failures are reported under.
    static BinaryFile adopt(int fd, std::string path) { return BinaryFile(fd, std::move(path)); }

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

    /// The 632-byte header at a position (1 unless told otherwise). Headers are written by
    /// the SAC writer (sac_writer.h).
    SacHeader readHeader(int64_t position = 1);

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
    /// The open descriptor (-1 once closed); it stays owned by this object.
    int descriptor() const { return m_fd; }

  private:
    BinaryFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd = -1;
    std::string m_path;
};

/// Appends one line ending in CR LF to a text file, creating it when missing.
void appendTextLine(const std::string& path, std::string_view line);
/// Creates or empties a text file and writes the lines, each ending in CR LF.
void writeTextLines(const std::string& path, std::span<const std::string> lines);
/// Writes the lines, each ending in CR LF, into an open file from its start.
void writeTextLines(BinaryFile& out, std::span<const std::string> lines);

/// Removes a file; a missing file is a failure (FileError).
void deleteFile(const std::string& path);
/// Copies source to target, replacing an existing target. Throws FileError.
void copyFile(const std::string& source, const std::string& target);
/// Creates an ordinary folder with the default permissions; the result is not checked.
void createFolder(const std::string& path);
/// Removes a folder when it is empty; anything else (a file in it, a link, no folder) is left.
void removeEmptyFolder(const std::string& path);
/// True when any directory entry of that name exists: file, folder or link (even dangling).
bool entryExists(const std::string& path);
/// Folder of the running executable.
std::filesystem::path programFolder();

/// Whether Kalvo may rewrite the file at `path` in place (convert it, patch its header, replace
/// it by a cut). It may only when all of these hold:
/// - the name itself is not a symbolic link (a link's target is somebody else's file);
/// - it is a regular file with at least one write permission bit (a file nobody may write is
///   protected also from root) that the running user may write;
/// - it is a SAC file the reader accepts, in the byte order its reference time shows (as
///   classifySacFile decides): plausible delta (0.00001 < delta <= 200), a value count of at least
///   1, and at least the 632 + 4 x count bytes that count needs.
/// Writers that put little-endian words into the file must also make sure that it is stored
/// little-endian. On false, `why` (when given) says which condition failed.
bool mayRewriteInPlace(const std::string& path, std::string* why);

/// While one of these exists (on any thread), mayRewriteInPlace refuses every file and the
/// scan leaves what earlier conversions left behind: browsing a folder changes nothing on disk
/// ("Never change files while browsing"). What a file would need is shown from memory, as for
/// a protected file. New files (the tools' outputs) are not affected.
class InPlaceRewritesRefused {
  public:
    InPlaceRewritesRefused();
    ~InPlaceRewritesRefused();
    InPlaceRewritesRefused(const InPlaceRewritesRefused&) = delete;
    InPlaceRewritesRefused& operator=(const InPlaceRewritesRefused&) = delete;
    static bool active();
};

/// Fills the new content of a file through the open (empty) file it is given.
using FileFiller = std::function<void(BinaryFile& fresh)>;

/// Rewrites a file opened with BinaryFile::openForRewrite (still open, so still locked) under
/// its own name atomically: `write` fills a new file in the same folder, which is flushed,
/// given the original's permissions and owner, and committed only over the very file that was
/// opened (exchanged with the name and checked; a file put in its place meanwhile, a link
/// included, is put back and kept, and the rewrite fails). At every moment the name holds the
/// complete old or the complete new content. The new file has no name while it is written
/// (O_TMPFILE), so a killed process leaves nothing; only for the commit does it get a short
/// hidden name ".kalvo-XXXXXX". Where the file system has no unnamed files, it is made under
/// such a name at once and held locked while in use. It never survives a failure. Rethrows
/// what `write` throws.
void replaceCheckedFile(BinaryFile& checked, const FileFiller& write);

/// openForRewrite and replaceCheckedFile in one: `write` reads the original from `original`.
void replaceFileAtomically(
    const std::string& path,
    const std::function<void(BinaryFile& original, BinaryFile& fresh)>& write);

/// What a tool writes into an output file: an existing entry of the output's name is replaced
/// only when it holds the same kind of content (or nothing), so that a tool never replaces a
/// file it could not have written.
enum class OutputKind {
    Sac,    ///< a SAC file the reader accepts
    Text,   ///< text: no NUL byte in its first 4 KiB
    Png,    ///< a PNG picture
    Svg,    ///< an SVG picture: text that names its XML or its <svg> element early on
    Pdf,    ///< a PDF document
    Mseed,  ///< miniSEED records (version 2 or 3)
    /// Any content: for a writer that owns the name whatever it holds now (the generator
    /// writing its fixtures again, the malformed ones included).
    Any,
};

/// Whether the folder of an output may be reached through a symbolic link.
enum class OutputFolderLinks {
    Followed,  ///< a folder the user chose (OutputFolder::open)
    Refused,   ///< a tool's own output folder: a link in its place is refused
};

/// A folder that outputs are written into, held open by descriptor: a link put in its place
/// later does not redirect them. Remembers the names written through it, so that one run never
/// writes the same output twice (two inputs whose output names agree, such as "a.sac" and
/// "A.SAC" upper-cased).
class OutputFolder {
  public:
    /// A tool's own output folder, created when missing. A symbolic link or anything but a
    /// folder at its name is refused: the outputs would land elsewhere. Throws FileError.
    static OutputFolder create(const std::string& path);
    /// An existing folder the user chose (links in its path are followed). Throws FileError.
    static OutputFolder open(const std::string& path);

    OutputFolder(OutputFolder&& other) noexcept;
    OutputFolder& operator=(OutputFolder&& other) noexcept;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

    const std::string& path() const { return m_path; }
    /// The path of an entry, as failures name it.
    std::string pathOf(const std::string& name) const;

    /// Writes the output file `name` so that the name holds no part of it: `write` fills a
    /// new unnamed file, which appears under `name` only when complete and flushed. An entry
    /// of that name that exists already is replaced only when it is a regular file with a
    /// write bit holding content of `kind` (or nothing); a link, a folder, a protected file or
    /// any other content is refused and keeps every byte, as is a name this folder has
    /// written before. Gives the output's path. Throws FileError, or rethrows what `write`
    /// throws; nothing of the new file stays behind then.
    std::string writeFile(const std::string& name, OutputKind kind, const FileFiller& write);

  private:
    friend std::string writeOutputFile(const std::string& path, OutputKind kind,
                                       const FileFiller& write, OutputFolderLinks links);
    OutputFolder(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd = -1;
    std::string m_path;
    std::set<std::string> m_written;
};

/// One output file written in the folder of `path` (opened as `links` says) with
/// OutputFolder::writeFile. Safe to call from several threads at once for different names.
std::string writeOutputFile(const std::string& path, OutputKind kind, const FileFiller& write,
                            OutputFolderLinks links = OutputFolderLinks::Followed);

/// Removes the temporary files of replacements that were killed: entries of `folder` named
/// ".kalvo-XXXXXX" (or ".NAME.kalvo-XXXXXX", as earlier versions named them; X a letter or a
/// digit) that are regular files and that no process holds locked, as every replacement holds
/// its own. Failures are ignored: a file that cannot be removed stays.
void removeLeftoverTempFiles(const std::string& folder);

namespace detail {
enum class TempKind {
    Unnamed,  ///< O_TMPFILE where the file system has it, else Named
    Named,    ///< a short hidden name from the start
};
/// A new file beside the ones of a folder, open for reading and writing, and locked.
struct SiblingTemp {
    int fd = -1;
    int folderFd = -1;  ///< the folder, held open
    std::string name;   ///< its name in the folder; empty while it has none (O_TMPFILE)
    std::string path;   ///< the name with the folder, or /proc/self/fd/N while unnamed
    std::string folder;
    bool unnamed = false;
};
/// A new file in the folder of `path` (the folder's path followed as given).
SiblingTemp makeSiblingTempFile(const std::string& path, TempKind kind = TempKind::Unnamed);
void discardSiblingTempFile(SiblingTemp& temp) noexcept;
}  // namespace detail

}  // namespace kalvo

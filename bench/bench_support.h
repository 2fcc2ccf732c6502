#pragma once

// What the core's benchmarks share: a private folder, the tools' error report, and the plain
// system calls their references are made of.

#include <sys/types.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/error_report.h"

namespace kalvo::bench {

/// What the window does with the tools' failures: the error log.
ErrorReport& benchErrors();

/// A new private folder under $TMPDIR (or /tmp) named `prefix` and six random characters,
/// removed with all it holds when this goes. Unless KALVO_LOG_DIR is set, the error log goes
/// there too, not to the program folder.
class BenchFolder {
  public:
    explicit BenchFolder(const std::string& prefix = "kalvo-bench");
    ~BenchFolder();
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    /// Without a trailing slash.
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

/// Writes `count` day-long traces at 100 Hz (8,640,000 samples each, the generator's day
/// trace) into `folder` as KD01.HHZ.SAC ... with stations KD01 ...: the archive of the figures
/// on 30 day traces. Copies of one file with the station patched in, so it is quick.
void writeDayTraces(const std::string& folder, int count);

/// Writes `count` miniSEED files of the same day-long traces as big-endian Steim-2 records of
/// 4096 bytes (the samples rounded to integers), KV.KD01..HHZ ... as KD01.HHZ.mseed ..., with
/// Kalvo's own writer: the archive of the miniSEED figures. One file is encoded and the
/// others are copies with the station patched into every record.
void writeDayTracesMseed(const std::string& folder, int count);

/// Runs a program (its path in `argv[0]`) with its output thrown away, in `folder` when given;
/// gives its exit status, -1 when it did not exit normally. Spawned without copying this
/// process's memory (a fork of a benchmark whose fixtures are large would be timed with it).
int runProgram(std::vector<std::string> argv, const std::string& folder = {});

int openOrThrow(const std::string& path, int flags, mode_t mode = 0644);
void readExactly(int fd, std::byte* out, std::size_t size);
void preadExactly(int fd, std::byte* out, std::size_t size, off_t offset);
void writeExactly(int fd, const std::byte* in, std::size_t size);
/// Creates or truncates `path` and writes `size` bytes into it.
void writeNewFile(const std::string& path, const std::byte* data, std::size_t size);

struct FreeDeleter {
    void operator()(std::byte* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<std::byte[], FreeDeleter>;

/// A buffer aligned to a cache line like the page cache it is copied from and touched once,
/// so that the references pay neither allocation nor page faults: they measure only the
/// moving of the bytes.
Buffer warmBuffer(std::size_t size);

/// Reads the file once so that its pages are in the page cache.
void warmPageCache(const std::string& path);

}  // namespace kalvo::bench

#pragma once

// What every fuzz target shares: a private folder created once per process, the fuzz input
// written there as a file before each run, and an error log that cannot fill the disk.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "log/error_log.h"
#include "sac/file_layer.h"

namespace kalvo::fuzz {

class FuzzFolder {
  public:
    FuzzFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kalvo-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("kalvo fuzz: mkdtemp");
            std::abort();
        }
        m_path = pattern;
        // The readers log every malformed input; the log stays in this folder and is cut
        // back regularly (see afterRun).
        setenv(kLogDirVariable, m_path.c_str(), 1);
    }
    ~FuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    std::string file(const std::string& name) const { return (m_path / name).string(); }

    /// Writes the input as the whole content of `name`, replacing what was there.
    std::string writeInput(const std::string& name, const uint8_t* data, size_t size) const {
        const std::string path = file(name);
        if (entryExists(path))
            deleteFile(path);
        BinaryFile out = BinaryFile::openReadWrite(path);
        if (size > 0) {
            out.writeBytes(1, std::as_bytes(std::span<const uint8_t>(data, size)));
        }
        out.close();
        return path;
    }

    /// Removes `name` when present.
    void remove(const std::string& name) const {
        std::error_code ec;
        std::filesystem::remove(m_path / name, ec);
    }

    /// Call at the end of each run: drops the error log every few thousand runs.
    void afterRun() {
        if (++m_runs % 4096 == 0)
            remove(std::string(kErrorLogName));
    }

  private:
    std::filesystem::path m_path;
    uint64_t m_runs = 0;
};

/// One folder per fuzzing process, removed at exit.
inline FuzzFolder& folder() {
    static FuzzFolder instance;
    return instance;
}

}  // namespace kalvo::fuzz

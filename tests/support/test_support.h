#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/error_report.h"

namespace kalvo::testing {

/// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    /// path() / name as a string.
    std::string file(const std::string& name) const;

  private:
    std::filesystem::path m_path;
};

/// Points the error log at a private temporary folder for the lifetime of the object, so that
/// parallel tests never share a log, and reads back what was logged.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    /// Lines written so far, without their line ends.
    std::vector<std::string> lines() const;
    /// The message parts of the lines (the text before the first " -> ").
    std::vector<std::string> messages() const;
    std::filesystem::path logFile() const;

  private:
    TempDir m_dir;
    std::string m_previous;
    bool m_hadPrevious = false;
};

/// The report the window gives the core: every failure becomes an error-log line (which a
/// LogCapture reads back).
ErrorReport& errorLog();

/// True when `text` begins with `prefix`.
bool startsWith(const std::string& text, const std::string& prefix);

/// Names of the entries of a folder.
std::set<std::string> entriesOf(const std::filesystem::path& folder);

/// Folders of the real SAC files written by other programs (read-only): small files of many
/// kinds, and one recording in four pieces.
std::filesystem::path sacDataDir();
std::filesystem::path realDataDir();
/// Folder of the real miniSEED files written by data loggers and other programs (read-only).
std::filesystem::path mseedDataDir();

/// Copies the named files of `from` into `to`, writable. A missing file is a test failure that
/// names it; returns false then.
bool copyFixtures(const std::filesystem::path& from, const std::vector<std::string>& names,
                  const std::filesystem::path& to);

/// Whole content of a file.
std::vector<unsigned char> readAll(const std::filesystem::path& path);
void writeAll(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

/// Runs `body` in a child process with an unprivileged user id (nobody), so that permission
/// bits really stop writes even when the tests run as root. Returns true when the child
/// finished without a failed assertion. When not root, runs `body` in a child as the same user.
bool runUnprivileged(const std::function<void()>& body);

}  // namespace kalvo::testing

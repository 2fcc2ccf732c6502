#pragma once

#include <map>
#include <string>
#include <vector>

namespace kalvo::testing {

/// What one run of the kalvo program gave.
struct KalvoRun {
    int status = -1;  ///< exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
    /// Lines of standard error, without their line ends.
    std::vector<std::string> errLines() const;
};

/// Path of the kalvo program of this build (empty when the build folder is not known).
std::string kalvoProgram();

/// Runs kalvo with `arguments` (standard input empty), in `workingFolder` when given, and
/// waits for it; through `launcher` (a program and its arguments, such as strace) when given.
/// The environment (KALVO_LOG_DIR included) is this process's.
KalvoRun runKalvo(const std::vector<std::string>& arguments, const std::string& workingFolder = {},
                  const std::vector<std::string>& launcher = {});

/// Runs kalvo with `arguments` under `strace -f -e trace=openat` and counts, by path, the opens
/// of the entries of `folder` (given as kalvo is given it) by the program and its children.
/// The run's status is in `run`.
std::map<std::string, int> opensOfFolderEntries(const std::vector<std::string>& arguments,
                                                const std::string& folder, KalvoRun& run);

/// Whether strace can be run here.
bool straceAvailable();

/// Parses a JSON text with Python's json module and flattens it into "path -> typed value"
/// entries: "[0].npts" -> "int:3", "[0].delta" -> "float:0.01", "[0].station" -> "str:STA",
/// "[0].kstnm" -> "null", "[0].listed" -> "bool:True". A text that is not valid JSON gives an
/// entry "error" with Python's message.
std::map<std::string, std::string> parseJson(const std::string& text);

/// Every entry of a folder and below, by path relative to it, with the bytes of each file
/// (folders with no bytes): two folders that compare equal hold the same names and bytes.
std::map<std::string, std::vector<unsigned char>> folderContents(const std::string& folder);

}  // namespace kalvo::testing

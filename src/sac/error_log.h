#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kalvo {

/// Name of the error log file.
inline constexpr std::string_view kErrorLogName = "Kalvoerror.txt";
/// Environment variable that moves the error log into another folder (tests use it).
inline constexpr const char* kLogDirVariable = "KALVO_LOG_DIR";

/// Where the error log goes: $KALVO_LOG_DIR when set; else the program folder when writable;
/// else $XDG_STATE_HOME/kalvo (default ~/.local/state/kalvo).
std::filesystem::path errorLogPath();

/// Appends one line: message, " -> ", local short date, " -> ", local long time, CR LF. The file
/// is opened and closed for every line, and only when it is a regular file (or missing: then it
/// is created); the open never blocks. Control characters of the message are escaped ("\r",
/// "\n", "\t", "\x1b"), so one call is always one line. Every failure is ignored; the line may
/// then be lost.
void LogError(std::string_view message);

/// Receives the message of every line LogError writes, whether or not the log file can be
/// written, so that a command-line run can show its failures on standard error too. One
/// listener at a time; an empty function removes it. Called on the thread that logs.
void setErrorLogListener(std::function<void(std::string_view)> listener);

/// The line LogError writes for `message` (without the line end), for the current local time.
std::string formatLogLine(std::string_view message);

}  // namespace kalvo

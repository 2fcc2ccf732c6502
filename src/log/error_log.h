#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/error_report.h"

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
void logError(std::string_view message);

/// Writes every line to the error log (logError): what the window does with its failures.
class ErrorLogReport final : public ErrorReport {
  public:
    void failed(std::string_view line) override;
};

/// The line logError writes for `message` (without the line end), for the current local time.
std::string formatLogLine(std::string_view message);

}  // namespace kalvo

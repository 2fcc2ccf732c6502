#include "log/error_log.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <system_error>

#include "sac/file_layer.h"

namespace kalvo {

namespace fs = std::filesystem;

namespace {

// The user's regional settings as the environment gives them (LANG, LC_TIME, ...), without
// touching the process-wide C locale; the C locale when the environment names none we have.
std::locale userLocale() {
    try {
        return std::locale("");
    } catch (...) {
        return std::locale::classic();
    }
}

std::string formatTime(const std::tm& when, const char* pattern, const std::locale& locale) {
    std::ostringstream out;
    out.imbue(locale);
    out << std::put_time(&when, pattern);
    return out.str();
}

fs::path stateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/')
        return fs::path(state) / "kalvo";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return fs::path(home) / ".local" / "state" / "kalvo";
    return {};
}

// Control characters (a CR or LF in a file name above all) would split one failure into
// several lines or forge others: each is written as a C escape. Other bytes pass unchanged.
void appendEscaped(std::string& line, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            line += c;
            continue;
        }
        switch (c) {
            case '\r':
                line += "\\r";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\t':
                line += "\\t";
                break;
            default:
                line += "\\x";
                line += kHex[byte >> 4];
                line += kHex[byte & 0xf];
        }
    }
}

}  // namespace

fs::path errorLogPath() {
    std::error_code ec;
    if (const char* dir = std::getenv(kLogDirVariable); dir && *dir) {
        fs::create_directories(dir, ec);
        return fs::path(dir) / std::string(kErrorLogName);
    }
    const fs::path program = programFolder();
    if (!program.empty() && ::access(program.c_str(), W_OK) == 0)
        return program / std::string(kErrorLogName);
    const fs::path state = stateFolder();
    if (state.empty())
        return {};
    fs::create_directories(state, ec);
    return state / std::string(kErrorLogName);
}

std::string formatLogLine(std::string_view message) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::locale locale = userLocale();
    // %x and %X are the locale's short date and its time with hours, minutes and seconds.
    std::string line;
    appendEscaped(line, message);
    line += " -> ";
    line += formatTime(local, "%x", locale);
    line += " -> ";
    line += formatTime(local, "%X", locale);
    return line;
}

void logError(std::string_view message) {
    try {
        const fs::path log = errorLogPath();
        if (log.empty())
            return;
        appendTextLine(log.string(), formatLogLine(message));
    } catch (...) {
        // The log is the last resort: a line that cannot be written is lost, nothing more.
    }
}

void ErrorLogReport::failed(std::string_view line) {
    logError(line);
}

}  // namespace kalvo

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalvo {

/// Where a procedure that traps its own failures hands each of them to its caller: one line,
/// beginning with the procedure's log prefix (sac/log_prefixes.h), in the order the failures
/// happen. The core never decides what becomes of them; the caller does: the window writes
/// every line to the error log (log/error_log.h), the command line also shows it and ends with
/// a failure status.
class ErrorReport {
  public:
    virtual ~ErrorReport() = default;
    virtual void failed(std::string_view line) = 0;
};

/// Keeps every line in order, to be handed on later (by a reader that runs on a worker thread).
class ErrorLines final : public ErrorReport {
  public:
    void failed(std::string_view line) override { lines.emplace_back(line); }
    /// Hands every line to `to`, in order, and forgets them.
    void handTo(ErrorReport& to) {
        for (const std::string& line : lines)
            to.failed(line);
        lines.clear();
    }
    std::vector<std::string> lines;
};

}  // namespace kalvo

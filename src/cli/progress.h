#pragma once

#include <chrono>
#include <iosfwd>
#include <string_view>

namespace kalvo {

/// "done / total" on one line of standard error that rewrites itself, for runs long enough to
/// need it: nothing is shown during the first second, nothing at all when standard error is
/// not a terminal, and the line is wiped before anything else is written there.
class Progress {
  public:
    Progress(std::ostream& err, bool terminal);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void update(long done, long total, std::string_view what);
    /// Wipes the line (when one is shown).
    void clear();

  private:
    std::ostream& m_err;
    bool m_terminal;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastShown;
    bool m_shown = false;
};

}  // namespace kalvo

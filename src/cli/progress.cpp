/*
 * Rewrites one terminal status line in place, drops updates that come too early or too soon after
 * the last one, and erases the line on clear() or destruction. m_shown records whether there is
 * anything to erase.
 */
#include "cli/progress.h"

#include <ostream>
#include <string>

namespace kalvo {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRefresh = std::chrono::milliseconds(100);

}  // namespace

Progress::Progress(std::ostream& err, bool terminal)
    : m_err(err), m_terminal(terminal), m_start(std::chrono::steady_clock::now()) {}

Progress::~Progress() {
    clear();
}

void Progress::update(long done, long total, std::string_view what) {
    if (!m_terminal)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_start < kQuietStart)
        return;
    // The final count skips the refresh limit, so 500 / 500 appears even 10 ms after 499.
    if (m_shown && now - m_lastShown < kRefresh && done != total)
        return;
    m_lastShown = now;
    m_shown = true;
    m_err << "\r\033[Kkalvo: " << what << ' ' << done << " / " << total << std::flush;
}

void Progress::clear() {
    if (!m_shown)
        return;
    m_shown = false;
    m_err << "\r\033[K" << std::flush;
}

}  // namespace kalvo

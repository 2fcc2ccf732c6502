/*
 * Turns the callbacks of a scan and load into a progress line, lines on standard error and a flag
 * for the file listing.
 */
#include "cli/headless_events.h"

#include <ostream>

namespace kalvo {

void HeadlessBrowseEvents::stageReached(BrowseStage stage) {
    // Reset here, so a scan that stops before its listing is complete leaves the flag false.
    if (stage == BrowseStage::ScanStarted)
        m_filesListed = false;
    else if (stage == BrowseStage::FilesListed)
        m_filesListed = true;
    else if (stage == BrowseStage::LoadEnded)
        m_progress.clear();
}

void HeadlessBrowseEvents::progress(int32_t i, int32_t count) {
    m_progress.update(i, count, "loading");
}

void HeadlessBrowseEvents::information(const std::string& text) {
    ++m_messages;
    m_progress.clear();
    m_err << "kalvo: " << text << '\n';
}

}  // namespace kalvo

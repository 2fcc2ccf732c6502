#pragma once

#include <iosfwd>
#include <string>

#include "browse/browse_events.h"
#include "browse/browse_state.h"
#include "cli/progress.h"

namespace kalvo {

/// The folder scan and the load without a window: the load's progress goes to the progress
/// line, failures to `errors`, and a reader's message box becomes a line on standard error.
class HeadlessBrowseEvents : public BrowseEvents, public UserNotifier {
  public:
    HeadlessBrowseEvents(Progress& progress, std::ostream& err, ErrorReport& errors)
        : m_progress(progress), m_err(err), m_errors(errors) {}

    ErrorReport& errors() override { return m_errors; }
    UserNotifier& notifier() override { return *this; }
    void stageReached(BrowseStage stage) override;
    void progress(int32_t i, int32_t count) override;
    void information(const std::string& text) override;

    /// Messages shown so far (each also went to standard error).
    int messages() const { return m_messages; }
    /// Whether the last scan listed its files completely (and went on to load them).
    bool filesListed() const { return m_filesListed; }

  private:
    Progress& m_progress;
    std::ostream& m_err;
    ErrorReport& m_errors;
    int m_messages = 0;
    bool m_filesListed = false;
};

}  // namespace kalvo

#pragma once

#include <iosfwd>
#include <string>

#include "browse/browse_view.h"
#include "browse/session.h"
#include "cli/progress.h"

namespace kalvo {

/// The folder scan and the load without a window: nothing is drawn, the session keeps every
/// state, the selection is the state part of selectTraceRow, and the load's progress goes to the
/// progress line. A reader's message box becomes a line on standard error.
class HeadlessBrowseView : public BrowseView, public UserNotifier {
  public:
    HeadlessBrowseView(Session& session, Progress& progress, std::ostream& err, ErrorReport& errors)
        : m_session(session), m_progress(progress), m_err(err), m_errors(errors) {}

    void setBusy(bool) override {}
    void showSessionState() override {}
    void repaintWindow() override {}
    void showFileRows() override {}
    void removeTraceRows() override {}
    void layoutFirstTraceRow(int32_t, bool) override {}
    void drawLoadedTrace(const TraceDrawing& drawing) override;
    void createTraceRow(int32_t) override {}
    void finishLoad() override;
    void selectTraceRow(int32_t row) override;
    UserNotifier& notifier() override { return *this; }
    ErrorReport& errors() override { return m_errors; }
    void information(const std::string& text) override;

    /// Messages shown so far (each also went to standard error).
    int messages() const { return m_messages; }

  private:
    Session& m_session;
    Progress& m_progress;
    std::ostream& m_err;
    ErrorReport& m_errors;
    int m_messages = 0;
};

/// A fresh session as the window starts it (row colours set).
void prepareSession(Session& session);

}  // namespace kalvo

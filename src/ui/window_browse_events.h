#pragma once

#include <QElapsedTimer>
#include <string>

#include "browse/browse_events.h"
#include "log/error_log.h"
#include "sac/sac_reader.h"

namespace kalvo {

class MainWindow;

/// The main window following the browse procedures: the hourglass as the application's
/// override cursor, synchronous repaints, the row widgets of the Files page and the trace
/// viewport, and the readers' message box.
class WindowBrowseEvents : public BrowseEvents, public UserNotifier {
  public:
    explicit WindowBrowseEvents(MainWindow& window) : m_window(window) {}

    /// The window writes every failure of the browse procedures to the error log.
    ErrorReport& errors() override { return m_errors; }
    UserNotifier& notifier() override { return *this; }

    void busy(bool on) override;
    void stageReached(BrowseStage stage) override;
    void rowsChanged(const RowsChanged& change) override;
    /// The first traces' texts are painted one by one; after them the status text is painted
    /// at most once a frame, and while a load runs longer than about half a second the whole
    /// window repaints every tenth of a second (rows appear as their traces arrive), taking no
    /// input.
    void progress(int32_t i, int32_t count) override;
    void traceDrawn(const TraceDrawing& drawing, DrawnAs as) override;
    void rowsDrawing(bool begin) override;
    void selectionChanged(const SelectionChange& change) override;

    /// A message box with one OK button, titled "Kalvo".
    void information(const std::string& text) override;

    /// Failures reported so far (each one line of the error log).
    int failuresReported() const { return m_errors.count; }

  private:
    /// Shows the window's single controls; the status text at once, as the load runs without
    /// returning to the event loop.
    void showState();
    /// Repaints the whole window now and lets it show what changed, taking no input.
    void repaintWindow();

    /// The error log, with a count of the lines handed to it.
    struct CountingLogReport final : ErrorReport {
        void failed(std::string_view line) override {
            ++count;
            log.failed(line);
        }
        ErrorLogReport log;
        int count = 0;
    };
    CountingLogReport m_errors;
    MainWindow& m_window;
    QElapsedTimer m_loadClock;
    qint64 m_statusPainted = 0;
    qint64 m_windowPainted = 0;
};

/// Gives the window its browse events and routes the folder change and the row events to the
/// browse code: the folder change to changeFolder, file check releases to fileCheckReleased, a
/// click on a station label to selectTraceRow with the trace display scrolled to the row, trace
/// toggle releases to traceToggleReleased; the zoom and reset buttons, the pointer on the trace
/// pictures and their wheel and keys to the zoom, reset and range-selection procedures. Every
/// handler logs what it cannot do as one line with its name.
void installBrowseEvents(MainWindow& window);

}  // namespace kalvo

#pragma once

#include <QElapsedTimer>
#include <string>

#include "browse/browse_view.h"
#include "sac/sac_reader.h"

namespace kalvo {

class MainWindow;

/// The main window as the folder scan and the load see it: the hourglass as the application's
/// override cursor, synchronous repaints, the row widgets of the Files page and the trace
/// viewport, selectTraceRow through the window and the readers' message box.
class WindowBrowseView : public BrowseView, public UserNotifier {
  public:
    explicit WindowBrowseView(MainWindow& window) : m_window(window) {}

    void setBusy(bool busy) override;
    void showSessionState() override;
    void repaintWindow() override;
    void showLoadProgress(int32_t i, int32_t count) override;
    void showFileRows() override;
    void removeTraceRows() override;
    void layoutFirstTraceRow(int32_t visibleRows, bool atLoading) override;
    void drawLoadedTrace(const TraceDrawing& drawing) override;
    void createTraceRow(int32_t k) override;
    void finishLoad() override;
    void selectTraceRow(int32_t row) override;
    void drawTrace(const TraceDrawing& drawing) override;
    void beginDrawingRows() override;
    void endDrawingRows() override;
    void setPictureVerticalScale(int32_t row, double top, double height) override;
    void showSelection(int32_t row) override;
    void scrollTracesToTop() override;
    UserNotifier& notifier() override { return *this; }
    /// The window writes every failure of the scan and the load to the error log.
    ErrorReport& errors() override { return m_errors; }

    /// A message box with one OK button, titled "Kalvo".
    void information(const std::string& text) override;

    /// Failures reported so far (each one line of the error log).
    int failuresReported() const { return m_errors.count; }

  private:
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

/// Gives the window its browse view and routes the folder change and the row events to the
/// browse code: the folder change to changeFolder, file check releases to fileCheckReleased, a
/// click on a station label to selectTraceRow with the trace display scrolled to the row, trace
/// toggle releases to traceToggleReleased; the zoom and reset buttons, the pointer on the trace
/// pictures and their wheel and keys to the zoom, reset and range-selection procedures. Every
/// handler logs what it cannot do as one line with its name.
void installBrowseView(MainWindow& window);

}  // namespace kalvo

#pragma once

#include <QObject>

#include "log/error_log.h"
#include "tools/header_save.h"

namespace kalvo {

class MainWindow;

/// "Save Header" under the header grid: its button writes the grid's cells into the
/// current trace's file with the hourglass shown (saveHeader). Cells that still show what
/// the grid showed keep the field's bytes of the file; blank cells are saved as undefined and
/// then read "NO VALUE". No message on success; failures go to the error log.
class HeaderSavePanel : public QObject {
    Q_OBJECT
  public:
    explicit HeaderSavePanel(MainWindow& window);

    /// The request the grid and the BrowseState make now.
    HeaderSaveRequest request() const;
    /// The Save Header button clicked; failures are logged (kLogHeaderSave), never thrown.
    void saveHeaderClicked();
    /// What the last save did.
    const HeaderSaveResult& lastResult() const { return m_lastResult; }

  private:
    MainWindow& m_window;
    HeaderSaveResult m_lastResult;
    // The tool's failures go to the error log.
    ErrorLogReport m_errors;
};

}  // namespace kalvo

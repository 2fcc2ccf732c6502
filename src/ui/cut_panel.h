#pragma once

#include <QObject>

#include "log/error_log.h"
#include "tools/cut.h"

namespace kalvo {

class MainWindow;

/// The "Cut and Save" frame of the Utils page: its "CUT and Save" button gathers the range texts,
/// the reference-time label, the three boxes and the loaded traces into a request and runs cutRange
/// with the hourglass shown. Without a range it shows the no-selection message. Afterwards, with
/// "View New Trace(s)" checked and "Overwrite" unchecked, it moves the folder list into the cut
/// folder (an ordinary folder change: the cut traces are scanned and loaded); with "View New
/// Trace(s)" unchecked it refreshes the folder list. With "Overwrite" it first asks once whether to
/// replace the original files, and afterwards loads the folder again, so that the window shows the
/// rewritten traces.
class CutPanel : public QObject {
    Q_OBJECT
  public:
    explicit CutPanel(MainWindow& window);

    /// The request the frame's controls and the BrowseState make now.
    CutRequest request() const;
    /// The "CUT and Save" button clicked; failures are logged (kLogCut), never thrown.
    void cutClicked();
    /// What the last run did.
    const CutResult& lastResult() const { return m_lastResult; }
    /// The question asked before originals are replaced ("Replace 3 original files with the
    /// selected range? This cannot be undone."), for `count` files.
    static QString overwriteQuestion(int count);

  private:
    MainWindow& m_window;
    CutResult m_lastResult;
    // The tool's failures go to the error log.
    ErrorLogReport m_errors;
};

}  // namespace kalvo

#pragma once

#include <QObject>

#include "log/error_log.h"
#include "tools/merge.h"

namespace kalvo {

class MainWindow;

/// The "Merge Overlapping Traces" frame of the Utils page: its Merge button runs mergeTraces on
/// every loaded trace with the hourglass shown and, when it wrote a file, moves the folder list
/// into the "Merge" folder (an ordinary folder change: it is scanned and loaded).
class MergePanel : public QObject {
    Q_OBJECT
  public:
    explicit MergePanel(MainWindow& window);

    /// The request the BrowseState makes now.
    MergeRequest request() const;
    /// The Merge button clicked; failures are logged (kLogMerge), never thrown.
    void mergeClicked();
    /// What the last run did.
    const MergeResult& lastResult() const { return m_lastResult; }

  private:
    MainWindow& m_window;
    MergeResult m_lastResult;
    // The tool's failures go to the error log.
    ErrorLogReport m_errors;
};

}  // namespace kalvo

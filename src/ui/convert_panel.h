#pragma once

#include <QObject>

#include "log/error_log.h"
#include "tools/convert.h"

namespace kalvo {

class MainWindow;

/// The "Convert" frame of the Utils page: its Convert button gathers the frame's options and
/// the loaded traces into a request, runs convertTraces with the hourglass shown, and refreshes the
/// folder list so that new sub-folders show.
class ConvertPanel : public QObject {
    Q_OBJECT
  public:
    explicit ConvertPanel(MainWindow& window);

    /// The request the frame's controls and the BrowseState make now.
    ConvertRequest request() const;
    /// The Convert button clicked; failures are logged (kLogConvert), never thrown.
    void convertClicked();
    /// What the last run did.
    const ConvertResult& lastResult() const { return m_lastResult; }

  private:
    MainWindow& m_window;
    ConvertResult m_lastResult;
    // The tool's failures go to the error log.
    ErrorLogReport m_errors;
};

}  // namespace kalvo

#pragma once

#include <QObject>
#include <vector>

#include "browse/browse_state.h"
#include "ui/window_state.h"

class QCheckBox;
class QLabel;

namespace kalvo {

class ScrollViewport;

/// The detected-file rows of the "Files" page (fileCheck(k), stationLabel(k), pathLabel(k)) inside
/// the files viewport. The rows show BrowseState.listedFiles; row 0 is created with the window and
/// never destroyed.
class FileRows : public QObject {
    Q_OBJECT
  public:
    /// Shows the files of `session` listed in `state`'s file rows.
    FileRows(BrowseState& session, WindowState& state, ScrollViewport& filesViewport,
             QObject* parent = nullptr);
    ~FileRows() override;

    /// Brings the widgets in line with BrowseState.listedFiles (creates, removes, updates rows).
    void show();

    /// The widgets of row k. Only rows on screen or near it have widgets of their own, taken
    /// from a small pool and given back when the row moves far from the view; asking for a
    /// row's widget gives it one, placed and showing the row's state (a far row's stays
    /// hidden). A pointer is good until the view scrolls, is resized or the rows change.
    QCheckBox* fileCheck(int k) const;
    QLabel* stationLabel(int k) const;
    QLabel* pathLabel(int k) const;
    int rowCount() const;
    /// Rows that have widgets now.
    int widgetCount() const;

  signals:
    /// A mouse button was released over fileCheck(k) (after a click toggled it).
    void fileCheckReleased(int k);
    /// stationLabel(k) was clicked.
    void stationLabelClicked(int k);

  private:
    struct Private;
    Private* d;
};

}  // namespace kalvo

#pragma once

#include <QObject>
#include <vector>

#include "browse/session.h"

class QCheckBox;
class QLabel;

namespace kalvo {

class ScrollViewport;

/// The detected-file rows of the "Files" page (ChkFiles(k), LblSTN(k), LblPath(k)) inside
/// FilesViewport. The rows show Session.FileRows; row 0 is created with the window and never
/// destroyed.
class FileRows : public QObject {
    Q_OBJECT
  public:
    FileRows(Session& session, ScrollViewport& filesViewport, QObject* parent = nullptr);
    ~FileRows() override;

    /// Brings the widgets in line with Session.FileRows (creates, removes, updates rows).
    void show();

    QCheckBox* ChkFiles(int k) const;
    QLabel* LblSTN(int k) const;
    QLabel* LblPath(int k) const;
    int rowCount() const;

  signals:
    /// A mouse button was released over ChkFiles(k) (after a click toggled it).
    void chkFilesReleased(int k);
    /// LblSTN(k) was clicked.
    void lblStnClicked(int k);

  private:
    struct Private;
    Private* d;
};

}  // namespace kalvo

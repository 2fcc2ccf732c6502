#pragma once

#include <QListWidget>

namespace kalvo {

/// The folder list: the chain of folders from the root down to the open folder, then
/// the open folder's sub-folders (hidden ones left out, by name without regard to case).
/// A double-click or Enter on an entry asks for that folder; the owner decides whether it
/// becomes the open one (setPath).
class FolderList : public QListWidget {
    Q_OBJECT
  public:
    explicit FolderList(QWidget* parent = nullptr);

    /// The open folder: absolute, without a trailing "/" (except the root "/").
    QString path() const;
    /// Opens `folder` when it is a folder that can be listed; false (and nothing changes)
    /// otherwise. Opening the folder that is already open lists it again.
    bool setPath(const QString& folder);
    /// Lists the open folder again.
    void refresh();

    /// Folder shown by row `row`, empty for no such row.
    QString folderAt(int row) const;
    /// Row of the open folder.
    int openRow() const;

  signals:
    /// An entry was double-clicked or Enter was pressed on it.
    void folderActivated(const QString& folder);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QString m_path;
};

/// Whether `folder` is a folder that can be opened and listed.
bool canOpenFolder(const QString& folder);

/// `folder` made absolute and clean ("/data/./a/" -> "/data/a"); symbolic links are kept.
QString normalFolderPath(const QString& folder);

}  // namespace kalvo

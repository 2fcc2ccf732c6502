#pragma once

#include <QObject>
#include <QString>

class QAction;
class QDropEvent;
class QFileDialog;
class QLineEdit;
class QMenu;
class QMimeData;

namespace kalvo {

class MainWindow;

/// The ways of opening a folder besides the folder list: File > "Open Folder..." (Ctrl+O) with
/// the folder dialog, File > "Recent Folders" (the last ten folders that held traces, kept
/// between runs), the path field of the Browse page (Enter opens what was typed) and a folder
/// or a file dropped on the window (a file opens its folder). Each opens the folder as the
/// folder list does, scan and load included.
class FolderOpening : public QObject {
    Q_OBJECT
  public:
    FolderOpening(MainWindow& window, QMenu& fileMenu, QAction* before, QLineEdit& pathField);

    QAction* openFolderAction() const { return m_open; }
    QMenu* recentMenu() const { return m_recent; }
    /// The folder dialog while it is open; nullptr otherwise.
    QFileDialog* dialog() const { return m_dialog; }

    /// Opens the folder dialog (not blocking); choosing a folder opens it.
    void chooseFolder();
    /// Opens the folder of a dropped item: a folder, or a file's folder. False when the data
    /// names no local folder or file that can be opened.
    bool openDropped(const QMimeData& data);
    /// Whether dropped data names a local folder or file.
    static bool canOpen(const QMimeData& data);
    /// A folder change found traces: it heads the recent folders.
    void remember(const QString& folder);
    /// Fills the Recent Folders menu from what is kept.
    void showRecent();

  private:
    void openTyped();

    MainWindow& m_window;
    QLineEdit& m_pathField;
    QAction* m_open = nullptr;
    QMenu* m_recent = nullptr;
    QFileDialog* m_dialog = nullptr;
};

}  // namespace kalvo

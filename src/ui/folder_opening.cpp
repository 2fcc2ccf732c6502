/*
 * Takes a folder from a dialog, the recent menu, typed text or dropped data and passes it to
 * MainWindow::openFolder. Typed text is tested with canOpenFolder beforehand, while a recent entry
 * reports a failure after openFolder has returned false. remember stores a folder in ViewSettings
 * and rebuilds the menu from there, so the settings hold the list and the menu only mirrors it.
 */
#include "ui/folder_opening.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "ui/folder_list.h"
#include "ui/main_window.h"
#include "ui/view_settings.h"

namespace kalvo {

namespace {

/// The folder a dropped item stands for: itself, or a file's folder; empty for anything else.
QString droppedFolder(const QMimeData& data) {
    if (!data.hasUrls())
        return {};
    // The first URL naming an existing local item decides; later ones are ignored. A dropped
    // "/data/a" gives itself, a file "/data/a/x" gives "/data/a".
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo item(url.toLocalFile());
        if (item.isDir())
            return item.absoluteFilePath();
        if (item.exists())
            return item.absolutePath();
    }
    return {};
}

}  // namespace

FolderOpening::FolderOpening(MainWindow& window, QMenu& fileMenu, QAction* before,
                             QLineEdit& pathField)
    : QObject(&window), m_window(window), m_pathField(pathField) {
    m_open = new QAction("&Open Folder...", &fileMenu);
    m_open->setShortcut(QKeySequence::Open);
    // Application-wide, so the shortcut also works while another window of the program is active.
    m_open->setShortcutContext(Qt::ApplicationShortcut);
    fileMenu.insertAction(before, m_open);
    m_recent = new QMenu("&Recent Folders", &fileMenu);
    fileMenu.insertMenu(before, m_recent);
    connect(m_open, &QAction::triggered, this, &FolderOpening::chooseFolder);
    connect(&m_pathField, &QLineEdit::returnPressed, this, &FolderOpening::openTyped);
    showRecent();
}

void FolderOpening::chooseFolder() {
    // One dialog at a time: asking again brings the open one to the front.
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    m_dialog = new QFileDialog(&m_window, "Open Folder");
    m_dialog->setObjectName("openFolderDialog");
    m_dialog->setFileMode(QFileDialog::Directory);
    m_dialog->setOption(QFileDialog::ShowDirsOnly, true);
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    const std::string& current = m_window.browseState().folder;
    m_dialog->setDirectory(current.empty() ? QDir::currentPath() : QString::fromStdString(current));
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &QFileDialog::fileSelected, this,
            [this](const QString& folder) { m_window.openFolder(folder); });
    // The dialog deletes itself on closing, so the pointer must be reset here; otherwise the next
    // chooseFolder would raise a destroyed dialog.
    connect(m_dialog, &QObject::destroyed, this, [this] { m_dialog = nullptr; });
    // Returns at once; the choice arrives later through fileSelected, and cancelling emits nothing
    // there.
    m_dialog->open();
}

bool FolderOpening::canOpen(const QMimeData& data) {
    return !droppedFolder(data).isEmpty();
}

bool FolderOpening::openDropped(const QMimeData& data) {
    const QString folder = droppedFolder(data);
    return !folder.isEmpty() && m_window.openFolder(folder);
}

void FolderOpening::openTyped() {
    const QString typed = m_pathField.text();
    if (typed.isEmpty())
        return;
    // mid(1) drops just the "~" and keeps the slash, so "~/data" becomes the home path plus
    // "/data". A lone "~" or "~name" is not expanded.
    const QString path = QDir::cleanPath(
        typed.startsWith(QLatin1String("~/")) ? QDir::homePath() + typed.mid(1) : typed);
    if (!canOpenFolder(path)) {
        m_window.showResult(
            QStringLiteral("%1: no such folder, or it cannot be opened").arg(typed));
        return;
    }
    m_window.openFolder(path);
}

void FolderOpening::remember(const QString& folder) {
    QString clean = QDir::cleanPath(folder);
    if (clean.isEmpty())
        return;
    // Stored first, because showRecent reads the list back from the settings.
    ViewSettings::addRecentFolder(clean);
    showRecent();
}

void FolderOpening::showRecent() {
    m_recent->clear();
    const QStringList folders = ViewSettings::recentFolders();
    for (const QString& folder : folders) {
        QAction* item = m_recent->addAction(folder);
        connect(item, &QAction::triggered, this, [this, folder] {
            if (!m_window.openFolder(folder))
                m_window.showResult(
                    QStringLiteral("%1: no such folder, or it cannot be opened").arg(folder));
        });
    }
    m_recent->setEnabled(!folders.isEmpty());
}

}  // namespace kalvo

/*
 * Presents one open folder as a flat list: its ancestors from the root down, the folder itself,
 * then its sub-folders, indented two blanks per level. Every entry stores its full path as item
 * data, and activation, folderAt and openRow work from that path, not from the visible text. A
 * double-click or Enter only emits folderActivated; the rows change when setPath accepts a folder
 * and has refresh rebuild them.
 */
#include "ui/folder_list.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

namespace kalvo {

namespace {
constexpr int kPathRole = Qt::UserRole;
}

bool canOpenFolder(const QString& folder) {
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

QString normalFolderPath(const QString& folder) {
    // A relative path is resolved against the working directory first, so cleanPath then works on
    // an absolute one.
    return QDir::cleanPath(QDir(folder).absolutePath());
}

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
    setObjectName("folderList");
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item)
            emit folderActivated(item->data(kPathRole).toString());
    });
}

QString FolderList::path() const {
    return m_path;
}

bool FolderList::setPath(const QString& folder) {
    const QString target = normalFolderPath(folder);
    // Tested before m_path is touched, so a refused folder leaves both path and rows as they were.
    if (!canOpenFolder(target))
        return false;
    m_path = target;
    refresh();
    return true;
}

void FolderList::refresh() {
    clear();
    if (m_path.isEmpty())
        return;
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // The chain from the root down to the open folder, each one step further in.
    QStringList chain;
    // For "/data/a" this prepends "/data/a", "/data" and "/", leaving the root first. The second
    // test ends the walk at any path that is its own parent, which would otherwise repeat forever.
    for (QString at = m_path;; at = QFileInfo(at).path()) {
        chain.prepend(at);
        if (at == "/" || QFileInfo(at).path() == at)
            break;
    }
    int depth = 0;
    for (const QString& folder : chain) {
        const QString name = folder == "/" ? QStringLiteral("/") : QFileInfo(folder).fileName();
        auto* item = new QListWidgetItem(open, QString(depth * 2, ' ') + name, this);
        item->setData(kPathRole, folder);
        item->setToolTip(folder);
        ++depth;
    }
    setCurrentRow(openRow());
    QDir dir(m_path);
    const QStringList names =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(closed, QString(depth * 2, ' ') + name, this);
        item->setData(kPathRole, dir.filePath(name));
        item->setToolTip(dir.filePath(name));
    }
    if (QListWidgetItem* current = this->item(openRow())) {
        QFont bold = current->font();
        bold.setBold(true);
        current->setFont(bold);
        scrollToItem(current);
    }
}

QString FolderList::folderAt(int row) const {
    const QListWidgetItem* it = item(row);
    return it ? it->data(kPathRole).toString() : QString();
}

int FolderList::openRow() const {
    for (int row = 0; row < count(); ++row)
        if (folderAt(row) == m_path)
            return row;
    // Reached when no folder is open; item(-1) is null, which refresh and folderAt both check.
    return -1;
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        emit folderActivated(currentItem()->data(kPathRole).toString());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

}  // namespace kalvo

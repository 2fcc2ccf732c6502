/*
 * Fills a combo box with the folders browsing can start from and keeps its selection in step with
 * the current folder. The mount table's text is parsed by a free function that touches no widget,
 * and its points are added after the root and home folders. Each entry stores its plain path as
 * item data, which both the notification and the matching read, because the caption can carry a
 * suffix.
 */
#include "ui/drive_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <sstream>

namespace kalvo {

namespace {

// Must stay the role that addItem() uses for its data argument, since reload() stores the paths
// that way.
constexpr int kPathRole = Qt::UserRole;

// Kernel and virtual file systems: no place for recordings.
constexpr std::array<std::string_view, 24> kVirtualTypes = {
    "proc",       "sysfs",    "devtmpfs",  "devpts",      "cgroup",          "cgroup2",
    "securityfs", "pstore",   "bpf",       "debugfs",     "tracefs",         "mqueue",
    "hugetlbfs",  "fusectl",  "configfs",  "binfmt_misc", "autofs",          "rpc_pipefs",
    "nsfs",       "efivarfs", "selinuxfs", "ramfs",       "fuse.gvfsd-fuse", "fuse.portal"};

// Turns a backslash followed by three octal digits into one character: "\040" gives 0*64 + 4*8 + 0
// = 32, a space. A backslash without three such digits after it is copied as it stands.
std::string decodeMountField(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const auto octal = field.substr(i + 1, 3);
            if (std::all_of(octal.begin(), octal.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>((octal[0] - '0') * 64 + (octal[1] - '0') * 8 +
                                         (octal[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The character after the prefix must be a slash, so "/proc/fs" lies below "/proc" but "/process"
// does not. A folder counts as below itself.
bool below(std::string_view path, std::string_view folder) {
    return path == folder ||
           (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
            path[folder.size()] == '/');
}

}  // namespace

std::vector<std::string> volumeMountPoints(std::string_view procMounts) {
    std::vector<std::string> points;
    std::istringstream lines{std::string(procMounts)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type))
            continue;
        // Decoded only after the line has been split at white space; decoding earlier would break
        // a path containing a space into two fields.
        point = decodeMountField(point);
        if (point.empty() || point[0] != '/')
            continue;
        if (std::find(kVirtualTypes.begin(), kVirtualTypes.end(), type) != kVirtualTypes.end())
            continue;
        if (below(point, "/proc") || below(point, "/sys") || below(point, "/dev"))
            continue;
        if (std::find(points.begin(), points.end(), point) == points.end())
            points.push_back(point);
    }
    return points;
}

int placeHolding(const std::vector<std::string>& places, std::string_view folder) {
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const std::string& place = places[i];
        const bool holds =
            place == "/" ? !folder.empty() && folder[0] == '/' : below(folder, place);
        // For "/media/disk/a" among "/", "/media/disk" and "/media", the second wins with the
        // longest path. Of equal lengths the first stays.
        if (holds && (best < 0 || place.size() > bestLength)) {
            best = static_cast<int>(i);
            bestLength = place.size();
        }
    }
    return best;
}

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    setObjectName("driveBox");
    reload();
    // The activated signal comes only from a choice by the user, so filling the list or following
    // a folder asks for no folder change.
    connect(this, &QComboBox::activated, this,
            [this](int index) { emit placeChosen(placePath(index)); });
}

void DriveList::reload() {
    clear();
    std::vector<QString> places{QStringLiteral("/"), QDir::homePath()};
    QFile mounts("/proc/mounts");
    // When the mount table can't be opened, the list still offers the root and home folders.
    if (mounts.open(QIODevice::ReadOnly)) {
        const QByteArray text = mounts.readAll();
        for (const std::string& point :
             volumeMountPoints(std::string_view(text.constData(), text.size())))
            places.push_back(QString::fromStdString(point));
    }
    for (const QString& place : places) {
        // A file bound into the tree (a container's /etc/hosts) is no place to browse.
        if (findData(place, kPathRole) >= 0 || !QFileInfo(place).isDir())
            continue;
        const QString caption = place == QDir::homePath() ? place + "  (home)" : place;
        addItem(caption, place);
    }
}

QString DriveList::placePath(int index) const {
    return itemData(index, kPathRole).toString();
}

void DriveList::followFolder(const QString& folder) {
    std::vector<std::string> places;
    for (int i = 0; i < count(); ++i)
        places.push_back(placePath(i).toStdString());
    // The places were gathered in entry order, so the index found is also the combo box index. If
    // none holds the folder, the selection stays as it was.
    const int index = placeHolding(places, folder.toStdString());
    if (index < 0)
        return;
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
}

}  // namespace kalvo

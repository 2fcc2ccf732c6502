#pragma once

#include <QComboBox>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo {

/// The drive list: the places a folder can be chosen from, the root "/", the home
/// folder and every mounted volume. Choosing one asks for its folder (placeChosen).
class DriveList : public QComboBox {
    Q_OBJECT
  public:
    explicit DriveList(QWidget* parent = nullptr);

    /// Fills the list again: "/", the home folder, then the mount points of /proc/mounts.
    void reload();
    /// Folder of entry `index`.
    QString placePath(int index) const;
    /// Selects, without any notification, the place that holds `folder` (the longest match).
    void followFolder(const QString& folder);

  signals:
    /// The user chose the place with this folder.
    void placeChosen(const QString& folder);
};

/// Mount points of real volumes in the text of /proc/mounts: octal escapes ("\040") decoded,
/// kernel file systems (proc, sysfs, cgroup, ...) and everything below /proc, /sys and /dev
/// left out, each one once, in the order of the text.
std::vector<std::string> volumeMountPoints(std::string_view procMounts);

/// Index of the place whose folder holds `folder` with the longest match, or -1.
int placeHolding(const std::vector<std::string>& places, std::string_view folder);

}  // namespace kalvo

#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "browse/view_options.h"

namespace kalvo {

/// The window's choices kept between runs (QSettings of the application "kalvo", in
/// $XDG_CONFIG_HOME/kalvo/kalvo.conf): the Options menu and the recent folders.
class ViewSettings {
  public:
    /// The options as they were left; the defaults where nothing was kept.
    static ViewOptions options();
    static void setTimeAxis(TimeAxisMode mode);
    static void setTogether(bool on);
    static void setReadOnly(bool on);

    /// The folders opened last, the latest first, at most kRecentFolders.
    static QStringList recentFolders();
    /// Puts `folder` at the head of the recent folders (once).
    static void addRecentFolder(const QString& folder);
    static constexpr int kRecentFolders = 10;
};

/// "utc" or "seconds" (the `--time-axis` values); nothing for any other text.
std::optional<TimeAxisMode> timeAxisNamed(const QString& name);

}  // namespace kalvo

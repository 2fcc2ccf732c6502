/*
 * Keeps the view options and the recent folders in the user's QSettings store, each value under
 * its own key. Nothing is cached here: each call opens the store anew, so a read sees what the
 * last setter wrote.
 */
#include "ui/view_settings.h"

#include <QSettings>

namespace kalvo {

namespace {

constexpr const char* kTimeAxisKey = "view/timeAxis";
constexpr const char* kTogetherKey = "view/together";
constexpr const char* kReadOnlyKey = "view/readOnly";
constexpr const char* kRecentKey = "recentFolders";

// The setters use the result as a temporary, whose destructor writes the change out at the end of
// the statement.
QSettings store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "kalvo", "kalvo");
}

}  // namespace

std::optional<TimeAxisMode> timeAxisNamed(const QString& name) {
    if (name == QLatin1String("utc"))
        return TimeAxisMode::Utc;
    if (name == QLatin1String("seconds"))
        return TimeAxisMode::Seconds;
    return std::nullopt;
}

ViewOptions ViewSettings::options() {
    const QSettings settings = store();
    ViewOptions options;
    // Missing or unknown text falls back to Seconds.
    options.timeAxis =
        timeAxisNamed(settings.value(kTimeAxisKey).toString()).value_or(TimeAxisMode::Seconds);
    options.together = settings.value(kTogetherKey, false).toBool();
    options.readOnly = settings.value(kReadOnlyKey, false).toBool();
    return options;
}

void ViewSettings::setTimeAxis(TimeAxisMode mode) {
    // These words must match the ones timeAxisNamed reads back.
    store().setValue(kTimeAxisKey, mode == TimeAxisMode::Utc ? "utc" : "seconds");
}

void ViewSettings::setTogether(bool on) {
    store().setValue(kTogetherKey, on);
}

void ViewSettings::setReadOnly(bool on) {
    store().setValue(kReadOnlyKey, on);
}

QStringList ViewSettings::recentFolders() {
    QStringList folders = store().value(kRecentKey).toStringList();
    folders.removeAll(QString());
    while (folders.size() > kRecentFolders)
        folders.removeLast();
    return folders;
}

void ViewSettings::addRecentFolder(const QString& folder) {
    QStringList folders = recentFolders();
    // Removing first moves a known folder to the head instead of listing it twice: with A, B, C
    // kept, adding C gives C, A, B. The comparison is exact, so two spellings of one path count as
    // two folders.
    folders.removeAll(folder);
    folders.prepend(folder);
    while (folders.size() > kRecentFolders)
        folders.removeLast();
    store().setValue(kRecentKey, folders);
}

}  // namespace kalvo

#pragma once

#include <QObject>

#include "browse/view_options.h"

class QAction;
class QMenu;

namespace kalvo {

/// The items of the Options menu: "Time axis" (seconds after the reference time, or UTC date
/// and time), "Move all traces together" and "Never change files while browsing". A choice the
/// user makes is remembered (ViewSettings) and reported; options set by the program (the
/// command line's) are shown, not remembered.
class OptionsMenu : public QObject {
    Q_OBJECT
  public:
    OptionsMenu(QMenu& menu, QObject* parent = nullptr);

    ViewOptions options() const { return m_options; }
    /// Shows `options` in the items, without remembering them or reporting a change.
    void setOptions(const ViewOptions& options);

    QAction* timeSeconds() const { return m_timeSeconds; }
    QAction* timeUtc() const { return m_timeUtc; }
    QAction* together() const { return m_together; }
    QAction* readOnly() const { return m_readOnly; }

  signals:
    /// The user changed an option; `options` holds all of them.
    void optionsChanged(const ViewOptions& options);

  private:
    void chosen();

    ViewOptions m_options;
    QAction* m_timeSeconds = nullptr;
    QAction* m_timeUtc = nullptr;
    QAction* m_together = nullptr;
    QAction* m_readOnly = nullptr;
};

}  // namespace kalvo

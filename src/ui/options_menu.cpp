/*
 * Keeps the checkable menu items and one stored ViewOptions in step. Setting options from the
 * program updates both silently, while a user's click rebuilds the options from the items,
 * compares them with the stored copy, saves the differences and emits one signal.
 */
#include "ui/options_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "ui/view_settings.h"

namespace kalvo {

OptionsMenu::OptionsMenu(QMenu& menu, QObject* parent) : QObject(parent) {
    QMenu* axis = menu.addMenu("&Time axis");
    // A QActionGroup is exclusive by default, so checking one time axis unchecks the other.
    auto* group = new QActionGroup(this);
    m_timeSeconds = axis->addAction("&Seconds after the reference time");
    m_timeUtc = axis->addAction("&UTC date and time");
    for (QAction* action : {m_timeSeconds, m_timeUtc}) {
        action->setCheckable(true);
        group->addAction(action);
    }
    m_together = menu.addAction("&Move all traces together");
    m_together->setCheckable(true);
    m_readOnly = menu.addAction("&Never change files while browsing");
    m_readOnly->setCheckable(true);
    setOptions(m_options);
    // QAction emits triggered on activation but not on setChecked(), so setOptions() never leads
    // back into chosen().
    for (QAction* action : {m_timeSeconds, m_timeUtc, m_together, m_readOnly})
        connect(action, &QAction::triggered, this, &OptionsMenu::chosen);
}

void OptionsMenu::setOptions(const ViewOptions& options) {
    m_options = options;
    m_timeSeconds->setChecked(options.timeAxis == TimeAxisMode::Seconds);
    m_timeUtc->setChecked(options.timeAxis == TimeAxisMode::Utc);
    m_together->setChecked(options.together);
    m_readOnly->setChecked(options.readOnly);
}

void OptionsMenu::chosen() {
    ViewOptions next;
    next.timeAxis = m_timeUtc->isChecked() ? TimeAxisMode::Utc : TimeAxisMode::Seconds;
    next.together = m_together->isChecked();
    next.readOnly = m_readOnly->isChecked();
    // Only what the user changed is remembered: an option given at start stays this run's.
    if (next.timeAxis != m_options.timeAxis)
        ViewSettings::setTimeAxis(next.timeAxis);
    if (next.together != m_options.together)
        ViewSettings::setTogether(next.together);
    if (next.readOnly != m_options.readOnly)
        ViewSettings::setReadOnly(next.readOnly);
    // Clicking the axis that is already checked still triggers its action; nothing differs then,
    // so no change is reported.
    if (next.timeAxis == m_options.timeAxis && next.together == m_options.together &&
        next.readOnly == m_options.readOnly)
        return;
    // Stored before the signal, so a slot that calls options() already gets the new values.
    m_options = next;
    emit optionsChanged(next);
}

}  // namespace kalvo

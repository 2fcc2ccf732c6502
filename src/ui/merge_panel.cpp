/*
 * Runs the merge tool from the Utils page: a click turns the browse state and the join-all box
 * into a request, and the result decides whether the folder list moves and what the status bar
 * says.
 */
#include "ui/merge_panel.h"
#include "tools/tool_messages.h"

#include <QCheckBox>
#include <QPushButton>

#include "browse/busy_guard.h"
#include "browse/tool_requests.h"
#include "sac/log_prefixes.h"
#include "ui/guarded.h"
#include "ui/left_pages.h"
#include "ui/main_window.h"

namespace kalvo {

MergePanel::MergePanel(MainWindow& window) : QObject(&window), m_window(window) {
    connect(window.utilsPage()->mergeButton(), &QPushButton::clicked, this,
            &MergePanel::mergeClicked);
}

MergeRequest MergePanel::request() const {
    MergeOptions options;
    options.joinAll = m_window.utilsPage()->joinAllBox()->isChecked();
    return mergeRequest(m_window.browseState(), options);
}

void MergePanel::mergeClicked() {
    guarded(kLogMerge, [&] {
        BusyGuard busy(*m_window.browseEvents());
        // Cleared first, so a merge that throws leaves an empty result, not the previous run's.
        m_lastResult = MergeResult{};
        m_lastResult = mergeTraces(request(), m_errors);
        if (!m_lastResult.openFolder.empty())
            m_window.moveFolderList(QString::fromStdString(m_lastResult.openFolder));
        m_window.showResult(QString::fromStdString(mergeMessage(m_lastResult)));
    });
}

}  // namespace kalvo

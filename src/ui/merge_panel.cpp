#include "ui/merge_panel.h"
#include "tools/tool_messages.h"

#include <QCheckBox>
#include <QPushButton>

#include "browse/busy_guard.h"
#include "trace/mseed_trace.h"
#include "ui/guarded.h"
#include "ui/left_pages.h"
#include "ui/main_window.h"

namespace kalvo {

MergePanel::MergePanel(MainWindow& window) : QObject(&window), m_window(window) {
    connect(window.utilsPage()->CmdMerge(), &QPushButton::clicked, this,
            &MergePanel::CmdMerge_Click);
}

MergeRequest MergePanel::request() const {
    const Session& s = m_window.session();
    MergeRequest r;
    r.currentFolder = s.CurrentFolder;
    r.joinAll = m_window.utilsPage()->ChkJoinAll()->isChecked();
    for (int32_t at = 0; at < s.TraceCount; ++at) {
        const TraceRecord& trace = s.traces.at(static_cast<size_t>(at));
        r.traces.push_back({trace.path, trace.sac, trace.original, mseedOutputName(trace)});
    }
    return r;
}

void MergePanel::CmdMerge_Click() {
    guarded("MergeFiles ", [&] {
        BusyGuard busy(*m_window.browseView());
        m_lastResult = MergeResult{};
        m_lastResult = MergeFiles(request(), m_errors);
        if (!m_lastResult.openFolder.empty())
            m_window.moveFolderList(QString::fromStdString(m_lastResult.openFolder));
        m_window.showResult(QString::fromStdString(mergeMessage(m_lastResult)));
    });
}

}  // namespace kalvo

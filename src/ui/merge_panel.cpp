#include "ui/merge_panel.h"

#include <QPushButton>

#include "browse/busy_guard.h"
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
    for (int32_t i = 1; i <= s.TraceCount; ++i)
        r.traces.push_back({s.TracePath(i), s.TraceHeader(i), s.TraceWave(i).Original});
    return r;
}

void MergePanel::CmdMerge_Click() {
    guarded("MergeFiles ", [&] {
        BusyGuard busy(*m_window.browseView());
        m_lastResult = MergeFiles(request(), m_errors);
        if (!m_lastResult.openFolder.empty())
            m_window.moveFolderList(QString::fromStdString(m_lastResult.openFolder));
    });
}

}  // namespace kalvo

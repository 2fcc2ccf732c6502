#include "ui/convert_panel.h"
#include "tools/tool_messages.h"

#include <QCheckBox>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include "browse/busy_guard.h"
#include "trace/mseed_trace.h"
#include "ui/folder_list.h"
#include "ui/guarded.h"
#include "ui/left_pages.h"
#include "ui/main_window.h"
#include "ui/processing_control.h"

namespace kalvo {

ConvertPanel::ConvertPanel(MainWindow& window) : QObject(&window), m_window(window) {
    connect(window.utilsPage()->CmdConvert(), &QPushButton::clicked, this,
            &ConvertPanel::CmdConvert_Click);
}

ConvertRequest ConvertPanel::request() const {
    const UtilsPage& page = *m_window.utilsPage();
    const Session& s = m_window.session();
    ConvertRequest r;
    r.option =
        page.ConvertOption(0)->isChecked() ? ConvertOption::PcToUnix : ConvertOption::OneColumnText;
    r.overwrite = page.ChkOvrConvert(0)->isChecked();
    r.headerInfo = page.ChkOvrConvert(1)->isChecked();
    r.applyToAll = page.ChkOvrConvert(2)->isChecked();
    r.currentTrace = s.CurrentTrace;
    r.refTime = s.RefTime;
    r.currentFolder = s.CurrentFolder;
    r.decimalPoint = QLocale::system().decimalPoint().toStdString();
    const ProcessingOptions& processing = m_window.processingControl()->options();
    if (page.ChkProcessedConvert()->isChecked() && processing.active())
        r.processing = processing;
    // The raw samples: what the window shows may be processed, and the tool processes them
    // itself when asked.
    for (int32_t at = 0; at < s.TraceCount; ++at) {
        const TraceRecord& trace = s.traces.at(static_cast<size_t>(at));
        r.traces.push_back({trace.path, trace.sac, trace.original, s.isRowChecked(at),
                            trace.isMseed(), mseedOutputName(trace)});
    }
    return r;
}

void ConvertPanel::CmdConvert_Click() {
    guarded("Convert ", [&] {
        BusyGuard busy(*m_window.browseView());
        const ConvertRequest r = request();
        m_lastResult = ConvertResult{};
        m_lastResult = Convert(r, m_errors);
        busy.release();
        m_window.browsePage()->DirList()->refresh();
        m_window.showResult(QString::fromStdString(
            convertMessage(m_lastResult, r.overwrite && r.option != ConvertOption::OneColumnText)));
    });
}

}  // namespace kalvo

#include "ui/convert_panel.h"

#include <QCheckBox>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include "browse/busy_guard.h"
#include "ui/folder_list.h"
#include "ui/guarded.h"
#include "ui/left_pages.h"
#include "ui/main_window.h"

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
    for (int32_t i = 1; i <= s.TraceCount; ++i)
        r.traces.push_back(
            {s.TracePath(i), s.TraceHeader(i), s.TraceWave(i).Display, s.isRowChecked(i - 1)});
    return r;
}

void ConvertPanel::CmdConvert_Click() {
    guarded("Convert ", [&] {
        BusyGuard busy(*m_window.browseView());
        m_lastResult = Convert(request(), m_errors);
        busy.release();
        m_window.browsePage()->DirList()->refresh();
    });
}

}  // namespace kalvo

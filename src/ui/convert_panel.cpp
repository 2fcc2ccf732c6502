/*
 * Runs the conversion tool from the Utils page. A button click collects the controls, the
 * processing options and the loaded traces into one request, hands it to convertTraces, then
 * refreshes the folder list and shows a result message. The outcome stays in a member, so it can
 * still be read after the run.
 */
#include "ui/convert_panel.h"
#include "tools/tool_messages.h"

#include <QCheckBox>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include "browse/busy_guard.h"
#include "browse/tool_requests.h"
#include "sac/log_prefixes.h"
#include "ui/folder_list.h"
#include "ui/guarded.h"
#include "ui/left_pages.h"
#include "ui/main_window.h"
#include "ui/processing_control.h"

namespace kalvo {

ConvertPanel::ConvertPanel(MainWindow& window) : QObject(&window), m_window(window) {
    connect(window.utilsPage()->convertButton(), &QPushButton::clicked, this,
            &ConvertPanel::convertClicked);
}

ConvertRequest ConvertPanel::request() const {
    const UtilsPage& page = *m_window.utilsPage();
    ConvertOptions options;
    // Only the first radio button is tested, so one-column text is also what results when neither
    // is checked.
    options.option =
        page.convertChoice(0)->isChecked() ? ConvertOption::PcToUnix : ConvertOption::OneColumnText;
    options.overwrite = page.convertOptionBox(0)->isChecked();
    options.headerInfo = page.convertOptionBox(1)->isChecked();
    options.applyToAll = page.convertOptionBox(2)->isChecked();
    options.decimalPoint = QLocale::system().decimalPoint().toStdString();
    const ProcessingOptions& processing = m_window.processingControl()->options();
    // Processing is attached only when the box is checked and some processing is active; otherwise
    // the field keeps its default.
    if (page.convertProcessedBox()->isChecked() && processing.active())
        options.processing = processing;
    return convertRequest(m_window.browseState(), options);
}

void ConvertPanel::convertClicked() {
    guarded(kLogConvert, [&] {
        BusyGuard busy(*m_window.browseEvents());
        const ConvertRequest r = request();
        // Cleared first, so that a throw from convertTraces leaves an empty result and not the
        // previous run's.
        m_lastResult = ConvertResult{};
        m_lastResult = convertTraces(r, m_errors);
        busy.release();
        m_window.browsePage()->folderList()->refresh();
        // The overwrite flag counts in the message only for conversions other than one-column
        // text.
        m_window.showResult(QString::fromStdString(
            convertMessage(m_lastResult, r.overwrite && r.option != ConvertOption::OneColumnText)));
    });
}

}  // namespace kalvo

/*
 * Cuts the selected time range out of the loaded traces and saves it. A click builds a request
 * from the controls and the browse state, checks that it has a range, asks before originals are
 * replaced, and only then runs cutRange. What the window shows next depends on the result and on
 * the view and overwrite boxes.
 */
#include "ui/cut_panel.h"
#include "tools/tool_messages.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include "browse/busy_guard.h"
#include "browse/tool_requests.h"
#include "log/error_log.h"
#include "sac/log_prefixes.h"
#include "ui/folder_list.h"
#include "ui/guarded.h"
#include "ui/left_pages.h"
#include "ui/main_window.h"
#include "ui/processing_control.h"

namespace kalvo {

CutPanel::CutPanel(MainWindow& window) : QObject(&window), m_window(window) {
    connect(window.utilsPage()->cutButton(), &QPushButton::clicked, this, &CutPanel::cutClicked);
}

CutRequest CutPanel::request() const {
    const UtilsPage& page = *m_window.utilsPage();
    const BrowseState& s = m_window.browseState();
    CutOptions options;
    options.applyToAll = page.cutApplyAllBox()->isChecked();
    options.overwrite = page.cutOverwriteBox()->isChecked();
    const ProcessingOptions& processing = m_window.processingControl()->options();
    // Both conditions are needed: a checked box with no active processing leaves the field at its
    // default, like an unchecked box.
    if (page.cutProcessedBox()->isChecked() && processing.active())
        options.processing = processing;
    return cutRequest(s, s.selection, options);
}

void CutPanel::cutClicked() {
    // A return inside this lambda ends only the lambda; the message step after it still runs.
    guarded(kLogCut, [&] {
        const UtilsPage& page = *m_window.utilsPage();
        BrowseEvents& events = *m_window.browseEvents();
        const CutRequest r = request();
        if (!hasCutRange(r)) {
            m_lastResult = CutResult{};
            m_lastResult.noSelection = true;
            events.notifier().information(kNoSelectionText);
            return;
        }
        if (r.overwrite) {
            // The files the run would replace: the checked traces, or the current one.
            int count = 0;
            // Without applyToAll only the current trace can count, and it must be checked too.
            // With currentIndex 2 the count is 1 if trace 2 is checked and otherwise 0; with
            // applyToAll and traces 0, 2 and 5 checked it is 3.
            for (int32_t i = 0; i < static_cast<int32_t>(r.traces.size()); ++i)
                if ((r.applyToAll || i == r.currentIndex) &&
                    r.traces[static_cast<std::size_t>(i)].checked)
                    ++count;
            if (count == 0)
                return;
            // No is the default button, so pressing Enter by reflex replaces nothing.
            const auto answer =
                QMessageBox::question(&m_window, QStringLiteral("Kalvo"), overwriteQuestion(count),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes) {
                // A refusal drops the earlier run's result, so lastResult() doesn't report files
                // this click never wrote.
                m_lastResult = CutResult{};
                return;
            }
        }
        // Created after the question, so the busy state doesn't cover the time spent waiting for
        // an answer.
        BusyGuard busy(events);
        m_lastResult = CutResult{};
        m_lastResult = cutRange(r, m_errors);
        // The window shows what the files hold now, not what they held.
        if (r.overwrite && !m_lastResult.written.empty())
            m_window.openFolder(QString::fromStdString(r.currentFolder));
        // Tested after the reload above: a run that replaced some files and then failed still gets
        // its folder loaded again, but goes no further.
        if (!m_lastResult.ok())
            return;
        const bool viewNew = page.viewCutDataBox()->isChecked();
        if (viewNew && !page.cutOverwriteBox()->isChecked()) {
            // Nothing written means no folder was made, and there is nothing new to show.
            if (m_lastResult.cutFolder.empty())
                return;
            if (!m_window.moveFolderList(QString::fromStdString(m_lastResult.cutFolder)))
                logError(std::string(kLogCut) + "the folder \"" + m_lastResult.cutFolder +
                         "\" cannot be opened");
        } else if (!viewNew) {
            m_window.browsePage()->folderList()->refresh();
        }
    });
    // Stands outside the lambda, so the busy guard has already been destroyed when the message is
    // shown.
    if (const std::string message = cutMessage(m_lastResult); !message.empty())
        m_window.showResult(QString::fromStdString(message));
}

QString CutPanel::overwriteQuestion(int count) {
    return count == 1 ? QStringLiteral(
                            "Replace 1 original file with the selected range? This "
                            "cannot be undone.")
                      : QStringLiteral(
                            "Replace %1 original files with the selected range? This "
                            "cannot be undone.")
                            .arg(count);
}

}  // namespace kalvo

/*
 * Handles a click on the Header page's save button: it gathers the current trace's path and the
 * grid's cell data into a request, runs saveHeader, then carries the outcome back to the grid and
 * shows a message. The handler runs inside guarded, so an exception becomes a log line and skips
 * the remaining steps.
 */
#include "ui/header_save_panel.h"
#include "tools/tool_messages.h"

#include <QPushButton>

#include "browse/busy_guard.h"
#include "sac/log_prefixes.h"
#include "tools/header_grid_model.h"
#include "ui/guarded.h"
#include "ui/header_grid.h"
#include "ui/left_pages.h"
#include "ui/main_window.h"

namespace kalvo {

HeaderSavePanel::HeaderSavePanel(MainWindow& window) : QObject(&window), m_window(window) {
    connect(window.headerPage()->saveHeaderButton(), &QPushButton::clicked, this,
            &HeaderSavePanel::saveHeaderClicked);
}

HeaderSaveRequest HeaderSavePanel::request() const {
    const BrowseState& s = m_window.browseState();
    const HeaderGrid& grid = *m_window.headerGrid();
    HeaderSaveRequest r;
    r.path = s.traceAt(s.currentIndex).path;
    // The three arrays share one index: entry i is the same cell's text, baseline and edited flag.
    r.cells = grid.cellTexts();
    r.shown = grid.shownTexts();
    r.edited = grid.editedCells();
    return r;
}

void HeaderSavePanel::saveHeaderClicked() {
    guarded(kLogHeaderSave, [&] {
        const BrowseState& s = m_window.browseState();
        const TraceRecord& trace = s.traceAt(s.currentIndex);
        if (trace.isMseed()) {
            // Its file is miniSEED, shown with the header mseed2sac would write: never written.
            m_window.browseEvents()->notifier().information(
                "\"" + trace.path +
                "\" is a miniSEED file: it has no SAC header to save. Nothing was written.");
            return;
        }
        BusyGuard busy(*m_window.browseEvents());
        const HeaderSaveRequest r = request();
        m_lastResult = saveHeader(r, m_errors);
        HeaderGrid& grid = *m_window.headerGrid();
        // Must precede markSaved, which reads the cells back as the new baseline; filled later,
        // these cells would differ from it.
        for (const int k : m_lastResult.filledCells)
            grid.setCellText(k, std::string(kNoValueText));
        if (m_lastResult.ok())
            grid.markSaved();
        else
            grid.markRefused(m_lastResult.refusedCells);
        m_window.showResult(QString::fromStdString(headerSaveMessage(m_lastResult, r.path)));
    });
}

}  // namespace kalvo

/*
 * Takes the window's part in a load: drawn traces advance the progress line, reader messages go to
 * standard error, and the end of the load selects row 0 through the same method that serves other
 * selections.
 */
#include "cli/headless_view.h"

#include <ostream>

#include "browse/folder_scan.h"

namespace kalvo {

void HeadlessBrowseView::drawLoadedTrace(const TraceDrawing& drawing) {
    m_progress.update(drawing.traceNo, m_session.TraceCount, "loading");
}

void HeadlessBrowseView::finishLoad() {
    m_progress.clear();
    // The window gives tracePicture(0) the focus, which selects trace 1.
    if (m_session.TraceCount > 0 && !m_session.TraceRows.empty() && !m_session.FileRows.empty())
        selectTraceRow(0);
}

void HeadlessBrowseView::selectTraceRow(int32_t row) {
    applySelection(m_session, row);
}

void HeadlessBrowseView::information(const std::string& text) {
    ++m_messages;
    // The progress line is cleared before the message is written, so the two do not run together.
    m_progress.clear();
    m_err << "kalvo: " << text << '\n';
}

void prepareSession(Session& session) {
    session.CheckedRowColor = kCheckedRowColor;
    session.SelectedRowColor = kSelectedRowColor;
    session.UncheckedRowColor = kUncheckedRowColor;
}

}  // namespace kalvo

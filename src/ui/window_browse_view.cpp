#include "ui/window_browse_view.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>

#include "browse/folder_scan.h"
#include "controls/scroll_viewport.h"
#include "ui/file_rows.h"
#include "ui/guarded.h"
#include "ui/main_window.h"
#include "ui/tool_strip.h"
#include "ui/trace_rows.h"

namespace kalvo {

void WindowBrowseView::setBusy(bool busy) {
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void WindowBrowseView::showSessionState() {
    m_window.showSessionState();
    // The status text is repainted at once: the load runs without returning to the event loop.
    if (QLabel* info = m_window.toolStrip()->LblInfo(); info && info->isVisible())
        info->repaint();
}

void WindowBrowseView::repaintWindow() {
    m_window.repaint();
    // Lets the window show what changed without taking any input.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WindowBrowseView::showFileRows() {
    m_window.fileRows()->show();
}

void WindowBrowseView::removeTraceRows() {
    m_window.traceRows()->removeRows();
}

void WindowBrowseView::layoutFirstTraceRow(int16_t visibleRows, bool atLoading) {
    m_window.traceRows()->layoutFirstRow(visibleRows, atLoading);
}

void WindowBrowseView::drawLoadedTrace(int16_t i) {
    m_window.traceRows()->drawLoadedTrace(i);
}

void WindowBrowseView::createTraceRow(int16_t k) {
    m_window.traceRows()->createRow(k);
}

void WindowBrowseView::finishLoad() {
    // The focus that Pic(0) receives selects trace 1. A window that is not active (or a Pic(0)
    // that had the focus already) gets no focus event, so the selection is made here.
    if (!m_window.traceRows()->finishLoad())
        m_window.SelectTrace(0);
}

void WindowBrowseView::SelectTrace(int16_t row) {
    m_window.SelectTrace(row);
}

void WindowBrowseView::information(const std::string& text) {
    QMessageBox::information(&m_window, QStringLiteral("Kalvo"), QString::fromStdString(text));
}

void installBrowseView(MainWindow& window) {
    auto owned = std::make_unique<WindowBrowseView>(window);
    WindowBrowseView* view = owned.get();
    window.setBrowseView(std::move(owned));
    MainWindow* w = &window;
    window.setFolderChangeHook([w, view](const std::string& folderPath) {
        FolderChange(w->session(), *view, folderPath);
    });

    QObject::connect(window.fileRows(), &FileRows::chkFilesReleased, &window, [w, view](int k) {
        guarded("ChkFiles_MouseUp ",
                [&] { ChkFilesReleased(w->session(), *view, static_cast<int16_t>(k)); });
    });
    QObject::connect(window.fileRows(), &FileRows::lblStnClicked, &window, [w](int k) {
        guarded("LblSTN_Click ", [&] {
            const auto row = static_cast<int16_t>(k);
            w->SelectTrace(row);
            ScrollViewport* traces = w->traceViewport();
            traces->setCurrentPosV(
                stationClickScrollPosition(traces->ViewPortHeight(), row, w->session().TraceCount));
        });
    });
    QObject::connect(window.traceRows(), &TraceRows::chkStnReleased, &window, [w, view](int k) {
        guarded("ChkSTN_MouseUp ",
                [&] { ChkSTNReleased(w->session(), *view, static_cast<int16_t>(k)); });
    });
}

}  // namespace kalvo

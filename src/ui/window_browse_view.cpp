#include "ui/window_browse_view.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include "browse/folder_scan.h"
#include "browse/range_selection.h"
#include "browse/zoom_reset.h"
#include "controls/scroll_viewport.h"
#include "display/trace_surface.h"
#include "sac/log_prefixes.h"
#include "ui/file_rows.h"
#include "ui/guarded.h"
#include "ui/main_window.h"
#include "ui/pick_controller.h"
#include "ui/processing_control.h"
#include "ui/tool_strip.h"
#include "ui/trace_rows.h"
#include "ui/trace_shortcuts.h"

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
    if (QLabel* info = m_window.toolStrip()->statusLabel(); info && info->isVisible())
        info->repaint();
}

void WindowBrowseView::showLoadProgress(int32_t i, int32_t count) {
    (void)count;
    // The first traces' texts are painted one by one; after them the status text is painted
    // at most once a frame, and after half a second the whole window repaints every tenth of
    // a second (rows appear as their traces arrive), taking no input.
    constexpr int kEveryTextPainted = 32;
    constexpr qint64 kFrameMs = 16;
    constexpr qint64 kQuietMs = 500;
    constexpr qint64 kWindowFrameMs = 100;
    if (i <= 1 || !m_loadClock.isValid()) {
        m_loadClock.start();
        m_statusPainted = 0;
        m_windowPainted = 0;
    }
    m_window.showSessionState();
    const qint64 now = m_loadClock.elapsed();
    if (i <= kEveryTextPainted || now - m_statusPainted >= kFrameMs) {
        if (QLabel* info = m_window.toolStrip()->statusLabel(); info && info->isVisible())
            info->repaint();
        m_statusPainted = now;
    }
    if (now >= kQuietMs && now - m_windowPainted >= kWindowFrameMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_windowPainted = m_loadClock.elapsed();
    }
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

void WindowBrowseView::layoutFirstTraceRow(int32_t visibleRows, bool atLoading) {
    m_window.traceRows()->layoutFirstRow(visibleRows, atLoading);
}

void WindowBrowseView::drawLoadedTrace(const TraceDrawing& drawing) {
    m_window.traceRows()->drawLoadedTrace(drawing);
}

void WindowBrowseView::createTraceRow(int32_t k) {
    m_window.traceRows()->createRow(k);
}

void WindowBrowseView::finishLoad() {
    // The focus that tracePicture(0) receives selects trace 1. A window that is not active (or a
    // tracePicture(0) that had the focus already) gets no focus event, so the selection is made
    // here.
    if (!m_window.traceRows()->finishLoad())
        m_window.selectTraceRow(0);
}

void WindowBrowseView::selectTraceRow(int32_t row) {
    m_window.selectTraceRow(row);
}

void WindowBrowseView::drawTrace(const TraceDrawing& drawing) {
    m_window.traceRows()->drawTrace(drawing);
}

void WindowBrowseView::setPictureVerticalScale(int32_t row, double top, double height) {
    m_window.traceRows()->setPictureVerticalScale(row, top, height);
}

void WindowBrowseView::beginDrawingRows() {
    m_window.traceRows()->beginDrawingRows();
}

void WindowBrowseView::endDrawingRows() {
    m_window.traceRows()->endDrawingRows();
}

void WindowBrowseView::showSelection(int32_t row) {
    m_window.traceRows()->showSelection(row);
}

void WindowBrowseView::scrollTracesToTop() {
    m_window.traceViewport()->setCurrentPosV(0);
    m_window.traceViewport()->setCurrentPosH(0);
}

void WindowBrowseView::information(const std::string& text) {
    QMessageBox::information(&m_window, QStringLiteral("Kalvo"), QString::fromStdString(text));
}

namespace {

// The zoom and reset buttons, "Zoom All", and the pointer, wheel and keys of the trace
// pictures.
void installTraceDisplay(MainWindow& window, WindowBrowseView& view) {
    MainWindow* w = &window;
    WindowBrowseView* v = &view;
    ToolStrip* strip = window.toolStrip();
    const auto zoom = [w, v](int i) {
        guarded(kLogZoomButton, [&] { pressZoomButton(w->session(), *v, i); });
    };
    const auto reset = [w, v] { resetCurrentTrace(w->session(), *v); };
    const auto resetAll = [w, v] { resetAllTraces(w->session(), *v); };
    for (int i = 0; i < kZoomButtons; ++i)
        QObject::connect(strip->zoomButton(i), &QToolButton::clicked, w, [zoom, i] { zoom(i); });
    QObject::connect(strip->resetButton(0), &QPushButton::clicked, w, reset);
    QObject::connect(strip->resetButton(1), &QPushButton::clicked, w, resetAll);
    QObject::connect(strip->zoomAllBox(), &QCheckBox::toggled, w,
                     [w](bool on) { w->session().zoomAll = on; });

    TraceRows* rows = window.traceRows();
    QObject::connect(rows, &TraceRows::pictureMousePressed, w, [w, v](int k, int button, double x) {
        guarded(kLogSelectionPress, [&] {
            selectionMousePressed(w->session(), *v, static_cast<int32_t>(k), button, x);
        });
    });
    QObject::connect(rows, &TraceRows::pictureMouseMoved, w, [w, v](int k, int button, double x) {
        guarded(kLogSelectionMove,
                [&] { selectionMouseMoved(w->session(), *v, static_cast<int32_t>(k), button, x); });
    });
    QObject::connect(rows, &TraceRows::pictureMouseReleased, w, [w, v](int k, int button) {
        guarded(kLogSelectionRelease,
                [&] { selectionMouseReleased(w->session(), *v, static_cast<int32_t>(k), button); });
    });
    const auto act = [zoom, reset, resetAll](int action) {
        const auto a = static_cast<TraceAction>(action);
        if (a == TraceAction::ResetTrace)
            reset();
        else if (a == TraceAction::ResetAll)
            resetAll();
        else
            zoom(zoomButtonOf(a));
    };
    QObject::connect(rows, &TraceRows::pictureKeyAction, w,
                     [act](int, int action) { act(action); });
    // The wheel acts on the trace under the pointer: that picture takes the focus first,
    // which makes its trace current.
    QObject::connect(
        rows, &TraceRows::pictureWheelAction, w, [w, v, rows, act](int k, int action, double x) {
            if (k >= w->session().TraceCount)
                return;
            if (TraceSurface* pic = rows->tracePicture(k); pic && !pic->hasFocus())
                pic->setFocus(Qt::MouseFocusReason);
            if (w->session().currentRow != k)
                guarded(kLogSelectTrace, [&] { w->selectTraceRow(static_cast<int32_t>(k)); });
            // The horizontal zoom keeps the time under the pointer where it is.
            const auto a = static_cast<TraceAction>(action);
            if (a == TraceAction::ZoomInHorizontally || a == TraceAction::ZoomOutHorizontally) {
                guarded(kLogZoomButton, [&] {
                    const TraceSurface* pic = rows->tracePicture(k);
                    zoomAboutTime(w->session(), *v, x, a == TraceAction::ZoomInHorizontally,
                                  {pic->scaleLeft(), pic->scaleRight()});
                });
                return;
            }
            act(action);
        });
}

}  // namespace

void installBrowseView(MainWindow& window) {
    auto owned = std::make_unique<WindowBrowseView>(window);
    WindowBrowseView* view = owned.get();
    window.setBrowseView(std::move(owned));
    MainWindow* w = &window;
    window.setFolderChangeHook([w, view](const std::string& folderPath) {
        const int before = view->failuresReported();
        w->processingControl()->cancel();
        changeFolder(w->session(), *view, folderPath);
        w->folderOpened(QString::fromStdString(folderPath), view->failuresReported() - before);
        // The traces of the new folder take the processing chosen, once they are loaded.
        w->processingControl()->processLoadedTraces();
    });

    QObject::connect(window.fileRows(), &FileRows::fileCheckReleased, &window, [w, view](int k) {
        guarded(kLogFileCheck,
                [&] { fileCheckReleased(w->session(), *view, static_cast<int32_t>(k)); });
    });
    QObject::connect(window.fileRows(), &FileRows::stationLabelClicked, &window, [w](int k) {
        guarded(kLogStationLabel, [&] {
            const auto row = static_cast<int32_t>(k);
            w->selectTraceRow(row);
            ScrollViewport* traces = w->traceViewport();
            traces->setCurrentPosV(
                stationClickScrollPosition(traces->ViewPortHeight(), row, w->session().TraceCount));
        });
    });
    QObject::connect(
        window.traceRows(), &TraceRows::traceToggleReleased, &window, [w, view](int k) {
            guarded(kLogTraceToggle,
                    [&] { traceToggleReleased(w->session(), *view, static_cast<int32_t>(k)); });
        });
    installTraceDisplay(window, *view);
    new PickController(window);
}

}  // namespace kalvo

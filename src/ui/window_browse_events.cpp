/*
 * Connects the browsing logic and the main window in both directions. WindowBrowseEvents receives
 * what the browse functions report, brings the window state up to date through the follow
 * functions and has the rows, the tool strip and the viewport show it. installBrowseEvents wires
 * the widgets' signals to browse functions and hands them the same events object, so the effects
 * of a click come back along the same path. The window takes ownership of that object, while the
 * connections hold plain pointers to it.
 */
#include "ui/window_browse_events.h"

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
#include "ui/row_selection.h"
#include "ui/tool_strip.h"
#include "ui/trace_rows.h"
#include "ui/trace_shortcuts.h"
#include "ui/window_state.h"

namespace kalvo {

// Qt keeps override cursors on a stack, so each busy(true) needs its own busy(false); one left out
// keeps the wait cursor on.
void WindowBrowseEvents::busy(bool on) {
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

// repaint() paints the label immediately instead of at the next pass of the event loop, so the
// text appears even while the caller keeps the thread busy.
void WindowBrowseEvents::showState() {
    m_window.showSessionState();
    if (QLabel* info = m_window.toolStrip()->statusLabel(); info && info->isVisible())
        info->repaint();
}

// Paints the window, then handles pending events except user input. Clicks and keys stay queued
// until later, so none of them can start another browse action in the middle of the running one.
void WindowBrowseEvents::repaintWindow() {
    m_window.repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WindowBrowseEvents::stageReached(BrowseStage stage) {
    // The window state takes in the stage first, so the cases below show it as it is now.
    followStage(m_window.windowState(), stage, m_window.browseState());
    switch (stage) {
        case BrowseStage::FolderChanged:
        case BrowseStage::ScanStarted:
            showState();
            break;
        case BrowseStage::FileConverted:
            followRows(m_window.windowState(), {RowsChange::FileRows}, m_window.browseState());
            m_window.fileRows()->show();
            repaintWindow();
            break;
        case BrowseStage::FilesListed:
        case BrowseStage::LoadStarted:
            showState();
            repaintWindow();
            break;
        case BrowseStage::TracesLoaded:
            showState();
            break;
        case BrowseStage::LoadEnded:
            // The focus that tracePicture(0) receives selects trace 1. A window that is not
            // active (or a tracePicture(0) that had the focus already) gets no focus event, so
            // the selection is made here.
            if (!m_window.traceRows()->finishLoad())
                m_window.selectTraceRow(0);
            break;
        case BrowseStage::FolderLoaded:
            repaintWindow();
            break;
        case BrowseStage::ResetStarted:
            showState();
            m_window.traceViewport()->setVerticalPosition(0);
            m_window.traceViewport()->setHorizontalPosition(0);
            break;
    }
}

void WindowBrowseEvents::rowsChanged(const RowsChanged& change) {
    WindowState& state = m_window.windowState();
    switch (change.change) {
        case RowsChange::FileRows:
            followRows(state, change, m_window.browseState());
            m_window.fileRows()->show();
            break;
        case RowsChange::RowsRemoved:
            followRows(state, change, m_window.browseState());
            m_window.traceRows()->removeRows();
            m_window.fileRows()->show();
            break;
        case RowsChange::TraceRowsLaidOut: {
            // The load shows its visible-plots count; the reset of all traces showed it as it
            // began and paints the emptied viewport first.
            const int32_t visible = visiblePlotsCount(state, m_window.browseState().traceCount());
            if (change.atLoading)
                showState();
            else
                repaintWindow();
            // Row 0 gets its size here, which has to happen before a TraceRowAdded: createRow
            // gives the later rows the size of row 0.
            m_window.traceRows()->layoutFirstRow(visible, change.atLoading);
            followRows(state, change, m_window.browseState());
            break;
        }
        case RowsChange::TraceRowAdded:
            // The state must hold the row before createRow runs, because the new row shows what
            // the window state has for it.
            followRows(state, change, m_window.browseState());
            m_window.traceRows()->createRow(change.row);
            break;
    }
}

// Limits how much painting a long load pays for. The text is painted for each of the first 32
// traces, then at most every 16 ms; other events are handled only from 500 ms after the clock
// started, at most every 100 ms. If trace 40 arrives 7 ms after the last painted text, its text is
// not painted at once; a trace arriving 16 ms after it is.
void WindowBrowseEvents::progress(int32_t i, int32_t count) {
    constexpr int kEveryTextPainted = 32;
    constexpr qint64 kFrameMs = 16;
    constexpr qint64 kQuietMs = 500;
    constexpr qint64 kWindowFrameMs = 100;
    followProgress(m_window.windowState(), i, count);
    if (i < 1) {
        // Before the first trace is read: its text is shown at once.
        showState();
        return;
    }
    // Trace 1 restarts the clock for a new load. The validity check covers a count that starts
    // higher, since elapsed() means nothing on a clock that was never started.
    if (i == 1 || !m_loadClock.isValid()) {
        m_loadClock.start();
        m_statusPainted = 0;
        m_windowPainted = 0;
    }
    // The state is shown for each trace; only the immediate painting below is rationed.
    m_window.showSessionState();
    const qint64 now = m_loadClock.elapsed();
    if (i <= kEveryTextPainted || now - m_statusPainted >= kFrameMs) {
        if (QLabel* info = m_window.toolStrip()->statusLabel(); info && info->isVisible())
            info->repaint();
        m_statusPainted = now;
    }
    if (now >= kQuietMs && now - m_windowPainted >= kWindowFrameMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Read again instead of using now, because handling the events takes time itself: the next
        // 100 ms count from their end.
        m_windowPainted = m_loadClock.elapsed();
    }
}

// A loaded trace enters the window state before it is drawn, since drawLoadedTrace also shows the
// row's caption. A redraw leaves that state alone.
void WindowBrowseEvents::traceDrawn(const TraceDrawing& drawing, DrawnAs as) {
    if (as == DrawnAs::Loaded) {
        followLoadedTrace(m_window.windowState(), drawing, m_window.browseState());
        m_window.traceRows()->drawLoadedTrace(drawing);
    } else {
        m_window.traceRows()->drawTrace(drawing);
    }
}

// The two calls form a bracket: rows on screen drawn in between are queued and painted together at
// the end, so a begin without its end leaves them unpainted.
void WindowBrowseEvents::rowsDrawing(bool begin) {
    if (begin)
        m_window.traceRows()->beginDrawingRows();
    else
        m_window.traceRows()->endDrawingRows();
}

void WindowBrowseEvents::selectionChanged(const SelectionChange& change) {
    followSelection(m_window.windowState(), change, m_window.browseState());
    // A change without a start scale keeps the picture's vertical scale as it is.
    if (change.startScale)
        m_window.traceRows()->setPictureVerticalScale(change.row, change.startScale->top,
                                                      change.startScale->height);
    m_window.traceRows()->showSelection(change.row);
    m_window.showSessionState();
}

// Returns only once the user has closed the box; a nested event loop runs until then. The text is
// taken as UTF-8.
void WindowBrowseEvents::information(const std::string& text) {
    QMessageBox::information(&m_window, QStringLiteral("Kalvo"), QString::fromStdString(text));
}

namespace {

// The zoom and reset buttons, "Zoom All", and the pointer, wheel and keys of the trace
// pictures.
void installTraceDisplay(MainWindow& window, WindowBrowseEvents& events) {
    // The lambdas below outlive this call, so they copy these pointers instead of referring to the
    // parameters. The window is the context object of the connections, so Qt drops them when it is
    // destroyed.
    MainWindow* w = &window;
    WindowBrowseEvents* v = &events;
    ToolStrip* strip = window.toolStrip();
    const auto zoom = [w, v](int i) {
        guarded(kLogZoomButton, [&] { pressZoomButton(w->browseState(), *v, i); });
    };
    const auto reset = [w, v] { resetCurrentTrace(w->browseState(), *v); };
    const auto resetAll = [w, v] { resetAllTraces(w->browseState(), *v); };
    for (int i = 0; i < kZoomButtons; ++i)
        QObject::connect(strip->zoomButton(i), &QToolButton::clicked, w, [zoom, i] { zoom(i); });
    QObject::connect(strip->resetButton(0), &QPushButton::clicked, w, reset);
    QObject::connect(strip->resetButton(1), &QPushButton::clicked, w, resetAll);
    // Toggling the box redraws nothing; it only stores the choice in the session.
    QObject::connect(strip->zoomAllBox(), &QCheckBox::toggled, w,
                     [w](bool on) { w->browseState().zoomAll = on; });

    TraceRows* rows = window.traceRows();
    QObject::connect(rows, &TraceRows::pictureMousePressed, w, [w, v](int k, int button, double x) {
        guarded(kLogSelectionPress, [&] {
            selectionMousePressed(w->browseState(), *v, w->windowState().selectionTexts,
                                  static_cast<int32_t>(k), button, x);
        });
    });
    QObject::connect(rows, &TraceRows::pictureMouseMoved, w, [w, v](int k, int button, double x) {
        guarded(kLogSelectionMove, [&] {
            selectionMouseMoved(w->browseState(), *v, w->windowState().selectionTexts,
                                static_cast<int32_t>(k), button, x);
        });
    });
    QObject::connect(rows, &TraceRows::pictureMouseReleased, w, [w, v](int k, int button) {
        guarded(kLogSelectionRelease, [&] {
            selectionMouseReleased(w->browseState(), *v, static_cast<int32_t>(k), button);
        });
    });
    // Keys and wheel turns share the functions behind the buttons, so they act just as a click
    // does. The resets are sorted out first because zoomButtonOf gives -1 for them, which is no
    // button number.
    const auto act = [zoom, reset, resetAll](int action) {
        const auto a = static_cast<TraceAction>(action);
        if (a == TraceAction::ResetTrace)
            reset();
        else if (a == TraceAction::ResetAll)
            resetAll();
        else
            zoom(zoomButtonOf(a));
    };
    // The row is ignored: a key arrives at the focused picture, and receiving the focus has
    // already made its trace current.
    QObject::connect(rows, &TraceRows::pictureKeyAction, w,
                     [act](int, int action) { act(action); });
    // The wheel acts on the trace under the pointer: that picture takes the focus first,
    // which makes its trace current.
    QObject::connect(
        rows, &TraceRows::pictureWheelAction, w, [w, v, rows, act](int k, int action, double x) {
            // Row 0 exists even without traces, so a turn over it in an empty session (k = 0,
            // count 0) ends here.
            if (k >= w->browseState().traceCount())
                return;
            if (TraceSurface* pic = rows->tracePicture(k); pic && !pic->hasFocus())
                pic->setFocus(Qt::MouseFocusReason);
            // Setting the focus may raise no focus event, for instance in an inactive window. The
            // row is then selected here, as the actions below would otherwise work on the trace
            // that was current before.
            if (w->browseState().currentRow != k)
                guarded(kLogSelectTrace, [&] { w->selectTraceRow(static_cast<int32_t>(k)); });
            // The horizontal zoom keeps the time under the pointer where it is.
            const auto a = static_cast<TraceAction>(action);
            if (a == TraceAction::ZoomInHorizontally || a == TraceAction::ZoomOutHorizontally) {
                guarded(kLogZoomButton, [&] {
                    // The picture is asked for again because a pointer from tracePicture is good
                    // only until the view scrolls or the rows change.
                    const TraceSurface* pic = rows->tracePicture(k);
                    zoomAboutTime(w->browseState(), *v, x, a == TraceAction::ZoomInHorizontally,
                                  {pic->scaleLeft(), pic->scaleRight()});
                });
                // The zoom is done; going on to act() would zoom a second time.
                return;
            }
            act(action);
        });
}

}  // namespace

// Call it once per window, after its tool strip, rows and viewport exist: the connections are made
// on those widgets, and a second call would make each of them twice.
void installBrowseEvents(MainWindow& window) {
    auto owned = std::make_unique<WindowBrowseEvents>(window);
    // Taken before the move below, which leaves the unique_ptr empty.
    WindowBrowseEvents* events = owned.get();
    window.setBrowseEvents(std::move(owned));
    MainWindow* w = &window;
    window.setFolderChangeHook([w, events](const std::string& folderPath) {
        // failuresReported() is a running count, so the difference gives the failures of this
        // folder change alone: 3 before and 5 after means 2 are passed to folderOpened.
        const int before = events->failuresReported();
        // Processing under way is cancelled before changeFolder replaces the traces it was started
        // for.
        w->processingControl()->cancel();
        changeFolder(w->browseState(), *events, folderPath);
        w->folderOpened(QString::fromStdString(folderPath), events->failuresReported() - before);
        // The traces of the new folder take the processing chosen, once they are loaded.
        w->processingControl()->processLoadedTraces();
    });

    QObject::connect(window.fileRows(), &FileRows::fileCheckReleased, &window, [w](int k) {
        guarded(kLogFileCheck, [&] { fileCheckReleased(*w, static_cast<int32_t>(k)); });
    });
    QObject::connect(window.fileRows(), &FileRows::stationLabelClicked, &window, [w](int k) {
        guarded(kLogStationLabel, [&] {
            const auto row = static_cast<int32_t>(k);
            // The row is selected first, then the view scrolls to it. The position is worked out
            // from the virtual height and the trace count, so it fits whatever row height the
            // current layout uses.
            w->selectTraceRow(row);
            ScrollViewport* traces = w->traceViewport();
            traces->setVerticalPosition(stationClickScrollPosition(traces->virtualHeight(), row,
                                                                   w->browseState().traceCount()));
        });
    });
    QObject::connect(window.traceRows(), &TraceRows::traceToggleReleased, &window, [w](int k) {
        guarded(kLogTraceToggle, [&] { traceToggleReleased(*w, static_cast<int32_t>(k)); });
    });
    installTraceDisplay(window, *events);
    new PickController(window);
}

}  // namespace kalvo

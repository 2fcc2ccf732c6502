/*
 * Turns key presses over a trace into changes of its picks, and writes the picks of the loaded
 * traces to a CSV file on request. The trace rows report pointer moves, which are remembered here,
 * and pass on keys, which act on the remembered position. Changes go through m_editor, which also
 * holds what can be undone; show() then redraws the markers, refreshes the header grid and puts
 * the message in the status bar. Saving as CSV reads the traces as they are and takes no part in
 * the undo history.
 */
#include "ui/pick_controller.h"

#include <QAction>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>

#include "display/trace_surface.h"
#include "display/waveform_plot.h"
#include "log/error_log.h"
#include "sac/log_prefixes.h"
#include "tools/pick_list.h"
#include "ui/guarded.h"
#include "ui/header_grid.h"
#include "ui/main_window.h"
#include "ui/trace_rows.h"

namespace kalvo {

PickController::PickController(MainWindow& window) : QObject(&window), m_window(window) {
    TraceRows* rows = window.traceRows();
    rows->setKeyHook([this](const QKeyEvent& key) { return handleKey(key); });
    // The key hook hands over the key event alone, so the row and the time under the pointer are
    // kept here for handleKey to use.
    connect(rows, &TraceRows::pictureMouseMoved, this, [this](int k, int, double x) {
        m_pointerRow = k;
        m_pointerX = x;
    });
    window.setMarkerTextAt([this](int k, double x) { return markerTextAt(k, x); });
    connect(rows, &TraceRows::pointerLeftPicture, this, [this](int k) { pointerLeft(k); });
    // A new load makes new traces: the changes made to the old ones cannot be undone there.
    connect(&window, &MainWindow::folderChosen, this, [this] { m_editor.clear(); });

    // Both insertions go in front of the exit action, so the menu reads Save Picks As, separator,
    // Exit.
    m_saveAs = new QAction(QStringLiteral("Save &Picks As..."), this);
    QMenu* file = window.fileDropDown();
    file->insertAction(window.exitAction(), m_saveAs);
    file->insertSeparator(window.exitAction());
    connect(m_saveAs, &QAction::triggered, this, [this] { chooseCsvFile(); });
}

bool PickController::handleKey(const QKeyEvent& key) {
    // The mask drops the keypad flag, so a digit typed on the number pad still compares equal to
    // NoModifier.
    const Qt::KeyboardModifiers modifiers =
        key.modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool undo = key.key() == Qt::Key_Z && modifiers == Qt::ControlModifier;
    const bool remove = key.key() == Qt::Key_Delete && modifiers == Qt::NoModifier;
    std::optional<PickKey> pick;
    // Shift is let through so that a capital letter reaches pickKeyFor. The typed text is used,
    // not the key code, and must be one ASCII character, so the cast to char loses nothing; empty
    // or longer text leaves pick unset.
    if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
        const QString text = key.text();
        if (text.size() == 1 && text[0].unicode() < 0x80)
            pick = pickKeyFor(static_cast<char>(text[0].unicode()));
    }
    if (!undo && !remove && !pick)
        return false;
    BrowseState& session = m_window.browseState();
    // The returns inside this block leave just the lambda. A recognized key therefore counts as
    // handled even when no trace lies under the pointer or nothing changes.
    guarded(kLogPickKey, [&] {
        ErrorLogReport errors;
        if (undo) {
            const PickOutcome outcome = m_editor.undo(session.traces, errors);
            // The undo names no row: every row on screen is drawn again with its markers.
            for (int k = 0; k < static_cast<int>(session.traces.size()); ++k)
                if (m_window.traceRows()->tracePicture(k) &&
                    m_window.traceRows()->tracePicture(k)->isVisible())
                    m_window.traceRows()->redrawMarkers(k);
            // Row -1 makes show() give the message alone, since the rows were redrawn above and
            // the header grid is refreshed next.
            show(outcome, -1);
            if (session.currentIndex >= 0)
                showInHeaderGrid(session.currentIndex);
            return;
        }
        // The row is -1 when the pointer is over no picture. The upper bound matters too, because
        // a new load can bring fewer traces than the remembered row number.
        const int k = m_pointerRow;
        if (k < 0 || k >= session.traceCount())
            return;
        TraceRecord& trace = session.traces[static_cast<std::size_t>(k)];
        TraceSurface* pic = m_window.traceRows()->tracePicture(k);
        const std::shared_ptr<const TracePlot> plot = pic ? pic->recordedPlot() : nullptr;
        if (!plot || trace.original.empty())
            return;
        if (remove) {
            // The pointer and the markers go through the same mapping to pixels, so the reach is a
            // distance on screen and does not depend on the zoom.
            const ScaleMapping mapping = pic->mapping();
            const int near = markNear(plot->markers, mapping, mapping.xToPixel(m_pointerX));
            if (near < 0)
                return;
            // Two lookups lead to the header field: near is a position in the plot's markers, and
            // that entry's marker is a position in the trace's markers. With near 1 and plot
            // marker 1 holding 4, the field of trace marker 4 is removed. A position outside the
            // list makes at() throw.
            const int marker = trace.markers
                                   .at(static_cast<std::size_t>(
                                       plot->markers[static_cast<std::size_t>(near)].marker))
                                   .field;
            show(m_editor.removeMarker(session.traces, static_cast<std::size_t>(k), marker, errors),
                 k);
            return;
        }
        // This test must stay ahead of the sample search, which dereferences the start time.
        if (trace.sac.iftype != SacFileType::ITIME || !trace.meta.start) {
            show({false, false, "Picks are set on time series with a valid start only"}, k);
            return;
        }
        // The pointer's time counts from the session's reference time while samples count from the
        // trace's own start, so both are passed. A negative answer sets no pick.
        const int64_t sample = nearestSample(m_pointerX, traceTimeOf(session.referenceTime),
                                             *trace.meta.start, trace.sac.delta, trace.sac.npts);
        if (sample < 0)
            return;
        show(m_editor.setPick(session.traces, static_cast<std::size_t>(k), pick->marker, sample,
                              pick->label, errors),
             k);
    });
    return true;
}

// The message is shown in each case, also for a refused change; the redrawing needs both a real
// row and an actual change.
void PickController::show(const PickOutcome& outcome, int row) {
    if (row >= 0 && outcome.changed) {
        m_window.traceRows()->redrawMarkers(row);
        showInHeaderGrid(row);
    }
    m_result = QString::fromStdString(outcome.message);
    m_window.showResult(m_result);
}

void PickController::showInHeaderGrid(int row) {
    // The grid shows the current trace's header; typing not yet saved there is left alone.
    BrowseState& session = m_window.browseState();
    HeaderGrid* grid = m_window.headerGrid();
    // The optional texts are tested before they are dereferenced. Cells that differ from the texts
    // last shown mean unsaved typing, which showing the header again would overwrite.
    if (session.currentIndex != row || !grid->shownTexts() ||
        grid->cellTexts() != *grid->shownTexts())
        return;
    grid->showHeader(session.traces.at(static_cast<std::size_t>(row)).sac);
}

QString PickController::markerTextAt(int row, double x) const {
    const BrowseState& session = m_window.browseState();
    TraceSurface* pic = m_window.traceRows()->tracePicture(row);
    const std::shared_ptr<const TracePlot> plot = pic ? pic->recordedPlot() : nullptr;
    // The cast turns a negative row into a huge number, so this one comparison rejects both ends.
    if (!plot || static_cast<std::size_t>(row) >= session.traces.size())
        return {};
    const ScaleMapping mapping = pic->mapping();
    const int near = markNear(plot->markers, mapping, mapping.xToPixel(x));
    if (near < 0)
        return {};
    const TraceRecord& trace = session.traces[static_cast<std::size_t>(row)];
    const auto index =
        static_cast<std::size_t>(plot->markers[static_cast<std::size_t>(near)].marker);
    // A marker position past the end gives empty text here, whereas the Delete key's lookup
    // throws.
    if (index >= trace.markers.size())
        return {};
    return QString::fromStdString(markerText(trace.sac, trace.markers[index]));
}

void PickController::pointerLeft(int row) {
    // The pointer may already be on the next row when this arrives. If row 2 reports the leave
    // after row 3 reported a move, m_pointerRow is 3 and must be kept.
    if (row == m_pointerRow)
        m_pointerRow = -1;
}

bool PickController::savePicksAs(const QString& path) {
    // Collecting the rows and writing the file share one try block, so a failure in either is
    // logged, shown in the status bar and answered with false.
    try {
        ErrorLogReport errors;
        const std::vector<PickRow> rows = tracePickRows(m_window.browseState().traces, errors);
        writePicksCsv(path.toStdString(), rows, QLocale::system().decimalPoint().toStdString());
        m_result = QStringLiteral("%1 picks saved in %2").arg(rows.size()).arg(path);
        m_window.showResult(m_result);
        return true;
    } catch (const std::exception& e) {
        logError(std::string(kLogSavePicksAs) + e.what());
        m_result =
            QStringLiteral("The picks were not saved: %1").arg(QString::fromStdString(e.what()));
        m_window.showResult(m_result);
        return false;
    }
}

void PickController::chooseCsvFile() {
    const QString folder = QString::fromStdString(m_window.browseState().folder);
    const QString path = QFileDialog::getSaveFileName(&m_window, QStringLiteral("Save Picks As"),
                                                      folder + QStringLiteral("picks.csv"),
                                                      QStringLiteral("CSV files (*.csv)"));
    // The path is empty when the dialog was cancelled; the last message then stays as it was.
    if (!path.isEmpty())
        savePicksAs(path);
}

}  // namespace kalvo

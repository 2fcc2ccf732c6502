#pragma once

#include <cstdint>
#include <memory>

#include "sac/error_report.h"
#include "sac/sac_reader.h"
#include "signal/minmax_pyramid.h"
#include "trace/trace_drawing.h"

namespace kalvo {

/// What the folder scan and the load need of the window. The procedures keep their state in the
/// Session and tell the view when to show it; a window implements this with its widgets, tests
/// with a recorder, a command-line run with nothing at all.
class BrowseView {
  public:
    virtual ~BrowseView() = default;

    /// Hourglass on (true) or back to the default pointer (false); always paired.
    virtual void setBusy(bool busy) = 0;
    /// Session texts and states of single controls changed (caption, visibleTracesText, statusText,
    /// refTimeText, selectionTexts, tools enabled, tool strip, selected tab): show them.
    virtual void showSessionState() = 0;
    /// Repaint the whole window now (synchronously).
    virtual void repaintWindow() = 0;
    /// The load is about to read trace i of `count` and statusText says so: show it, as
    /// showSessionState() does. A window may paint the status text less often than once per
    /// trace when traces come faster than a screen shows them, and lets itself repaint (without
    /// taking input) while a load runs longer than about half a second.
    virtual void showLoadProgress(int32_t i, int32_t count) {
        (void)i, (void)count;
        showSessionState();
    }

    /// Session.FileRows changed (rows added, removed, texts or checks): show them.
    virtual void showFileRows() = 0;
    /// Session.TraceRows beyond row 0 were removed and row 0 hidden: drop their widgets.
    virtual void removeTraceRows() = 0;

    /// Geometry of row 0 for V visible rows (clear tracePicture(0), heights and widths of
    /// tracePicture(0) and traceToggle(0), the viewport's virtual height N x row height).
    /// `atLoading` picks the width factor 0.97 (loading) or 0.985 (reset of all traces).
    virtual void layoutFirstTraceRow(int32_t visibleRows, bool atLoading) = 0;
    /// Draws a trace just loaded (or reset) into its row over its whole length, shows the row
    /// with its caption and repaints it and the trace viewport.
    virtual void drawLoadedTrace(const TraceDrawing& drawing) = 0;
    /// Creates trace row k (k >= 1) below row k - 1 with row 0's size.
    virtual void createTraceRow(int32_t k) = 0;
    /// Crosshair pointers, tracePicture(0) focused (which selects trace 1), both scroll bars shown.
    virtual void finishLoad() = 0;

    /// Makes row `row` current: row colours (applySelection), currentRow/CurrentTrace, and the
    /// header grid filled with the current trace's header.
    virtual void selectTraceRow(int32_t row) = 0;

    // The trace display: zoom, shift, reset and the range selection. A view without trace
    // pictures (a command-line run, most tests) keeps the defaults, which show nothing.

    /// Draws a trace into its row again (a zoom, a shift, a reset, a selection). Repaints the
    /// row when it is on screen.
    virtual void drawTrace(const TraceDrawing& drawing) { (void)drawing; }
    /// Between these two calls several rows are drawn in a row (drawTrace); a view may paint
    /// them all at the end, with the same pictures. Every begin is followed by one end.
    virtual void beginDrawingRows() {}
    virtual void endDrawingRows() {}
    /// Changes only the vertical scale of tracePicture(row): top `top`, height `height` (y grows
    /// downwards for a positive height); the image and the horizontal scale stay.
    virtual void setPictureVerticalScale(int32_t row, double top, double height) {
        (void)row, (void)top, (void)height;
    }
    /// Session.TraceRows[row].selection changed: shows, moves or hides selectionBand(row).
    virtual void showSelection(int32_t row) { (void)row; }
    /// Scrolls the trace viewport to its top-left corner.
    virtual void scrollTracesToTop() {}

    /// The message box of the readers.
    virtual UserNotifier& notifier() = 0;
    /// Where the scan, the load and the readers they call report their failures, in order.
    virtual ErrorReport& errors() = 0;
};

}  // namespace kalvo

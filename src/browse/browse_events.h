#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/error_report.h"
#include "trace/trace_drawing.h"

namespace kalvo {

/// Where a folder change, a scan, a load or a reset of all traces has got to.
enum class BrowseStage {
    FolderChanged,  ///< a new folder: nothing is listed, the tools are off
    ScanStarted,    ///< the scan of the folder begins
    FileConverted,  ///< the scan rewrote a big-endian file in place (before listing it)
    FilesListed,    ///< the scan listed at least one file, the load follows
    LoadStarted,    ///< the load of the listed files begins
    TracesLoaded,   ///< every listed trace was loaded and drawn
    LoadEnded,      ///< the load or the reset of all traces is over (also after a failure)
    FolderLoaded,   ///< the scan's load is over and the pointer is back
    ResetStarted,   ///< the reset of all traces begins
};

/// Which rows changed.
enum class RowsChange {
    /// The listed files: rows added, texts or checks; the first row is shown while files are
    /// listed
    FileRows,
    /// Trace rows beyond row 0 removed, file rows beyond those of listedFiles too; both rows 0
    /// hidden
    RowsRemoved,
    /// Row 0 laid out anew for the traces listed, as many rows on screen as the window shows
    TraceRowsLaidOut,
    TraceRowAdded,  ///< trace row `row` added below the one before, row 0's size
};

struct RowsChanged {
    RowsChange change = RowsChange::FileRows;
    int32_t row = 0;         ///< TraceRowAdded: the new row
    bool atLoading = false;  ///< TraceRowsLaidOut: by a load (true) or a reset of all traces
};

/// How a trace came to be drawn.
enum class DrawnAs {
    Loaded,   ///< just loaded or reset: over its whole length, its row shown with its caption
    Redrawn,  ///< again after a zoom, a shift, a reset, a selection or processing
};

/// The right-button selection of a trace row changed: its band, the selection texts, or both.
struct SelectionChange {
    int32_t row = 0;
    /// What became of the row's selection band (see selectionPressedAt, selectionMovedTo).
    enum class Band {
        Unchanged,
        Started,  ///< shown, starting at `x`
        Moved,    ///< its far end follows the pointer to `x`
        Hidden,
    };
    Band band = Band::Unchanged;
    double x = 0.0;  ///< seconds on the common time axis
    /// When a selection starts: the vertical scale (top, height) under which the band spans the
    /// picture's whole height.
    struct VerticalScale {
        double top = 0.0;
        double height = 0.0;
    };
    std::optional<VerticalScale> startScale = std::nullopt;
};

/// A message box with one OK button: how the window tells the user what a reader or a tool
/// found (a path that is not a file, a cut with no range selected).
class UserNotifier {
  public:
    virtual ~UserNotifier() = default;
    virtual void information(const std::string& text) = 0;
};

/// What the browse procedures (folder change, scan, load, zoom, reset, range selection,
/// processing view) report as they go. They keep their state in the BrowseState and report what
/// changed; a window shows it, the command line follows the progress, tests record it. Every
/// event but the failures and the message box may be ignored.
class BrowseEvents {
  public:
    virtual ~BrowseEvents() = default;

    /// Where the procedures and the readers they call report their failures, in order.
    virtual ErrorReport& errors() = 0;
    /// The message box that shows the readers' messages.
    virtual UserNotifier& notifier() = 0;

    /// Busy (true) until the matching busy(false); always paired, also on failure.
    virtual void busy(bool on) { (void)on; }
    virtual void stageReached(BrowseStage stage) { (void)stage; }
    virtual void rowsChanged(const RowsChanged& change) { (void)change; }
    /// The load is about to read trace i of `count` (1-based); 0 before it reads any.
    virtual void progress(int32_t i, int32_t count) { (void)i, (void)count; }
    /// A trace was drawn into its row; `drawing` says what and where.
    virtual void traceDrawn(const TraceDrawing& drawing, DrawnAs as) { (void)drawing, (void)as; }
    /// Several rows are drawn between rowsDrawing(true) and rowsDrawing(false), which always
    /// follows: a window may paint them all at the end, with the same pictures.
    virtual void rowsDrawing(bool begin) { (void)begin; }
    virtual void selectionChanged(const SelectionChange& change) { (void)change; }
};

}  // namespace kalvo

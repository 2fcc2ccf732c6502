/*
 * Turns the events of the browse procedures into changes of a plain WindowState value, without
 * touching a widget. The functions keep nothing between calls: what one event leaves for the next
 * lies in the WindowState they are given, and the session is only read. Order matters for the
 * rows, because a trace row has to be added before its loaded trace or its selection is followed;
 * the checked access throws std::out_of_range otherwise. Both row lists keep at least their
 * element 0, which later rows copy from.
 */
#include "ui/window_state.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "browse/view_state.h"

#include "signal/calendar.h"
#include "signal/number_text.h"

namespace kalvo {

namespace {

// The visible-plots count that every folder change and scan puts into the box.
constexpr const char* kDefaultVisiblePlots = "9";

// "Files" is tab 2 of the left tab strip.
constexpr int kFilesTab = 2;

}  // namespace

// Each stage writes only the fields it names, so the rest carries over from earlier stages; the
// status text of the last load, for instance, outlives a folder change until progress or a new
// reference time replaces it.
void followStage(WindowState& state, BrowseStage stage, const BrowseState& session) {
    switch (stage) {
        case BrowseStage::FolderChanged:
            state.toolsEnabled = false;
            state.selectionTexts = {};
            state.visibleTracesText = kDefaultVisiblePlots;
            state.toolStripVisible = false;
            break;
        case BrowseStage::ScanStarted:
            state.caption = "Kalvo [" + session.folder + "]";
            state.visibleTracesText = kDefaultVisiblePlots;
            break;
        case BrowseStage::FilesListed:
            state.toolsEnabled = true;
            state.selectedTab = kFilesTab;
            break;
        case BrowseStage::LoadStarted:
            state.toolStripVisible = true;
            break;
        case BrowseStage::TracesLoaded:
            state.statusText = "Reference time= " + referenceTimeText(session);
            break;
        // Called for its effect on the typed text; the count it returns is not needed here.
        case BrowseStage::ResetStarted:
            visiblePlotsCount(state, session.traceCount());
            break;
        case BrowseStage::FileConverted:
        case BrowseStage::LoadEnded:
        case BrowseStage::FolderLoaded:
            break;
    }
}

// Without a reference the result is empty, so the status line then ends after "Reference time= ".
std::string referenceTimeText(const BrowseState& session) {
    const std::optional<DateTime> reference = session.axisReference();
    return reference ? reference->format(kDisplayPattern) : std::string();
}

void followProgress(WindowState& state, int32_t i, int32_t count) {
    state.statusText =
        i < 1 ? "Please wait loading... 1/" + signSpacedText(count)
              : "Please wait loading... " + signSpacedText(i) + "/" + signSpacedText(count);
}

// With N = 3, "0" becomes "3" and gives 3, "3.4" stays as typed and gives 3, and "7" becomes "3"
// and gives 3. With N = 0 the result is 0 whatever number was typed, so callers must cope with
// zero.
int32_t visiblePlotsCount(WindowState& state, int32_t N) {
    double value = typedNumber(state.visibleTracesText);
    if (value < 1.0) {
        state.visibleTracesText = std::to_string(N);
        value = N;
    }
    // A count above N is replaced by N before it is narrowed to 16 bits, so no typed number can
    // overflow. Rounding first keeps 3.4 for three traces as typed (it rounds to 3).
    const int64_t rounded = value > static_cast<double>(std::numeric_limits<int32_t>::max())
                                ? int64_t{N} + 1
                                : roundHalfEven(value);
    // The N + 1 chosen above for huge values exists only to land in this branch; it is formed in
    // 64 bits so that it cannot overflow.
    if (rounded > N) {
        state.visibleTracesText = std::to_string(N);
        return N;
    }
    return static_cast<int32_t>(rounded);
}

void followRows(WindowState& state, const RowsChanged& change, const BrowseState& session) {
    std::vector<TraceRowState>& rows = state.traceRows;
    switch (change.change) {
        case RowsChange::FileRows: {
            std::vector<FileRowView>& files = state.fileRows;
            const std::size_t wanted = std::max<std::size_t>(session.listedFiles.size(), 1);
            // Surplus rows are cut and surviving ones keep their state. With 3 files listed and
            // one row present, the loop below adds STN1 and STN2.
            files.resize(std::min(files.size(), wanted));
            while (files.size() < wanted) {
                FileRowView row;
                row.caption = "STN" + std::to_string(files.size());
                row.visible = true;
                row.background = files.front().background;
                files.push_back(row);
            }
            // The permanent rows of both lists are shown and hidden together.
            files.front().visible = session.traceCount() > 0;
            rows.at(0).visible = files.front().visible;
            break;
        }
        case RowsChange::RowsRemoved:
            rows.at(0).visible = false;
            rows.resize(1);
            state.fileRows.front().visible = false;
            // Only shrinks the list; missing file rows are created by the FileRows change.
            state.fileRows.resize(std::min(state.fileRows.size(),
                                           std::max<std::size_t>(session.listedFiles.size(), 1)));
            break;
        case RowsChange::TraceRowsLaidOut: {
            TraceRowState& first = rows.at(0);
            first.checked = true;
            first.emphasis = true;
            // During a load row 0 keeps its visibility here and is shown by followLoadedTrace once
            // its trace arrives.
            if (!change.atLoading) {
                first.visible = true;
                first.background = kResetToggleBack;
                state.fileRows.front().visible = true;
            }
            break;
        }
        case RowsChange::TraceRowAdded: {
            TraceRowState next;
            // Every new toggle takes over the checked state of traceToggle(0).
            next.checked = rows.at(0).checked;
            next.emphasis = next.checked;
            next.caption = "STN" + std::to_string(change.row);
            next.visible = true;
            // Rows from this one on are stale when the rows were not removed before.
            rows.resize(static_cast<std::size_t>(change.row));
            rows.push_back(next);
            break;
        }
    }
}

// The row index also picks the listed file, so both lists must hold it. The caption replaces the
// "STN" + k given when the row was added.
void followLoadedTrace(WindowState& state, const TraceDrawing& drawing,
                       const BrowseState& session) {
    TraceRowState& row = state.traceRows.at(static_cast<std::size_t>(drawing.row));
    row.visible = true;
    const ListedFile& file = session.listedFiles.at(static_cast<std::size_t>(drawing.row));
    row.caption = file.channelCode.empty() ? file.stationText : file.channelCode;
}

void followSelection(WindowState& state, const SelectionChange& change,
                     const BrowseState& session) {
    // Leaves before the row is looked up, so an unchanged band needs no valid row in the event.
    if (change.band == SelectionChange::Band::Unchanged)
        return;
    SelectionBand& band = state.traceRows.at(static_cast<std::size_t>(change.row)).selection;
    switch (change.band) {
        case SelectionChange::Band::Started:
            band = selectionPressedAt(change.x).band;
            break;
        case SelectionChange::Band::Moved:
            // Only the width changes; the left edge stays where the press put it, so Started has
            // to come first. The window start comes from the session's current trace, not from the
            // event's row.
            band.width =
                selectionMovedTo(change.x, session.traceAt(session.currentIndex).view.window.start,
                                 band.left)
                    .bandWidth;
            break;
        case SelectionChange::Band::Hidden:
            band.visible = false;
            break;
        case SelectionChange::Band::Unchanged:
            break;
    }
}

}  // namespace kalvo

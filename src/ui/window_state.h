#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browse/browse_events.h"
#include "browse/browse_state.h"
#include "trace/colour.h"
#include "trace/selection_texts.h"

namespace kalvo {

/// The row colours of the trace and file lists.
// The values 16053492, 15919826 and 12648447 are stored blue-green-red (&HF4F4F4, &HF2EAD2,
// &HC0FFFF); Rgb holds red-green-blue.
inline constexpr Rgb kCheckedRowColor = rgb(244, 244, 244);
inline constexpr Rgb kSelectedRowColor = rgb(210, 234, 242);
inline constexpr Rgb kUncheckedRowColor = rgb(255, 255, 192);

/// Background of traceToggle(0) after a reset of all traces.
inline constexpr Rgb kResetToggleBack = rgb(224, 224, 224);

/// What detected-file row k on the "Files" page shows besides its listed file.
struct FileRowView {
    std::string caption;  ///< fileCheck(k) caption ("STN" + k for created rows)
    bool visible = false;
    Rgb background = rgb(244, 244, 244);
};

/// State of trace row k in the trace viewport (its toggle, picture and selection band).
struct TraceRowState {
    bool checked = false;   ///< traceToggle(k)
    bool emphasis = false;  ///< bold caption; on exactly while checked
    std::string caption;    ///< the station label's text once loaded, "STN" + k before
    bool visible = false;
    Rgb background = rgb(244, 244, 244);
    SelectionBand selection;  ///< selectionBand(k)
};

/// The window's own state: what its single controls and its trace rows show besides the
/// loaded traces. The main window owns one and shows it (MainWindow::showSessionState, the
/// trace rows); the browse procedures' events change it (followStage, followProgress,
/// followRows, followLoadedTrace, followSelection).
struct WindowState {
    std::string caption = "Kalvo";        ///< window caption
    std::string visibleTracesText = "9";  ///< visible-plots count as typed
    std::string statusText;               ///< status text of the tool strip
    bool toolsEnabled = false;            ///< the Utils frames and three File menu items
    bool toolStripVisible = false;        ///< the tool strip
    int selectedTab = 1;                  ///< the left tab strip, 1..4
    /// The three "Cut and Save" boxes: start, end and length of the selection in seconds, as
    /// the mouse and the user wrote them (the design texts "0" at start-up, empty after a folder
    /// change). The session keeps the range they give (readSelectionTexts).
    CutTexts selectionTexts{"0", "0", "0"};

    Rgb checkedRowColor = kCheckedRowColor;
    Rgb selectedRowColor = kSelectedRowColor;
    Rgb uncheckedRowColor = kUncheckedRowColor;

    /// File row k shows listed file k; element 0 always exists (row 0 is permanent).
    std::vector<FileRowView> fileRows{FileRowView{}};
    /// Trace row k shows the trace at index k. Element 0 always exists (row 0 is permanent);
    /// rows beyond it exist while they are loaded.
    std::vector<TraceRowState> traceRows{TraceRowState{}};
};

/// What reaching `stage` changes in the window's state, `session` being what the procedures
/// left: a new folder turns the tools and the tool strip off and the visible-plots count back
/// to 9, a scan names the folder in the caption, files listed turn the tools on and show the
/// "Files" page, a load shows the tool strip, loaded traces show the reference time, the reset
/// of all traces reads the visible-plots count.
void followStage(WindowState& state, BrowseStage stage, const BrowseState& session);

/// The status text while the load reads trace i of `count`: "Please wait loading... " +
/// signSpacedText(i)
/// + "/" + signSpacedText(count); before the first (i = 0) "Please wait loading... 1/" +
/// signSpacedText(count).
void followProgress(WindowState& state, int32_t i, int32_t count);

/// What a change of the rows does to the rows' state: removed rows go (both rows 0 hidden), a
/// load lays trace row 0 out checked (a reset of all traces also shows it, with its reset
/// background), an added trace row takes over the checked state of row 0; the file rows follow
/// the listed files (new ones "STN" + k, visible, row 0's colours), both rows 0 shown while
/// files are listed.
void followRows(WindowState& state, const RowsChanged& change, const BrowseState& session);

/// A trace just loaded (or reset) into row `drawing.row`: the row is shown with the trace's
/// stream code (or station text) as its caption.
void followLoadedTrace(WindowState& state, const TraceDrawing& drawing, const BrowseState& session);

/// The selection band of row `change.row` as the pointer moves it: started 1.2 s wide at the
/// rounded start, widened to the pointer (at least 1 s), hidden at the release.
void followSelection(WindowState& state, const SelectionChange& change, const BrowseState& session);

/// The reference time as the window shows it, "yyyy.mm.dd hh:nn:ss", once a load placed the
/// traces on the common time axis; empty before.
std::string referenceTimeText(const BrowseState& session);

/// The visible-plots count V for N traces from the typed count (empty, non-numeric or < 1
/// gives N; above N gives N, before any 16-bit conversion); rewrites the typed text as it
/// says.
int32_t visiblePlotsCount(WindowState& state, int32_t N);

}  // namespace kalvo

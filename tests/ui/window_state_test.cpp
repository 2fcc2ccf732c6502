/*
 * Runs folder changes, loads, resets, row removals and a right-button selection through the browse
 * core and checks what the window state holds afterwards. A recording view hands the core's events
 * to the follow functions, which write captions, rows, flags and status text into one WindowState,
 * and to its base, which keeps the list of calls. Most tests write small SAC files into a
 * temporary folder and then change to it. Where a test must show that something is cleared or
 * switched off, it first sets the fields or browses another folder, so that a default value cannot
 * pass for the result.
 */
#include "ui/window_state.h"

#include <gtest/gtest.h>

#include "browse/browse_fixtures.h"
#include "browse/folder_scan.h"
#include "browse/loading.h"
#include "browse/range_selection.h"
#include "browse/zoom_reset.h"

namespace kalvo {
namespace {

using testing::TempDir;
using testing::TinySac;

// The core's browse events followed by the window's state, as the window follows them.
class WindowStateRecorder : public testing::RecordingView {
  public:
    using RecordingView::RecordingView;
    WindowState window;
    /// The status text at every event after which the window shows its texts, when it
    /// differed from the one before.
    std::vector<std::string> statusTexts;

    // The window follows before the base records, so whatever the base does with the event sees
    // the window already up to date.
    void stageReached(BrowseStage stage) override {
        followStage(window, stage, m_browse);
        RecordingView::stageReached(stage);
    }
    void progress(int32_t i, int32_t count) override {
        followProgress(window, i, count);
        RecordingView::progress(i, count);
    }
    // The order is the reverse of the other events: the base handles the change while the window
    // still has its old rows, and only then are they replaced.
    void rowsChanged(const RowsChanged& change) override {
        RecordingView::rowsChanged(change);
        followRows(window, change, m_browse);
    }
    // Only a drawing made as Loaded reaches the window; other drawings are just recorded.
    void traceDrawn(const TraceDrawing& drawing, DrawnAs as) override {
        if (as == DrawnAs::Loaded)
            followLoadedTrace(window, drawing, m_browse);
        RecordingView::traceDrawn(drawing, as);
    }
    void selectionChanged(const SelectionChange& change) override {
        followSelection(window, change, m_browse);
        RecordingView::selectionChanged(change);
    }

  protected:
    // Equal neighbours collapse into one entry, but a text that comes back later is stored again.
    // The first call stores its text even when it is empty, hence the leading "" in the expected
    // list of a load.
    void state() override {
        if (statusTexts.empty() || statusTexts.back() != window.statusText)
            statusTexts.push_back(window.statusText);
        RecordingView::state();
    }
    // Asking for the name can change the window, because visiblePlotsCount rewrites a typed count
    // it does not accept. With "9" typed and two traces loading, the name is "layout 2 load" and
    // the text becomes "2".
    std::string layoutName(const RowsChanged& change) override {
        const int32_t visible = visiblePlotsCount(window, m_browse.traceCount());
        return "layout " + std::to_string(visible) + (change.atLoading ? " load" : " reset");
    }
};

// The view is built on the session, so session has to stay declared before it.
struct Folder {
    TempDir dir;
    BrowseState session;
    WindowStateRecorder view{session};
    std::string path() const { return dir.path().string(); }
    void change() { changeFolder(session, view, path()); }
};

TEST(WindowState, LoadingStatusTextsCountWithLeadingBlanks) {
    // In these cases a number from 1 up follows two blanks, while 0 is shown as 1 after a single
    // blank. The text before the first read therefore differs from the one for trace 1.
    const struct {
        int32_t i, count;
        const char* text;
    } cases[] = {
        {3, 10, "Please wait loading...  3/ 10"},
        {5, 12, "Please wait loading...  5/ 12"},
        {0, 3, "Please wait loading... 1/ 3"},  // before the first trace is read
    };
    for (const auto& c : cases) {
        WindowState state;
        followProgress(state, c.i, c.count);
        EXPECT_EQ(state.statusText, c.text);
    }
}

TEST(WindowState, VisiblePlotsCountReplacesCountsOutsideOneToN) {
    // Halves round to the even number: 2.5 gives 2 and 3.5 gives 4. The lower limit applies to the
    // value as typed, so 0.7 is refused although it would round to 1; the upper limit applies
    // after rounding, so 3.4 passes with N = 3. Accepted text stays as typed, refused text becomes
    // N.
    const struct {
        const char* typed;
        int32_t n;
        int32_t v;
        const char* textAfter;
    } cases[] = {
        {"9", 20, 9, "9"},
        {"", 5, 5, "5"},
        {"abc", 5, 5, "5"},
        {"0", 5, 5, "5"},
        {"0.7", 5, 5, "5"},
        {"-3", 5, 5, "5"},
        {"2.5", 10, 2, "2.5"},
        {"3.5", 10, 4, "3.5"},
        {"3.4", 3, 3, "3.4"},  // rounds to 3: not above N
        {"3.5", 3, 3, "3"},    // rounds to 4: above N
        {"32767", 20, 20, "20"},
        {"40000", 20, 20, "20"},  // beyond 16 bits, replaced before any conversion
        {"1e30", 20, 20, "20"},
        {"1e999", 20, 20, "20"},
        {"9", 1, 1, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        WindowState state;
        state.visibleTracesText = c.typed;
        // The call comes before the text check because it is what rewrites the text.
        EXPECT_EQ(visiblePlotsCount(state, c.n), c.v);
        EXPECT_EQ(state.visibleTracesText, c.textAfter);
    }
}

TEST(WindowState, AScanAndLoadNameTheFolderTurnTheToolsOnAndShowTheFilesPage) {
    Folder f;
    testing::LogCapture log;
    TinySac().write(f.dir.file("a.sac"));
    TinySac().write(f.dir.file("b.sac"));
    f.view.window.visibleTracesText = "4";
    f.view.window.selectionTexts = {"1", "2", "3"};
    f.change();
    const WindowState& w = f.view.window;
    EXPECT_EQ(w.selectionTexts, (CutTexts{"", "", ""})) << "the new folder has no selection";
    EXPECT_EQ(w.caption, "Kalvo [" + f.path() + "/]");
    EXPECT_TRUE(w.toolsEnabled);
    EXPECT_TRUE(w.toolStripVisible);
    EXPECT_EQ(w.selectedTab, 2);
    // The folder change puts 9 back, which the load replaces by the two traces.
    const auto calls = f.view.callsWithoutState();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "layout 2 load"), calls.end());
    EXPECT_EQ(w.visibleTracesText, "2");
    EXPECT_EQ(w.statusText, "Reference time= 2020.04.09 12:05:00");
    // The assertion ends the test on a wrong size, before the rows are indexed.
    ASSERT_EQ(w.fileRows.size(), 2u);
    EXPECT_EQ(w.fileRows[1].caption, "STN1");
    EXPECT_TRUE(w.fileRows[0].visible);
    EXPECT_TRUE(w.fileRows[1].visible);
    EXPECT_TRUE(log.lines().empty());
}

TEST(WindowState, AFolderWithoutSacFilesTurnsTheToolsAndTheToolStripOff) {
    TempDir previous;
    TinySac().write(previous.file("a.sac"));
    Folder f;
    // Loading one trace first turns the tools on and leaves "1" as the visible count, so the
    // values checked below must come from the second folder change.
    changeFolder(f.session, f.view, previous.path().string());
    ASSERT_TRUE(f.view.window.toolsEnabled);
    testing::writeAll(f.dir.path() / "notes.txt", std::vector<unsigned char>(2000, 'x'));
    // Page 1 is neither the files page nor changed below, which shows that a folder without traces
    // leaves the chosen page alone.
    f.view.window.selectedTab = 1;
    f.change();
    const WindowState& w = f.view.window;
    EXPECT_EQ(w.caption, "Kalvo [" + f.path() + "/]");
    EXPECT_FALSE(w.toolsEnabled);
    EXPECT_FALSE(w.toolStripVisible);
    EXPECT_EQ(w.selectedTab, 1);
    // No load follows, so nothing replaces the 9 that the folder change puts back.
    EXPECT_EQ(w.visibleTracesText, "9");
    EXPECT_EQ(w.fileRows.size(), 1u);
    EXPECT_FALSE(w.fileRows[0].visible);
}

TEST(WindowState, OneSacFileUsesOnlyRowZeroWithItsDesignCaption) {
    Folder f;
    TinySac().station("ABCDEFG", "BHZ").write(f.dir.file("one.sac"));
    f.change();
    const WindowState& w = f.view.window;
    ASSERT_EQ(w.fileRows.size(), 1u);
    // The station name in the file does not reach this caption.
    EXPECT_EQ(w.fileRows[0].caption, "");
    EXPECT_TRUE(w.fileRows[0].visible);
    EXPECT_EQ(w.traceRows.size(), 1u);
}

TEST(WindowState, TheRootFolderIsNamedWithADoubleSeparator) {
    BrowseState s;
    WindowStateRecorder view(s);
    testing::LogCapture log;
    // The separator is appended even to a path that already ends in one. The real root is scanned
    // here, so only the caption can be checked.
    changeFolder(s, view, "/");
    EXPECT_EQ(view.window.caption, "Kalvo [//]");
}

TEST(WindowState, TheStatusTextsOfALoad) {
    Folder f;
    TinySac a;
    a.length(1000).write(f.dir.file("a.sac"));
    TinySac().station("BBB", "HHN").start(12, 6, 10).length(10).write(f.dir.file("b.sac"));
    TinySac().station("CCC", "HHE").length(4).write(f.dir.file("c.sac"));
    f.change();
    // The single-blank "1/ 3" comes from progress 0, before any trace is read; the three with two
    // blanks follow the traces.
    EXPECT_EQ(
        f.view.statusTexts,
        (std::vector<std::string>{"", "Please wait loading... 1/ 3", "Please wait loading...  1/ 3",
                                  "Please wait loading...  2/ 3", "Please wait loading...  3/ 3",
                                  "Reference time= 2020.04.09 12:05:00"}));
    EXPECT_TRUE(f.view.window.toolStripVisible);
}

TEST(WindowState, VisibleRowsFromTheTypedCount) {
    Folder f;
    for (int i = 0; i < 5; ++i)
        TinySac().write(f.dir.file("f" + std::to_string(i)));
    f.change();
    EXPECT_EQ(f.view.window.visibleTracesText, "5");  // "9" replaced by N
    const struct {
        const char* typed;
        const char* load;
        const char* reset;
    } cases[] = {{"3.5", "layout 4 load", "layout 4 reset"},
                 {"2.5", "layout 2 load", "layout 2 reset"},
                 {"", "layout 5 load", "layout 5 reset"},
                 {"70000", "layout 5 load", "layout 5 reset"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        for (const bool reset : {false, true}) {
            // The text is typed again for every run because the run may rewrite it: after the
            // load, "" has become "5", and the reset would no longer be tested with an empty box.
            f.view.window.visibleTracesText = c.typed;
            // Without this, a "layout 5 load" left by an earlier case could satisfy the search.
            f.view.calls.clear();
            if (reset) {
                resetAllTraces(f.session, f.view);
            } else {
                removeRows(f.session, f.view, false);
                loadTraces(f.session, f.view);
            }
            const auto calls = f.view.callsWithoutState();
            EXPECT_NE(std::find(calls.begin(), calls.end(), reset ? c.reset : c.load), calls.end());
            // The typed count limits the visible plots, not the rows: with 2 plots there are still
            // five trace rows.
            EXPECT_EQ(f.view.window.traceRows.size(), 5u);
        }
    }
}

TEST(WindowState, TheRowsOfALoadShowTheStreamCodesChecked) {
    Folder f;
    TinySac().write(f.dir.file("a.sac"));
    TinySac().station("BBB", "HHN").write(f.dir.file("b.sac"));
    TinySac().station("CCC", "HHE").write(f.dir.file("c.sac"));
    f.change();
    // This refers to the vector itself, so it stays good while the rows are remade below; a
    // reference to a single row might not.
    const std::vector<TraceRowState>& rows = f.view.window.traceRows;
    ASSERT_EQ(rows.size(), 3u);
    // The full stream codes; these headers have no network or location.
    EXPECT_EQ(rows[0].caption, ".STA..BHZ");
    EXPECT_EQ(rows[2].caption, ".CCC..HHE");
    for (const TraceRowState& row : rows) {
        EXPECT_TRUE(row.checked);
        EXPECT_TRUE(row.emphasis);
        EXPECT_TRUE(row.visible);
    }

    // A row without a stream code shows its station text; the reset of all traces makes the
    // rows again, row 0 with its reset background.
    f.session.listedFiles[1].channelCode.clear();
    // The reset takes its captions from the session's file list, so these edits show up in row 1,
    // trailing blanks included.
    f.session.listedFiles[1].stationText = "BBB  Z  ";
    resetAllTraces(f.session, f.view);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].caption, "BBB  Z  ");
    EXPECT_EQ(rows[0].background, kResetToggleBack);
    EXPECT_TRUE(rows[0].visible && rows[1].visible && rows[2].visible);

    // Removing the rows leaves row 0, hidden with the file rows' row 0; the file rows stay
    // unless they go too.
    const std::vector<FileRowView>& files = f.view.window.fileRows;
    removeRows(f.session, f.view, false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].visible);
    EXPECT_EQ(files.size(), 3u);
    EXPECT_FALSE(files[0].visible);
    removeRows(f.session, f.view, true);
    EXPECT_EQ(files.size(), 1u);
    EXPECT_FALSE(files[0].visible);
}

TEST(WindowState, AFolderWithoutSacFilesHidesTheTraceRows) {
    TempDir previous;
    TinySac().write(previous.file("a.sac"));
    TinySac().write(previous.file("b.sac"));
    Folder f;
    changeFolder(f.session, f.view, previous.path().string());
    ASSERT_EQ(f.view.window.traceRows.size(), 2u);
    f.change();
    ASSERT_EQ(f.view.window.traceRows.size(), 1u);
    EXPECT_FALSE(f.view.window.traceRows[0].visible);
}

TEST(WindowState, TheSelectionBandFollowsThePointer) {
    BrowseState s;
    WindowStateRecorder view(s);
    // No file is loaded; the trace is filled by hand with 60000 samples at 0.01 s, which is 600 s,
    // well beyond the pointer times used.
    s.resetTraces(1);
    CutTexts boxes{"0", "0", "0"};
    TraceRecord& trace = s.traceAt(0);
    trace.sac.delta = 0.01f;
    trace.sac.npts = 60000;
    std::vector<float> values(60000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i % 100);
    trace.display = trace.original = SampleArray::fromValues(values);
    constexpr int kRight = 2;
    // The reference points into row 0, so it holds only as long as the selection calls do not
    // rebuild the rows.
    const SelectionBand& band = view.window.traceRows.at(0).selection;

    selectionMousePressed(s, view, boxes, 0, kRight, 12.3);
    // The band starts at 12.0, not at the pressed 12.3.
    EXPECT_EQ(band, (SelectionBand{true, 12.0, 1.2}));
    selectionMouseMoved(s, view, boxes, 0, kRight, 20.6);
    // The right edge follows the pointer while the left stays: 12.0 plus a width of 8.6 gives
    // 20.6, compared with a tolerance for rounding.
    EXPECT_DOUBLE_EQ(band.left + band.width, 20.6);
    // Left of the start the band stays 1 s wide.
    selectionMouseMoved(s, view, boxes, 0, kRight, 4.0);
    // Without the minimum, the width would be 4.0 - 12.0 = -8.
    EXPECT_DOUBLE_EQ(band.width, 1.0);
    selectionMouseReleased(s, view, 0, kRight);
    EXPECT_FALSE(band.visible);
}

}  // namespace
}  // namespace kalvo

/*
 * Runs the handlers for a released file check and a released trace toggle on a window with three
 * loaded traces, then tests the colouring and scroll arithmetic beneath them without a window. A
 * handler gets only a row number, so the new check value has to be in its own list before the
 * call: listedFiles for the file check, traceRows for the toggle. It copies that value to the
 * other list, updates the emphasis and makes the row current. Colours are read from the state
 * structs, not from widgets. An index one past the last row must throw.
 */
#include "ui/row_selection.h"

#include <gtest/gtest.h>

#include "browse/browse_fixtures.h"
#include "ui/ui_test_support.h"

namespace kalvo {
namespace {

using testing::TinySac;

// The window's row handlers on a loaded folder of three traces.
struct ThreeTraces : testing::WindowTest {
    testing::TempDir dir;
    void SetUp() override {
        WindowTest::SetUp();
        for (const char* name : {"a", "b", "c"})
            TinySac().write(dir.file(name));
        ASSERT_TRUE(window->openFolder(QString::fromStdString(dir.path().string())));
        testing::settle();
        // A fatal failure in SetUp keeps the test body from running, so the tests can index rows 0
        // to 2 without further checks.
        ASSERT_EQ(window->windowState().traceRows.size(), 3u);
    }
};

TEST_F(ThreeTraces, ReleasingTheFileCheckMirrorsToTheToggleAndSelects) {
    BrowseState& s = window->browseState();
    std::vector<TraceRowState>& rows = window->windowState().traceRows;
    std::vector<FileRowView>& files = window->windowState().fileRows;
    s.listedFiles[1].checked = false;
    fileCheckReleased(*window, 1);
    EXPECT_FALSE(rows[1].checked);
    EXPECT_FALSE(rows[1].emphasis);
    EXPECT_EQ(s.currentIndex, 1);
    EXPECT_EQ(s.currentRow, 1);
    // Row 1 is both unchecked and selected here, and the selection colour wins. The unchecked
    // colour appears only once the next call moves the selection to row 0.
    EXPECT_EQ(files[1].background, kSelectedRowColor);
    fileCheckReleased(*window, 0);
    EXPECT_EQ(files[1].background, kUncheckedRowColor);
    EXPECT_EQ(rows[1].background, kUncheckedRowColor);
    s.listedFiles[1].checked = true;
    fileCheckReleased(*window, 1);
    EXPECT_TRUE(rows[1].checked);
    EXPECT_TRUE(rows[1].emphasis);
    EXPECT_THROW(fileCheckReleased(*window, 3), std::out_of_range);
}

TEST_F(ThreeTraces, ReleasingTheToggleMirrorsToTheFileCheckAndSelects) {
    BrowseState& s = window->browseState();
    std::vector<TraceRowState>& rows = window->windowState().traceRows;
    std::vector<FileRowView>& files = window->windowState().fileRows;
    rows[2].checked = false;
    traceToggleReleased(*window, 2);
    EXPECT_FALSE(s.listedFiles[2].checked);
    EXPECT_FALSE(rows[2].emphasis);
    EXPECT_EQ(s.currentIndex, 2);
    EXPECT_EQ(s.currentRow, 2);
    EXPECT_EQ(rows[2].background, kSelectedRowColor);
    traceToggleReleased(*window, 0);
    EXPECT_EQ(files[2].background, kUncheckedRowColor);
    EXPECT_EQ(rows[2].background, kUncheckedRowColor);
    EXPECT_THROW(traceToggleReleased(*window, 3), std::out_of_range);
}

TEST(ApplySelection, RowColoursFollowTheTogglesAndTheSelection) {
    BrowseState s;
    WindowState colours;
    std::vector<TraceRowState>& rows = colours.traceRows;
    std::vector<FileRowView>& files = colours.fileRows;
    s.resetTraces(5);
    s.listedFiles.resize(5);
    files.resize(5);
    rows.resize(5);
    for (auto& row : rows)
        row.checked = true;
    rows[2].checked = false;
    // Emphasis starts out contradicting the check, so the comparison in the loop passes for this
    // row only if applySelection sets emphasis again from checked.
    rows[2].emphasis = true;
    applySelection(s, colours, 3);
    EXPECT_EQ(s.currentIndex, 3);
    EXPECT_EQ(s.currentRow, 3);
    const Rgb expected[] = {kCheckedRowColor, kCheckedRowColor, kUncheckedRowColor,
                            kSelectedRowColor, kCheckedRowColor};
    for (size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[k].background, expected[k]);
        EXPECT_EQ(files[k].background, expected[k]);
        EXPECT_EQ(rows[k].emphasis, rows[k].checked);
    }
    EXPECT_THROW(applySelection(s, colours, 5), std::out_of_range);
}

TEST(StationClickScrollPosition, BringsTheRowToTheTop) {
    // The position is height x row / row count, here 1000 x 3 / 10 = 300.
    EXPECT_EQ(stationClickScrollPosition(1000.0, 3, 10), 300);
    EXPECT_EQ(stationClickScrollPosition(1000.0, 0, 10), 0);
    EXPECT_EQ(stationClickScrollPosition(999.5, 1, 1), 1000);  // h rounds half to even
    EXPECT_EQ(stationClickScrollPosition(1000.5, 1, 1), 1000);
    EXPECT_EQ(stationClickScrollPosition(100.0, 1, 8), 12);  // 12.5 -> 12
    EXPECT_EQ(stationClickScrollPosition(100.0, 3, 8), 38);  // 37.5 -> 38
    // 20,000 rows of 110 pixels: h x k passes 32 bits, the position does not.
    EXPECT_EQ(stationClickScrollPosition(2.2e6, 19997, 20000), 2199670);
    // 1e12 x 20000 / 30000 is about 6.7e11, which does not fit a 32-bit position, so it must throw
    // rather than wrap. The zero row count below must throw as well instead of dividing by zero.
    EXPECT_THROW(stationClickScrollPosition(1e12, 20000, 30000), std::overflow_error);
    EXPECT_THROW(stationClickScrollPosition(100.0, 0, 0), std::domain_error);
}

}  // namespace
}  // namespace kalvo

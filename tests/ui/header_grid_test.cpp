/*
 * Checks the grid that shows a SAC header as 133 pairs of label and cell, inside a real main
 * window. The tests fill a header in memory, hand it to showHeader or select a trace row, and read
 * back the cell texts, the undefined marks and the caption of tab page 3. Cells are numbered by
 * field in file order; the fixture's helpers find that number from the field's name. Selecting a
 * row goes further than showHeader: it also moves the current index and recolours the rows.
 */
#include "ui/header_grid.h"

#include <QLineEdit>

#include "controls/caption_panel.h"
#include "controls/frame_3d.h"
#include "controls/twips.h"
#include "tools/header_fixtures.h"
#include "ui/left_pages.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

using testing::timeSeriesHeader;
using testing::undefinedHeader;
using testing::WindowTest;

class HeaderGridTest : public WindowTest {
  protected:
    HeaderGrid& grid() { return *window->headerGrid(); }
    QString cell(const char* name) { return grid().cellEditor(sacFieldIndex(name))->text(); }
    bool undefined(const char* name) { return grid().isShownUndefined(sacFieldIndex(name)); }
};

TEST_F(HeaderGridTest, BuildsOneLabelAndCellPerFieldInFileOrder) {
    ASSERT_EQ(grid().rowCount(), 133);
    const auto& fields = sacFields();
    // The pitch is rounded to pixels once and then multiplied by the row number, so the labels
    // meet without gaps or overlaps.
    const int pitch = twipsToPixels(315);
    for (int i = 0; i < 133; ++i) {
        SCOPED_TRACE(i);
        const Frame3D* label = grid().fieldLabel(i);
        const QLineEdit* value = grid().cellEditor(i);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(value, nullptr);
        const auto& f = fields[static_cast<std::size_t>(i)];
        EXPECT_EQ(label->caption(), QString::fromLatin1(f.label.data(), f.label.size()));
        EXPECT_EQ(label->geometry(),
                  QRect(0, twipsToPixels(30) + i * pitch, twipsToPixels(1500), pitch));
        EXPECT_EQ(value->geometry(), QRect(twipsToPixels(1500), label->y() + twipsToPixels(10),
                                           twipsToPixels(5000), twipsToPixels(295)));
        EXPECT_EQ(label->backColor(), QColor(216, 228, 219));
        EXPECT_FALSE(value->isReadOnly());
        EXPECT_FALSE(value->hasFrame());
        EXPECT_TRUE(value->text().isEmpty());
    }
    EXPECT_EQ(grid().fieldLabel(0)->caption(), "delta    ");
    EXPECT_EQ(grid().fieldLabel(4)->caption(), "odelta  ");
    EXPECT_EQ(grid().fieldLabel(132)->caption(), "kinst    ");
    // One past the last field gives null instead of reading beyond the end.
    EXPECT_EQ(grid().fieldLabel(133), nullptr);
}

TEST_F(HeaderGridTest, UndefinedValuesOfEveryKindShowNoValueInTheUndefinedColour) {
    grid().showHeader(undefinedHeader());
    for (int i = 0; i < 133; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(grid().cellEditor(i)->text(), "NO VALUE");
        EXPECT_TRUE(grid().isShownUndefined(i));
    }
    EXPECT_EQ(grid().cellEditor(0)->palette().color(QPalette::Text), QColor(252, 188, 154));
    // The caption is taken before the replacement.
    EXPECT_EQ(window->tabPage(3)->caption(), "-12345  -12345  ");
}

TEST_F(HeaderGridTest, ShowsTheValuesOfATimeSeries) {
    SacHeader header = timeSeriesHeader();
    header.kevnm.assign("Quake");
    grid().showHeader(header);
    EXPECT_EQ(cell("delta"), "0.01");
    EXPECT_EQ(cell("npts"), "36000");
    EXPECT_EQ(cell("kstnm"), "ABC     ");
    // kevnm is 16 characters wide, twice the other texts, so Quake is followed by 11 blanks.
    EXPECT_EQ(cell("kevnm"), "Quake           ");
    EXPECT_EQ(cell("kcmpnm"), "BHZ     ");
    EXPECT_FALSE(undefined("delta"));
    EXPECT_FALSE(undefined("kstnm"));
    EXPECT_TRUE(undefined("stla"));
    EXPECT_EQ(grid().cellEditor(0)->palette().color(QPalette::Text), grid().normalColor());
    EXPECT_EQ(window->tabPage(3)->caption(), "ABC     BHZ     ");
}

TEST_F(HeaderGridTest, SpectralFileShowsItsOwnSampleCount) {
    SacHeader header = timeSeriesHeader();
    // The file type alone makes the grid halve npts, 1024 / 2 = 512; the time series above shows
    // its 36000 unchanged.
    header.iftype = SacFileType::IRLIM;
    header.npts = 1024;  // doubled in memory by the reader
    grid().showHeader(header);
    EXPECT_EQ(grid().cellEditor(79)->text(), "512");
}

TEST_F(HeaderGridTest, SelectTraceSwitchesFromUndefinedToDefinedValues) {
    BrowseState& s = window->browseState();
    // No folder is loaded here, so the session is filled by hand. The traces, the listed files and
    // both row lists must each have two entries before a row is selected.
    s.resetTraces(2);
    SacHeader first = timeSeriesHeader();
    first.kstnm.assign("AAA");
    SacHeader second = timeSeriesHeader();
    second.kstnm.assign("BBB");
    second.evla = 40.5f;
    s.traces.at(0).sac = first;
    s.traces.at(1).sac = second;
    s.listedFiles.resize(2);
    window->windowState().traceRows.resize(2);
    window->windowState().fileRows.resize(2);
    s.listedFiles[0].checked = window->windowState().traceRows[0].checked = true;
    s.listedFiles[1].checked = window->windowState().traceRows[1].checked = false;

    window->selectTraceRow(0);
    EXPECT_EQ(s.currentIndex, 0);
    EXPECT_EQ(cell("evla"), "NO VALUE");
    EXPECT_TRUE(undefined("evla"));
    EXPECT_EQ(window->tabPage(3)->caption(), "AAA     BHZ     ");

    window->selectTraceRow(1);
    EXPECT_EQ(s.currentIndex, 1);
    EXPECT_EQ(s.currentRow, 1);
    EXPECT_EQ(cell("evla"), "40.5");
    EXPECT_FALSE(undefined("evla"));
    EXPECT_EQ(window->tabPage(3)->caption(), "BBB     BHZ     ");
    EXPECT_EQ(window->windowState().traceRows[1].background,
              window->windowState().selectedRowColor);
    // Row 0 gives up the selection colour for its checked colour, while row 1 is shown as selected
    // although it is unchecked.
    EXPECT_EQ(window->windowState().traceRows[0].background, window->windowState().checkedRowColor);
}

TEST_F(HeaderGridTest, CellTextsRoundTripEightBitTexts) {
    SacHeader header = timeSeriesHeader();
    // Two bytes above 127 stand alone here, which is not valid UTF-8. They come back unchanged
    // only if the grid maps each byte to one character and back; four blanks fill up to eight.
    header.kstnm.assign("\xC5LV\xE9");
    grid().showHeader(header);
    const auto texts = grid().cellTexts();
    EXPECT_EQ(texts[110], "\xC5LV\xE9    ");
    EXPECT_EQ(texts[0], "0.01");
    // Field 35 is evla, undefined in this header, so setting a text also has to clear the
    // undefined mark.
    grid().setCellText(35, "12.5");
    EXPECT_EQ(grid().cellTexts()[35], "12.5");
    EXPECT_FALSE(grid().isShownUndefined(35));
}

}  // namespace
}  // namespace kalvo

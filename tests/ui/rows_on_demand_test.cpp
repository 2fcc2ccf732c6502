// Thousands of listed and loaded files cost widgets only for the rows on screen or near it;
// every row's state lives in the BrowseState and comes back when the row does.

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <string>

#include "browse/browse_fixtures.h"
#include "controls/scroll_viewport.h"
#include "controls/toggle_button.h"
#include "display/trace_surface.h"
#include "ui/file_rows.h"
#include "ui/trace_rows.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

using testing::settle;

class RowsOnDemandTest : public testing::WindowTest {
  protected:
    // Far above the widget limits tested below (32 trace rows, 200 file rows), so a widget for
    // each row would fail them at once.
    static constexpr int kTraces = 1500;

    void SetUp() override {
        WindowTest::SetUp();
        for (int i = 0; i < kTraces; ++i) {
            testing::TinySac sac;
            // Lengths run from 200 to 249 samples, so neighbouring rows differ. Station names
            // repeat after 1000 files: rows 0 and 1000 are both S0.
            sac.length(200 + i % 50).station("S" + std::to_string(i % 1000), "HHZ");
            // Adding 10000 gives each number five digits, so sorting by name gives the same order
            // as sorting by number.
            sac.write(dir.file("f" + std::to_string(10000 + i)));
        }
        ASSERT_TRUE(window->openFolder(QString::fromStdString(dir.path().string())));
        settle();
        ASSERT_EQ(window->browseState().traceCount(), kTraces);
    }
    TraceRows& traces() { return *window->traceRows(); }
    FileRows& files() { return *window->fileRows(); }
    int rowHeight() { return traces().tracePicture(0)->height(); }
    // Relies on all rows having the height of row 0. The grab renders the viewport at once, so
    // rows that came into view are painted before the caller looks at them.
    void scrollTracesTo(int k) {
        window->traceViewport()->setVerticalPosition(k * rowHeight());
        window->traceViewport()->grab();
    }

    testing::TempDir dir;
};

TEST_F(RowsOnDemandTest, OnlyRowsNearTheViewHaveWidgets) {
    EXPECT_EQ(traces().rowCount(), kTraces);
    EXPECT_EQ(files().rowCount(), kTraces);
    // Nine rows on screen and a view above and below them.
    EXPECT_LE(traces().widgetCount(), 3 * 10 + 2);
    EXPECT_LE(files().widgetCount(), 200);
    // One row in the middle and the very last one, since the limit has to hold at the end of the
    // list too.
    for (int k : {700, kTraces - 1}) {
        scrollTracesTo(k);
        EXPECT_LE(traces().widgetCount(), 3 * 10 + 2);
        EXPECT_FALSE(traces().tracePicture(k)->isHidden());
        EXPECT_TRUE(traces().tracePicture(k)->hasImage()) << "row " << k << " painted when shown";
    }
    // The check's y is asked for while its row is still far outside the view, so a row must report
    // its place before it has been scrolled to.
    window->filesViewport()->setVerticalPosition(files().fileCheck(kTraces - 1)->y());
    EXPECT_LE(files().widgetCount(), 200);
    EXPECT_FALSE(files().stationLabel(kTraces - 1)->isHidden());
    EXPECT_EQ(files().pathLabel(kTraces - 1)->text().toStdString(),
              window->browseState().traceAt(kTraces - 1).path);
}

TEST_F(RowsOnDemandTest, StatesComeBackWithTheirRows) {
    constexpr int k = 3;
    ToggleButton* toggle = traces().traceToggle(k);
    const QString caption = toggle->text();
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_FALSE(window->windowState().traceRows[k].checked);
    // The band is written to the window state first and showSelection then brings it to the
    // widget. The state is what must survive the scrolling, as the widget may not.
    SelectionBand band;
    band.visible = true;
    band.left = 10.0;
    band.width = 20.0;
    window->windowState().traceRows[k].selection = band;
    traces().showSelection(k);
    const QRect bandPlace = traces().selectionBand(k)->geometry();
    const QImage before = traces().tracePicture(k)->grab().toImage();

    // 1200 rows is far more than the 32 trace widgets allowed, so row 3 cannot count on keeping
    // its own. Both lists are scrolled away and back because each manages its widgets separately.
    scrollTracesTo(1200);
    window->filesViewport()->setVerticalPosition(files().fileCheck(1200)->y());
    scrollTracesTo(0);
    window->filesViewport()->setVerticalPosition(0);

    // Fetched again because the earlier pointer may no longer belong to row 3 after the scrolling.
    toggle = traces().traceToggle(k);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(toggle->emphasis());
    EXPECT_EQ(toggle->text(), caption);
    EXPECT_FALSE(files().fileCheck(k)->isChecked());
    // Row 4 was never unchecked. This catches state of row 3 that sticks to a widget now serving
    // another row.
    EXPECT_TRUE(files().fileCheck(k + 1)->isChecked());
    EXPECT_TRUE(traces().selectionBand(k)->isVisibleTo(traces().tracePicture(k)));
    EXPECT_EQ(traces().selectionBand(k)->geometry(), bandPlace);
    EXPECT_TRUE(traces().tracePicture(k)->grab().toImage() == before) << "the same picture again";
}

TEST_F(RowsOnDemandTest, AStationLabelFarDownSelectsItsTraceAndScrollsToIt) {
    // Row 1498 has station S498, the same as row 498, so the index expected below holds only if
    // the click selects by row and not by station name.
    constexpr int k = kTraces - 2;
    window->filesViewport()->setVerticalPosition(files().fileCheck(k)->y());
    QLabel* label = files().stationLabel(k);
    ASSERT_FALSE(label->isHidden());
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(window->browseState().currentIndex, k);
    window->traceViewport()->grab();
    TraceSurface* pic = traces().tracePicture(k);
    EXPECT_FALSE(pic->isHidden());
    EXPECT_TRUE(pic->hasImage());
    // The colour constant packs red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    EXPECT_EQ(traces().traceToggle(k)->backColor(),
              QColor((kSelectedRowColor >> 16) & 0xFF, (kSelectedRowColor >> 8) & 0xFF,
                     kSelectedRowColor & 0xFF));
    // A click on its toggle there reaches the right row.
    QTest::mouseClick(traces().traceToggle(k), Qt::LeftButton);
    EXPECT_FALSE(window->windowState().traceRows[k].checked);
    EXPECT_FALSE(window->browseState().listedFiles[k].checked);
    // The row above stays checked, so the click did not land one row off.
    EXPECT_TRUE(window->windowState().traceRows[k - 1].checked);
}

}  // namespace
}  // namespace kalvo

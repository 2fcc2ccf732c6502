// The display's options through the real window: the time axis, moving all traces together,
// browsing without changes; each remembered between runs.

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

#include "browse/browse_fixtures.h"
#include "display/trace_surface.h"
#include "display/waveform_plot.h"
#include "sac/file_layer.h"
#include "ui/options_menu.h"
#include "ui/tool_strip.h"
#include "ui/trace_rows.h"
#include "ui/view_settings.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;

using testing::settle;
using testing::TempDir;
using testing::TinySac;
using testing::WindowTest;

/// Pixels of the picture in the axis line's grey, (150, 150, 150), and bluish ones (the
/// dates of the UTC axis).
struct AxisPixels {
    int grey = 0;
    int blue = 0;
};

AxisPixels axisPixels(const TraceSurface& pic) {
    AxisPixels n;
    const QImage image = pic.image().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n.grey += c == QColor(150, 150, 150);
            n.blue += c.blue() > c.red() + 60 && c.blue() > c.green() + 60;
        }
    }
    return n;
}

class DisplayOptionsTest : public WindowTest {
  protected:
    void loadDayLong() {
        TinySac day;
        day.header.delta = 1.0f;
        day.station("DAY", "HHZ").length(86400);
        day.write(dir.file("day.sac"));
        ASSERT_TRUE(window->openFolder(QString::fromStdString(dir.path().string())));
        settle();
        ASSERT_EQ(window->browseState().traceCount(), 1);
    }
    TraceSurface& pic(int k) { return *window->traceRows()->tracePicture(k); }
    void paint(int k) {
        pic(k).repaint();
        settle();
    }

    TempDir dir;
};

TEST_F(DisplayOptionsTest, TheUtcAxisLabelsADayLongTraceTheSecondsAxisDoesNot) {
    loadDayLong();
    paint(0);
    // The seconds axis stops at 15000 s: a day-long trace has neither axis nor labels.
    EXPECT_EQ(axisPixels(pic(0)).grey, 0);

    window->optionsMenu()->timeUtc()->trigger();
    paint(0);
    EXPECT_EQ(window->browseState().options.timeAxis, TimeAxisMode::Utc);
    ASSERT_NE(pic(0).recordedPlot(), nullptr);
    EXPECT_EQ(pic(0).recordedPlot()->timeAxis, TimeAxisMode::Utc);
    // Its zero is the reference minute of the header, 2020-04-09 12:05.
    EXPECT_EQ(pic(0).recordedPlot()->referenceSeconds,
              DateTime::fromParts({2020, 4, 9, 12, 5, 0}).secondsSinceEpoch());
    const AxisPixels utc = axisPixels(pic(0));
    EXPECT_GT(utc.grey, 100);  // the axis line over the row's width
    EXPECT_GT(utc.blue, 0);    // the date of the left edge, and of the midnight tick

    // Remembered for the next window; the seconds axis once more draws nothing.
    EXPECT_EQ(ViewSettings::options().timeAxis, TimeAxisMode::Utc);
    window->optionsMenu()->timeSeconds()->trigger();
    paint(0);
    EXPECT_EQ(axisPixels(pic(0)).grey, 0);
    EXPECT_EQ(ViewSettings::options().timeAxis, TimeAxisMode::Seconds);
}

TEST_F(DisplayOptionsTest, MovingAllTracesTogetherZoomsEveryTraceAboutTheSameInstant) {
    // 100 Hz from 12:05:37 and 50 Hz from 12:06:07, both ten minutes long.
    TinySac a;
    a.station("AAAAA", "HHZ").length(60000);
    a.write(dir.file("a.sac"));
    TinySac b;
    b.header.delta = 0.02f;
    b.start(12, 6, 7).station("AAAAB", "HHZ").length(30000);
    b.write(dir.file("b.sac"));
    ASSERT_TRUE(window->openFolder(QString::fromStdString(dir.path().string())));
    settle();
    ASSERT_EQ(window->browseState().traceCount(), 2);
    window->optionsMenu()->together()->trigger();
    ASSERT_TRUE(window->browseState().options.together);
    EXPECT_TRUE(ViewSettings::options().together);

    // One wheel step over the second trace, at its row's middle.
    const QPoint at(pic(1).width() / 2, pic(1).height() / 2);
    const double instant = pic(1).toUser(QPointF(at)).x();
    const double shown = pic(1).scaleRight() - pic(1).scaleLeft();
    QWheelEvent wheel(QPointF(at), pic(1).mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&pic(1), &wheel);
    settle();
    const BrowseState& s = window->browseState();
    EXPECT_EQ(s.traces[0].view.window.start, s.traces[1].view.window.start);
    EXPECT_EQ(s.traces[0].view.window.end, s.traces[1].view.window.end);
    EXPECT_NEAR(s.traces[1].view.window.end - s.traces[1].view.window.start, 0.75 * shown, 1e-9);
    // Both rows show the same part of the common axis: the instant under the pointer stays
    // there, on both, to a sample and a pixel.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const double pixel = pic(k).toUser(QPointF(1, 0)).x() - pic(k).toUser(QPointF(0, 0)).x();
        EXPECT_NEAR(pic(k).toUser(QPointF(at)).x(), instant, pixel + 0.02);
        EXPECT_TRUE(s.traces[static_cast<std::size_t>(k)].view.zoomed);
    }

    // Both rows show the same part of the axis, to a sample of the coarser trace.
    EXPECT_NEAR(pic(0).scaleLeft(), pic(1).scaleLeft(), 0.02);
    EXPECT_NEAR(pic(0).scaleRight(), pic(1).scaleRight(), 0.02);

    // The buttons keep their rule on the current trace, and every trace follows it.
    window->toolStrip()->zoomButton(4)->click();
    settle();
    EXPECT_EQ(s.traces[0].view.window.start, s.traces[1].view.window.start);
    EXPECT_EQ(s.traces[0].view.window.end, s.traces[1].view.window.end);
    EXPECT_EQ(s.traces[0].view.window.start, std::nearbyint(s.traces[0].view.window.start));
    window->toolStrip()->zoomButton(0)->click();
    settle();
    EXPECT_EQ(s.traces[0].view.gain, 1.5f);
    EXPECT_EQ(s.traces[1].view.gain, 1.5f);
    // Reset resets them all.
    window->toolStrip()->resetButton(0)->click();
    settle();
    for (const TraceRecord& trace : s.traces) {
        EXPECT_FALSE(trace.view.zoomed);
        EXPECT_EQ(trace.view.window.end, 0.0);
        EXPECT_EQ(trace.view.gain, 1.0f);
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(DisplayOptionsTest, WithoutMovingTogetherTheWheelZoomsOneTrace) {
    TinySac a;
    a.station("AAAAA", "HHZ").length(60000);
    a.write(dir.file("a.sac"));
    a.station("AAAAB", "HHZ").write(dir.file("b.sac"));
    ASSERT_TRUE(window->openFolder(QString::fromStdString(dir.path().string())));
    settle();
    const QPoint at(pic(1).width() / 3, pic(1).height() / 2);
    QWheelEvent wheel(QPointF(at), pic(1).mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&pic(1), &wheel);
    settle();
    EXPECT_TRUE(window->browseState().traces[1].view.zoomed);
    EXPECT_FALSE(window->browseState().traces[0].view.zoomed);
    EXPECT_EQ(window->browseState().traces[0].view.window.end, 0.0);
}

TEST_F(DisplayOptionsTest, NeverChangingFilesWhileBrowsingLeavesEveryByte) {
    // What browsing mends: a big-endian file and names to clean ("UD" is Z), in a folder and
    // in a folder below it.
    fs::create_directory(dir.path() / "below");
    TinySac big;
    big.station("BIG", "BHN").length(500);
    big.write(dir.file("big.sac"), true);
    TinySac names;
    names.station("KLV3", "UD").length(500);
    names.write(dir.file("names.sac"));
    names.write((dir.path() / "below" / "names.sac").string());
    const auto before = [&] {
        std::vector<std::vector<std::byte>> bytes;
        for (const std::string& f : {dir.file("big.sac"), dir.file("names.sac"),
                                     (dir.path() / "below" / "names.sac").string()})
            bytes.push_back(testing::fileBytes(f));
        return bytes;
    };
    const auto original = before();

    window->optionsMenu()->readOnly()->trigger();
    ASSERT_TRUE(window->browseState().options.readOnly);
    ASSERT_TRUE(window->openFolder(QString::fromStdString((dir.path() / "below").string())));
    settle();
    ASSERT_TRUE(window->openFolder(QString::fromStdString(dir.path().string())));
    settle();
    ASSERT_EQ(window->browseState().traceCount(), 2);
    EXPECT_EQ(before(), original);
    // Shown from memory: the big-endian samples as numbers, the cleaned names.
    EXPECT_EQ(window->browseState().traces[0].original(1), 1.0f);
    EXPECT_EQ(window->browseState().traces[0].original(500), 500.0f);
    EXPECT_EQ(window->browseState().listedFiles[1].channelCode, ".KLV3..Z");
    EXPECT_FALSE(log.lines().empty());
    // The tools still write: the option is about browsing only.
    EXPECT_FALSE(InPlaceRewritesRefused::active());

    // With the option off, browsing normalises the folder as it always has.
    window->optionsMenu()->readOnly()->trigger();
    ASSERT_TRUE(window->openFolder(QString::fromStdString(dir.path().string())));
    settle();
    EXPECT_NE(before()[0], original[0]);
    EXPECT_NE(before()[1], original[1]);
}

TEST_F(DisplayOptionsTest, OptionsGivenAtStartAreShownButNotRemembered) {
    ViewOptions given;
    given.timeAxis = TimeAxisMode::Utc;
    given.together = true;
    window->setViewOptions(given);
    EXPECT_TRUE(window->optionsMenu()->timeUtc()->isChecked());
    EXPECT_TRUE(window->optionsMenu()->together()->isChecked());
    EXPECT_EQ(ViewSettings::options().timeAxis, TimeAxisMode::Seconds);
    EXPECT_FALSE(ViewSettings::options().together);

    // A choice in the menu is remembered alone: the time axis given at start is not.
    window->optionsMenu()->readOnly()->trigger();
    EXPECT_TRUE(window->browseState().options.readOnly);
    EXPECT_TRUE(ViewSettings::options().readOnly);
    EXPECT_EQ(ViewSettings::options().timeAxis, TimeAxisMode::Seconds);
    EXPECT_FALSE(ViewSettings::options().together);

    // A new window starts from what was remembered.
    MainWindow next;
    EXPECT_TRUE(next.browseState().options.readOnly);
    EXPECT_FALSE(next.browseState().options.together);
    EXPECT_TRUE(next.optionsMenu()->readOnly()->isChecked());
}

}  // namespace
}  // namespace kalvo

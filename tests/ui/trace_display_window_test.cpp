// Zoom, shift, reset and the right-button selection through the real window on loaded folders.

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

#include "browse/browse_fixtures.h"
#include "controls/scroll_viewport.h"
#include "display/trace_surface.h"
#include "display/waveform_plot.h"
#include "ui/left_pages.h"
#include "ui/tool_strip.h"
#include "ui/trace_rows.h"
#include "ui/trace_shortcuts.h"
#include "ui_test_support.h"

namespace kalvo {
namespace {

using testing::settle;
using testing::TempDir;
using testing::TinySac;
using testing::WindowTest;

// Ties the helpers to one window and one temporary folder. load comes first, since the picture
// helpers need rows to exist; press then acts on the current trace, while rightDrag names its row.
// The two drag fields hold what was seen before the button was released.
class TraceDisplayWindowTest : public WindowTest {
  protected:
    /// Writes traces of `seconds` at the given sample intervals, all starting 12:05:37, and
    /// opens the folder.
    void load(std::initializer_list<float> deltas, int seconds) {
        // The running number goes into both the station and the file name, so trace k in the tests
        // is the one with the k-th interval.
        int n = 0;
        for (const float delta : deltas) {
            TinySac trace;
            trace.header.delta = delta;
            // Rounded because 0.01f is not exactly a hundredth: a quotient just below a whole
            // number would lose a sample if it were cut off.
            trace.station("ST" + std::to_string(n), "HHZ")
                .length(static_cast<int>(std::lround(seconds / delta)));
            trace.write(dir.file("t" + std::to_string(n++) + ".sac"));
        }
        ASSERT_TRUE(window->openFolder(QString::fromStdString(dir.path().string())));
        settle();
        ASSERT_EQ(s().traceCount(), static_cast<int32_t>(deltas.size()));
    }
    BrowseState& s() { return window->browseState(); }
    TraceRows& rows() { return *window->traceRows(); }
    TraceSurface* pic(int k) { return rows().tracePicture(k); }
    // Buttons by number, as the tests use them: 0 and 1 raise and lower the gain, 2 and 3 shift to
    // later and earlier times, 4 and 5 zoom in and out along the time axis.
    void press(int button) {
        window->toolStrip()->zoomButton(button)->click();
        settle();
    }
    // The caller shares ownership, so a plot kept from before an action stays alive and comparing
    // pointers tells reliably whether the row got a new one.
    std::shared_ptr<const TracePlot> plot(int k) { return pic(k)->recordedPlot(); }
    /// The pixel of tracePicture(k) nearest to `seconds` on its current scale.
    QPoint at(int k, double seconds) {
        const QPointF p = pic(k)->toPixels(QPointF(seconds, 0));
        return QPoint(static_cast<int>(std::lround(p.x())), pic(k)->height() / 2);
    }
    /// The time the picture reports for that pixel, rounded as the selection rounds it.
    int32_t secondsAt(int k, QPoint p) {
        // nearbyint rounds halves to the even number in the default mode: 100.5 gives 100 and
        // 101.5 gives 102.
        return static_cast<int32_t>(std::nearbyint(pic(k)->toUser(QPointF(p)).x()));
    }
    void rightDrag(int k, double from, double to) {
        const QPoint a = at(k, from);
        const QPoint b = at(k, to);
        QTest::mousePress(pic(k), Qt::RightButton, {}, a);
        // The band has to be looked at between press and release, as it is hidden again once the
        // drag ends.
        bandWhileDragging = rows().selectionBand(k)->isVisible();
        // Built by hand so that the move reports the right button as held: a move has no button of
        // its own, and the held ones go into the second button argument.
        QMouseEvent move(QEvent::MouseMove, QPointF(b), pic(k)->mapToGlobal(QPointF(b)),
                         Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(pic(k), &move);
        bandWidthWhileDragging = rows().selectionBand(k)->width();
        QTest::mouseRelease(pic(k), Qt::RightButton, {}, b);
        settle();
    }

    TempDir dir;
    bool bandWhileDragging = false;
    int bandWidthWhileDragging = 0;
};

TEST_F(TraceDisplayWindowTest, ZoomShiftAndResetTheCurrentTrace) {
    load({0.01f}, 3600);
    // The first horizontal zoom in starts from the whole trace, 0 .. 3600 s.
    press(4);
    // An eighth of the width goes from each end: 3600 / 8 = 450, which leaves 450 .. 3150.
    EXPECT_EQ(s().traces.at(0).view.window.start, 450);
    EXPECT_EQ(s().traces.at(0).view.window.end, 3150);
    EXPECT_TRUE(s().traces.at(0).view.zoomed);
    // Sample positions are seconds times 100 at an interval of 0.01 s.
    EXPECT_EQ(plot(0)->iBegin, 45000);
    EXPECT_EQ(plot(0)->iEnd, 315000);
    // The row's time axis now starts near 450 s.
    EXPECT_NEAR(pic(0)->scaleLeft(), 450.0, 0.01);
    EXPECT_NEAR(pic(0)->scaleRight(), 3150.0, 0.01);

    press(5);
    // Zooming out adds a quarter of the width at each end: 2700 / 4 = 675, so 450 - 675 = -225 and
    // 3150 + 675 = 3825. It does not undo the zoom in exactly, and the window may reach past the
    // trace.
    EXPECT_EQ(s().traces.at(0).view.window.start, -225);
    EXPECT_EQ(s().traces.at(0).view.window.end, 3825);
    EXPECT_EQ(pic(0)->scaleLeft(), 0.0);  // drawn from time 0

    press(2);  // the end lies beyond the last sample: no shift to later times
    EXPECT_EQ(s().traces.at(0).view.window.start, -225);
    press(3);  // starts before 1 s: no shift to earlier times either
    EXPECT_EQ(s().traces.at(0).view.window.start, -225);
    press(4);  // -225 + 506.25, 3825 - 506.25
    EXPECT_EQ(s().traces.at(0).view.window.start, 281);
    EXPECT_EQ(s().traces.at(0).view.window.end, 3319);
    press(3);  // both less 379.75
    // The window was 3038 s wide, and an eighth of that is 379.75. Each bound is rounded by
    // itself: -98.75 gives -99 and 2939.25 gives 2939.
    EXPECT_EQ(s().traces.at(0).view.window.start, -99);
    EXPECT_EQ(s().traces.at(0).view.window.end, 2939);

    // Vertical zoom: gain 1.5 and 2, drawn through the window, Display as read.
    const SampleArray display = s().traces.at(0).display;
    press(0);
    press(0);
    EXPECT_EQ(s().traces.at(0).view.gain, 2.0f);
    // -99 s times 100: the first position may be negative, though the axis is drawn from 0.
    EXPECT_EQ(plot(0)->iBegin, -9900);
    ASSERT_NE(plot(0)->detrended, nullptr);  // drawn less the line, Display not copied
    // Sample 1000 has the value 1000; less the line at that position almost nothing is left.
    EXPECT_NEAR(plot(0)->detrended->line.less(plot(0)->samples(1000), 1000), 0.0f, 0.5f);
    EXPECT_EQ(s().traces.at(0).display(1000), 1000.0f);
    for (int i = 0; i < 4; ++i)
        press(1);
    EXPECT_EQ(s().traces.at(0).view.gain, 0.5f);
    // At this gain the plot uses the very samples of Display again, with no copy and no line.
    EXPECT_TRUE(plot(0)->samples.sharesWith(display));
    EXPECT_EQ(plot(0)->detrended, nullptr);

    window->toolStrip()->resetButton(0)->click();
    settle();
    EXPECT_FALSE(s().traces.at(0).view.zoomed);
    EXPECT_EQ(s().traces.at(0).view.gain, 1.0f);
    // A window of 0 .. 0 stands for the whole trace, as the plot shows below: it runs from 1 to
    // 360000, since positions count from 1.
    EXPECT_EQ(s().traces.at(0).view.window.start, 0);
    EXPECT_EQ(s().traces.at(0).view.window.end, 0);
    EXPECT_EQ(plot(0)->iBegin, 1);
    EXPECT_EQ(plot(0)->iEnd, 360000);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TraceDisplayWindowTest, RightDragSelectsAndZoomsOneOrAllTraces) {
    load({0.01f, 0.02f}, 600);
    // Without "Zoom All" only the dragged trace is drawn through the range.
    rightDrag(0, 100.0, 160.0);
    // Both helpers read the scale as it is now, after the zoom, so the expected bounds are whole
    // seconds near 100 and 160.
    const int32_t from = secondsAt(0, at(0, 100.0));
    const int32_t to = secondsAt(0, at(0, 160.0));
    EXPECT_TRUE(bandWhileDragging);
    // The 60 s dragged are about a tenth of the 600 s axis, far more than 20 pixels.
    EXPECT_GT(bandWidthWhileDragging, 20);
    EXPECT_FALSE(rows().selectionBand(0)->isVisible());
    EXPECT_EQ(s().traces.at(0).view.window.start, from);
    EXPECT_EQ(s().traces.at(0).view.window.end, to);
    // The boxes hold the start, the end and the length; the end alone is written without decimals.
    EXPECT_EQ(window->utilsPage()->selectionBox(0)->text(), QString::number(from) + ".000");
    EXPECT_EQ(window->utilsPage()->selectionBox(1)->text(), QString::number(to));
    EXPECT_EQ(window->utilsPage()->selectionBox(2)->text(), QString::number(to - from) + ".000");
    EXPECT_NEAR(pic(0)->scaleLeft(), from, 0.01);
    EXPECT_EQ(plot(1)->iBegin, 1);  // the other trace stays whole
    // Nothing may be left on the stack of override cursors, or the whole program would keep a
    // wrong pointer.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // With "Zoom All" both traces show the same seconds, each in its own sample positions.
    QTest::mouseClick(window->toolStrip()->zoomAllBox(), Qt::LeftButton, {},
                      QPoint(8, window->toolStrip()->zoomAllBox()->height() / 2));
    ASSERT_TRUE(s().zoomAll);
    rightDrag(1, 12.0, 21.0);
    // Read back from the record instead of taken as 12 and 21: on a row of 600 s a pixel covers a
    // good part of a second, so the drag need not hit them exactly.
    const int32_t a = s().traces.at(1).view.window.start;
    const int32_t b = s().traces.at(1).view.window.end;
    // The same second lies at different positions: with a = 12 it is 1200 at 0.01 s and 600 at
    // 0.02 s.
    EXPECT_EQ(plot(0)->iBegin, a * 100);
    EXPECT_EQ(plot(0)->iEnd, b * 100);
    EXPECT_EQ(plot(1)->iBegin, a * 50);
    EXPECT_EQ(plot(1)->iEnd, b * 50);
    EXPECT_NEAR(pic(0)->scaleLeft(), pic(1)->scaleLeft(), 1e-3);
    EXPECT_NEAR(pic(0)->scaleRight(), pic(1)->scaleRight(), 1e-3);
    EXPECT_TRUE(s().traces.at(0).view.zoomed);
    EXPECT_EQ(s().currentIndex, 1);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TraceDisplayWindowTest, ResetAllMakesTheRowsAgain) {
    load({0.01f, 0.01f, 0.02f}, 120);
    for (int k = 0; k < 3; ++k) {
        // Focus makes a trace current, and the buttons act on the current one, so each round
        // changes its own trace.
        pic(k)->setFocus();
        settle();
        press(4);
        press(0);
    }
    // The last trace is current at this point, so finding 0 after the reset shows that the reset
    // moved it.
    ASSERT_EQ(s().currentIndex, 2);
    window->toolStrip()->resetButton(1)->click();
    settle();
    EXPECT_EQ(rows().rowCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(s().traceAt(i).view.zoomed);
        EXPECT_EQ(s().traceAt(i).view.gain, 1.0f);
        // plot and pic look the row up at each call, so no picture from before the reset is held
        // here.
        EXPECT_EQ(plot(i)->iBegin, 1);
        EXPECT_EQ(pic(i)->cursor().shape(), Qt::CrossCursor);
    }
    EXPECT_EQ(s().currentIndex, 0);
    EXPECT_TRUE(pic(0)->hasFocus());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TraceDisplayWindowTest, TheWheelAndTheKeysDoWhatTheButtonsDo) {
    load({0.01f, 0.01f}, 3600);
    // The wheel acts on the trace under the pointer, which becomes current.
    const auto wheel = [&](int k, QPoint angle, Qt::KeyboardModifiers modifiers) {
        // The event goes straight to the picture, at its centre. An angle of 120 is one notch of a
        // usual wheel, and the pixel distance stays empty so that the angle alone counts.
        const QPointF p(pic(k)->width() / 2.0, pic(k)->height() / 2.0);
        QWheelEvent event(p, pic(k)->mapToGlobal(p), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(pic(k), &event);
        settle();
    };
    // The wheel zooms about the time under the pointer: that time stays under it.
    const QPoint middle(pic(1)->width() / 2, pic(1)->height() / 2);
    // Taken before the wheel turns, because the zoom changes the scale these values come from.
    const double under = pic(1)->toUser(QPointF(middle)).x();
    const double left = pic(1)->scaleLeft(), right = pic(1)->scaleRight();
    wheel(1, {0, 120}, Qt::NoModifier);
    EXPECT_EQ(s().currentIndex, 1);
    // Three quarters of what the row showed, the same share of it on each side of the time.
    const TraceWindowRecord zoomed = s().traces.at(1).view.window;
    // With the pointer at 1800 s on a row of 0 .. 3600 this gives 450 .. 3150, the same as the
    // button. The bounds are not rounded here.
    EXPECT_DOUBLE_EQ(zoomed.start, under - 0.75 * (under - left));
    EXPECT_DOUBLE_EQ(zoomed.end, under + 0.75 * (right - under));
    EXPECT_TRUE(s().traces.at(1).view.zoomed);
    // The tolerance is the time one pixel covers on the new scale, plus 0.01 s.
    EXPECT_NEAR(
        pic(1)->toUser(QPointF(middle)).x(), under,
        std::fabs(pic(1)->toUser(QPointF(1, 0)).x() - pic(1)->toUser(QPointF(0, 0)).x()) + 0.01);
    // The shift keeps the buttons' rule: an eighth of the width, the bounds rounded.
    wheel(1, {0, -120}, Qt::ShiftModifier);
    // Goes through float because a difference in precision close to a half second could change the
    // rounded start.
    const float eighth = static_cast<float>((zoomed.end - zoomed.start) / 8);
    EXPECT_EQ(s().traces.at(1).view.window.start,
              std::nearbyint(zoomed.start + static_cast<double>(eighth)));
    wheel(1, {0, 120}, Qt::ControlModifier);
    EXPECT_EQ(s().traces.at(1).view.gain, 1.5f);
    EXPECT_EQ(s().traces.at(0).view.window.end, 0);  // the other trace untouched

    pic(0)->setFocus();
    settle();
    ASSERT_EQ(s().currentIndex, 0);
    QTest::keyClick(pic(0), Qt::Key_Up);
    EXPECT_EQ(s().traces.at(0).view.window.start, 450);
    QTest::keyClick(pic(0), Qt::Key_Right);
    // The width is 2700, an eighth of it 337.5, and 787.5 rounds to the even 788.
    EXPECT_EQ(s().traces.at(0).view.window.start, 450 + 338);
    QTest::keyClick(pic(0), Qt::Key_Left);
    // 788 - 337.5 = 450.5, which rounds to the even 450, so the shift back meets the old start.
    EXPECT_EQ(s().traces.at(0).view.window.start, 450 + 338 - 338);
    QTest::keyClick(pic(0), Qt::Key_Plus);
    EXPECT_EQ(s().traces.at(0).view.gain, 1.5f);
    QTest::keyClick(pic(0), Qt::Key_Home);
    EXPECT_EQ(s().traces.at(0).view.window.end, 0);
    EXPECT_EQ(s().traces.at(0).view.gain, 1.0f);
    // Home alone resets the current trace; the other one keeps its gain until Ctrl+Home.
    EXPECT_EQ(s().traces.at(1).view.gain, 1.5f);
    QTest::keyClick(pic(0), Qt::Key_Home, Qt::ControlModifier);
    settle();
    EXPECT_EQ(s().traces.at(1).view.gain, 1.0f);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TraceDisplayWindowTest, FailuresAreOneLogLineAndThePictureStays) {
    // Nothing loaded: the buttons and the resets do nothing harmful.
    window->toolStrip()->zoomButton(4)->click();
    window->toolStrip()->resetButton(0)->click();
    window->toolStrip()->resetButton(1)->click();
    settle();
    // Three clicks but two messages: resetting all with nothing loaded logs nothing.
    ASSERT_EQ(log.messages().size(), 2u);
    EXPECT_TRUE(testing::startsWith(log.messages()[0], "CmPicZOOM_Click no trace"));
    // The name and the reason run together without a space, and the test matches the text as it
    // stands.
    EXPECT_TRUE(testing::startsWith(log.messages()[1], "ResetCurrentTraceno trace"));

    load({0.01f}, 60);
    const std::shared_ptr<const TracePlot> before = plot(0);
    // Both bounds fit into 32 bits, but the width of 4000000000 is above the largest int32_t,
    // 2147483647, so zooming out overflows.
    s().traces.at(0).view.window = {-2000000000, 2000000000};
    press(5);
    s().traces.at(0).view.window = {0, 0};
    // Turning seconds into sample positions divides by the interval, so a zero makes both the
    // button and the drag fail.
    s().traces.at(0).sac.delta = 0.0f;
    press(4);
    rightDrag(0, 10.0, 20.0);
    const std::vector<std::string> messages = log.messages();
    // The two messages from before the load plus one for each of the three failed actions.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_TRUE(testing::startsWith(messages[2], "CmPicZOOM_Click Overflow"));
    EXPECT_TRUE(testing::startsWith(messages[3], "CmPicZOOM_Click Division by zero"));
    EXPECT_TRUE(testing::startsWith(messages[4], "Pic_MouseUp Division by zero"));
    // The same pointer as before the failures: no new plot was set, so the row still shows the old
    // one.
    EXPECT_EQ(plot(0), before);
    // The failed drag must still clean up after itself, both the band and the cursor.
    EXPECT_FALSE(rows().selectionBand(0)->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(TraceShortcuts, KeysAndWheelMoves) {
    using A = TraceAction;
    // An empty action means that the key is not taken as a trace shortcut.
    struct KeyCase {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<A> action;
    };
    // Plus counts with Shift and from the keypad, and the equals key does the same, since many
    // keyboards have plus as its shifted sign. Control has a meaning with Home but none with the
    // arrows.
    const KeyCase keys[] = {
        {Qt::Key_Left, Qt::NoModifier, A::ShiftEarlier},
        {Qt::Key_Right, Qt::NoModifier, A::ShiftLater},
        {Qt::Key_Up, Qt::NoModifier, A::ZoomInHorizontally},
        {Qt::Key_Down, Qt::NoModifier, A::ZoomOutHorizontally},
        {Qt::Key_Plus, Qt::ShiftModifier, A::ZoomInVertically},
        {Qt::Key_Plus, Qt::KeypadModifier, A::ZoomInVertically},
        {Qt::Key_Equal, Qt::NoModifier, A::ZoomInVertically},
        {Qt::Key_Minus, Qt::NoModifier, A::ZoomOutVertically},
        {Qt::Key_Home, Qt::NoModifier, A::ResetTrace},
        {Qt::Key_Home, Qt::ControlModifier, A::ResetAll},
        {Qt::Key_Left, Qt::ControlModifier, std::nullopt},
        {Qt::Key_Tab, Qt::NoModifier, std::nullopt},
        {Qt::Key_Up, Qt::AltModifier, std::nullopt},
    };
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(keyAction(c.key, c.modifiers), c.action);
    }
    EXPECT_EQ(wheelAction({0, 120}, Qt::NoModifier), A::ZoomInHorizontally);
    EXPECT_EQ(wheelAction({0, -120}, Qt::NoModifier), A::ZoomOutHorizontally);
    EXPECT_EQ(wheelAction({0, 120}, Qt::ShiftModifier), A::ShiftEarlier);
    // Sideways movement counts too: -120 across shifts later, just as -120 downwards does with
    // Shift in the window test.
    EXPECT_EQ(wheelAction({-120, 0}, Qt::ShiftModifier), A::ShiftLater);
    EXPECT_EQ(wheelAction({0, -120}, Qt::ControlModifier), A::ZoomOutVertically);
    EXPECT_EQ(wheelAction({0, 0}, Qt::NoModifier), std::nullopt);
    // The number is the one press takes; -1 says that the action has no zoom button.
    EXPECT_EQ(zoomButtonOf(A::ShiftEarlier), 3);
    EXPECT_EQ(zoomButtonOf(A::ResetAll), -1);
}

}  // namespace
}  // namespace kalvo

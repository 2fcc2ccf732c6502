/*
 * Drives the scroll viewport through its setters, its scroll bars and simulated mouse input, and
 * checks the stored position, the bar, the container's place and the events raised. A request from
 * any of these sources is clamped, then shown by moving one container inside the surface, and
 * reported with the stored value. Tests of mouse routing show a real window and send events to it,
 * so that Qt itself picks the receiving widget. The override cursor is shared by the whole
 * application, so each drag has to be ended by a release before the next check begins.
 */
#include "controls/scroll_viewport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "controls/toggle_button.h"
#include "controls/viewport_instances.h"

namespace kalvo {
namespace {

// Every event of a viewport in the order it was raised, with its arguments.
class EventLog {
  public:
    // The connected lambdas hold this, so the log must stay where it was built and alive for as
    // long as the viewport raises events.
    explicit EventLog(ScrollViewport& vp) {
        // Builds one slot for each signal name. Positions are rounded to whole pixels so that a
        // line can be compared as text.
        auto mouse = [this](const char* name) {
            return [this, name](int button, int shift, double x, double y) {
                m_lines.push_back(std::string(name) + " " + std::to_string(button) + " " +
                                  std::to_string(shift) + " " + std::to_string(qRound(x)) + " " +
                                  std::to_string(qRound(y)));
            };
        };
        QObject::connect(&vp, &ScrollViewport::mousePressed, mouse("mousePressed"));
        QObject::connect(&vp, &ScrollViewport::mouseMoved, mouse("mouseMoved"));
        QObject::connect(&vp, &ScrollViewport::mouseReleased, mouse("mouseReleased"));
        QObject::connect(&vp, &ScrollViewport::horizontalScrolled, [this](int p) {
            m_lines.push_back("horizontalScrolled " + std::to_string(p));
        });
        QObject::connect(&vp, &ScrollViewport::verticalScrolled, [this](int p) {
            m_lines.push_back("verticalScrolled " + std::to_string(p));
        });
        QObject::connect(&vp, &ScrollViewport::dragScrolled, [this](int h, int v) {
            m_lines.push_back("dragScrolled " + std::to_string(h) + " " + std::to_string(v));
        });
        QObject::connect(&vp, &ScrollViewport::scrollEnded,
                         [this] { m_lines.push_back("scrollEnded"); });
    }
    // Empties the log as it returns it, so each call gives only the events since the previous one.
    std::vector<std::string> take() { return std::exchange(m_lines, {}); }

  private:
    std::vector<std::string> m_lines;
};

using Lines = std::vector<std::string>;

// A visible top-level viewport, so that window-level mouse events find its children.
std::unique_ptr<ScrollViewport> shownViewport(QSize size = {400, 300}) {
    auto vp = std::make_unique<ScrollViewport>();
    vp->resize(size);
    vp->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(vp.get()));
    return vp;
}

// Asks the style where a part of the bar lies, so that clicks hit it whatever style is in use. The
// option is filled by hand because the bar's own initStyleOption is protected. The rectangle is in
// the bar's coordinates.
QRect barPart(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    // Styles read the direction from this flag as well as from the orientation.
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

// Events sent to a QWindow take window coordinates, whereas barPart and the widgets give local
// ones.
QPoint inWindow(QWidget* widget, QPoint at) {
    return widget->mapTo(widget->window(), at);
}

TEST(ScrollViewport, StartsWithTheDefaults) {
    ScrollViewport vp;
    EXPECT_EQ(vp.scrollBars(), 0);
    EXPECT_EQ(vp.virtualWidth(), 1000);
    EXPECT_EQ(vp.virtualHeight(), 1000);
    EXPECT_EQ(vp.horizontalPosition(), 0);
    EXPECT_EQ(vp.verticalPosition(), 0);
    EXPECT_EQ(vp.horizontalLineStep(), 10);
    EXPECT_EQ(vp.verticalLineStep(), 10);
    EXPECT_EQ(vp.horizontalPageStep(), 100);
    EXPECT_EQ(vp.verticalPageStep(), 100);
    EXPECT_EQ(vp.foreColor(), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(vp.backColor(), QApplication::palette().color(QPalette::Dark));
    EXPECT_EQ(vp.borderStyle(), 1);
    EXPECT_FALSE(vp.gradientEnabled());
    EXPECT_EQ(vp.gradientAngle(), 270);
    EXPECT_FALSE(vp.dragScrolling());
    EXPECT_TRUE(vp.isEnabled());
    // The viewport is never shown here, so isVisible would be false for whatever setting;
    // isVisibleTo tells whether the bar would appear with it.
    EXPECT_FALSE(vp.horizontalBar()->isVisibleTo(&vp));
    EXPECT_FALSE(vp.verticalBar()->isVisibleTo(&vp));
    // The container sits inside the surface, which stays in place and clips it while it is moved.
    EXPECT_EQ(vp.container()->parentWidget(), vp.surface());
}

TEST(ScrollViewport, SettingAPositionClampsAndRaisesTheStoredValue) {
    ScrollViewport vp;
    vp.setScrollBars(2);
    vp.setVirtualHeight(600);
    vp.setVerticalPageStep(100);
    QSignalSpy verticalScrolls(&vp, &ScrollViewport::verticalScrolled);

    // The limit is 600 - 100 = 500, so 550 is stored as 500 and the container's top goes to -500.
    vp.setVerticalPosition(550);
    EXPECT_EQ(vp.verticalPosition(), 500);
    EXPECT_EQ(vp.verticalBar()->value(), 500);
    EXPECT_EQ(vp.container()->pos(), QPoint(0, -500));

    vp.setVerticalPosition(-5);
    EXPECT_EQ(vp.verticalPosition(), 0);
    EXPECT_EQ(vp.verticalBar()->value(), 0);
    EXPECT_EQ(vp.container()->pos(), QPoint(0, 0));

    // One event for each request, carrying the stored value and not the 550 or -5 asked for.
    // Updating the bar must not raise a second one.
    ASSERT_EQ(verticalScrolls.count(), 2);
    EXPECT_EQ(verticalScrolls.at(0).at(0).toInt(), 500);
    EXPECT_EQ(verticalScrolls.at(1).at(0).toInt(), 0);
}

// A request in a direction that the setting leaves out changes nothing and raises nothing.
TEST(ScrollViewport, ScrollBarsDecideWhichRequestsCount) {
    for (int bars = 0; bars < 4; ++bars) {
        SCOPED_TRACE(bars);
        ScrollViewport vp;
        vp.setScrollBars(bars);
        EventLog log(vp);
        vp.setHorizontalPosition(50);
        vp.setVerticalPosition(60);
        const bool h = bars == 1 || bars == 3;
        const bool v = bars == 2 || bars == 3;
        EXPECT_EQ(vp.horizontalPosition(), h ? 50 : 0);
        EXPECT_EQ(vp.verticalPosition(), v ? 60 : 0);
        EXPECT_EQ(vp.container()->pos(), QPoint(h ? -50 : 0, v ? -60 : 0));
        // Filled in the order in which the two setters are called above.
        Lines expected;
        if (h)
            expected.push_back("horizontalScrolled 50");
        if (v)
            expected.push_back("verticalScrolled 60");
        EXPECT_EQ(log.take(), expected);
    }
}

TEST(ScrollViewport, AnAreaSmallerThanAPageNeverStoresANegativePosition) {
    // A load may make the area shorter than the page set at design time.
    ScrollViewport vp;
    vp.setScrollBars(3);
    vp.setVirtualHeight(80);
    // Shrinking the area leaves the page step alone, so the limit would be 80 - 100 = -20 and has
    // to be raised to 0.
    EXPECT_EQ(vp.verticalPageStep(), 100);
    vp.setVerticalPosition(10);
    EXPECT_EQ(vp.verticalPosition(), 0);
    EXPECT_EQ(vp.container()->pos(), QPoint(0, 0));
}

TEST(ScrollViewport, PageStepIsClampedToTheVirtualSizeReadBeforeIt) {
    ScrollViewport vp;
    vp.setScrollBars(1);
    // The page is cut to the default width of 1000. That leaves 1000 - 1000 = 0 as the last
    // position, which is why the request for 300 ends at 0.
    vp.setHorizontalPageStep(5000);
    EXPECT_EQ(vp.horizontalPageStep(), 1000);
    vp.setHorizontalPosition(300);
    EXPECT_EQ(vp.horizontalPosition(), 0);
    // A later, larger width does not raise it again.
    vp.setVirtualWidth(3000);
    EXPECT_EQ(vp.horizontalPageStep(), 1000);

    // Both sizes must be applied before the page steps. Were the height still at its default of
    // 1000, the page of 2000 would be cut to 1000; the page of 100 must be cut to the new width of
    // 50.
    ViewportSettings settings;
    settings.virtualWidth = 50;
    settings.horizontalPageStep = 100;
    settings.virtualHeight = 3000;
    settings.verticalPageStep = 2000;
    ScrollViewport configured;
    applyViewportSettings(configured, settings);
    EXPECT_EQ(configured.horizontalPageStep(), 50);
    EXPECT_EQ(configured.verticalPageStep(), 2000);
}

// Shrinking the area updates the bar's range but neither moves the content nor raises an event, so
// the position may stay beyond the new limit until the next request.
TEST(ScrollViewport, NewVirtualSizeResetsTheRangeOnly) {
    ScrollViewport vp;
    vp.setScrollBars(2);
    vp.setVerticalPosition(500);
    QSignalSpy verticalScrolls(&vp, &ScrollViewport::verticalScrolled);
    vp.setVirtualHeight(300);
    EXPECT_EQ(vp.verticalPosition(), 500);
    EXPECT_EQ(vp.container()->pos(), QPoint(0, -500));
    EXPECT_EQ(vp.verticalBar()->minimum(), 0);
    EXPECT_EQ(vp.verticalBar()->maximum(), 200);  // 300 with a page of 100 inside it
    EXPECT_EQ(vp.verticalBar()->pageStep(), 100);
    EXPECT_EQ(verticalScrolls.count(), 0);
    // The next request is clamped against the new size.
    vp.setVerticalPosition(vp.verticalPosition() - 10);
    // The request is 500 - 10 = 490, and the limit is now 300 - 100 = 200.
    EXPECT_EQ(vp.verticalPosition(), 200);
}

// Bar actions must end where the setters would: from 495 a line step asks for 505 and stores 500.
// Both directions use the same sizes, so one expected end serves for the two.
TEST(ScrollViewport, BarActionsGoThroughTheSettingRules) {
    struct Case {
        QAbstractSlider::SliderAction action;
        int start;
        int end;
    };
    const Case cases[] = {
        {QAbstractSlider::SliderSingleStepAdd, 495, 500},  // requests 505
        {QAbstractSlider::SliderSingleStepSub, 5, 0},      // requests -5
        {QAbstractSlider::SliderSingleStepSub, 300, 290},
        {QAbstractSlider::SliderPageStepSub, 80, 0},
        {QAbstractSlider::SliderPageStepAdd, 450, 500},
        {QAbstractSlider::SliderPageStepAdd, 100, 200},
        {QAbstractSlider::SliderToMinimum, 300, 0},
        {QAbstractSlider::SliderToMaximum, 300, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.action << " at " << c.start);
        ScrollViewport vp;
        vp.setScrollBars(3);
        vp.setVirtualHeight(600);
        vp.setVirtualWidth(600);
        vp.setVerticalPosition(c.start);
        vp.setHorizontalPosition(c.start);
        // Created after the starting positions are set, so that their events are not recorded.
        EventLog log(vp);
        vp.verticalBar()->triggerAction(c.action);
        vp.horizontalBar()->triggerAction(c.action);
        EXPECT_EQ(vp.verticalPosition(), c.end);
        EXPECT_EQ(vp.horizontalPosition(), c.end);
        EXPECT_EQ(vp.verticalBar()->value(), c.end);
        // The slider position is checked besides the value because QAbstractSlider keeps the two
        // apart; an unclamped 505 could otherwise remain in it.
        EXPECT_EQ(vp.verticalBar()->sliderPosition(), c.end);
        EXPECT_EQ(vp.horizontalBar()->value(), c.end);
        EXPECT_EQ(vp.container()->pos(), QPoint(-c.end, -c.end));
        // Vertical comes first because its bar is triggered first.
        const Lines expected{"verticalScrolled " + std::to_string(c.end),
                             "horizontalScrolled " + std::to_string(c.end)};
        EXPECT_EQ(log.take(), expected);
    }
}

// A click is a press, which makes the step, and a release, which ends the scroll. Each click
// therefore gives one position event followed by one scrollEnded.
TEST(ScrollViewport, ClickOnTheDownArrowStopsAtTheLastPageAndEndsTheScroll) {
    auto vp = shownViewport();
    vp->setScrollBars(2);
    vp->setVirtualHeight(600);
    vp->setVerticalPosition(495);
    EventLog log(*vp);
    QScrollBar* bar = vp->verticalBar();
    const QRect down = barPart(bar, QStyle::SC_ScrollBarAddLine);
    ASSERT_FALSE(down.isEmpty());
    // Sent straight to the bar, so the point stays in the bar's own coordinates.
    QTest::mouseClick(bar, Qt::LeftButton, {}, down.center());
    EXPECT_EQ(vp->verticalPosition(), 500);
    EXPECT_EQ(bar->value(), 500);
    EXPECT_EQ(log.take(), (Lines{"verticalScrolled 500", "scrollEnded"}));

    // The step back starts from the stored 500 and gives 490; counting from the requested 505
    // would give 495.
    const QRect up = barPart(bar, QStyle::SC_ScrollBarSubLine);
    QTest::mouseClick(bar, Qt::LeftButton, {}, up.center());
    EXPECT_EQ(vp->verticalPosition(), 490);
    EXPECT_EQ(log.take(), (Lines{"verticalScrolled 490", "scrollEnded"}));
}

TEST(ScrollViewport, ThumbPositionsUseTheFullIntRange) {
    auto vp = shownViewport();
    vp->setScrollBars(2);
    // With the default page of 100 the last position is 99900, far beyond what 16 bits hold.
    vp->setVirtualHeight(100000);
    QScrollBar* bar = vp->verticalBar();
    EventLog log(*vp);

    const QRect thumb = barPart(bar, QStyle::SC_ScrollBarSlider);
    const QRect groove = barPart(bar, QStyle::SC_ScrollBarGroove);
    ASSERT_FALSE(thumb.isEmpty());
    QWindow* window = vp->windowHandle();
    const QPoint from = inWindow(bar, thumb.center());
    // Three quarters of the way down the groove, which is far enough for a position above 32767.
    const QPoint to =
        inWindow(bar, QPoint(thumb.center().x(), groove.bottom() - groove.height() / 4));
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // A stop halfway makes this a drag with more than one step.
    QTest::mouseMove(window, QPoint(to.x(), (from.y() + to.y()) / 2));
    QTest::mouseMove(window, to);
    const int dragged = vp->verticalPosition();
    EXPECT_GT(dragged, 32767);
    EXPECT_EQ(bar->value(), dragged);
    EXPECT_EQ(vp->container()->pos(), QPoint(0, -dragged));
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    EXPECT_EQ(vp->verticalPosition(), dragged);

    const Lines lines = log.take();
    // Needed before the indexing below: the size is unsigned, so subtracting 2 from a smaller one
    // would wrap.
    ASSERT_GE(lines.size(), 3u);
    // Thumb dragged ..., thumb released at the same place, then the end of the scroll.
    EXPECT_EQ(lines[lines.size() - 2], "verticalScrolled " + std::to_string(dragged));
    EXPECT_EQ(lines.back(), "scrollEnded");
    // rfind with start 0 matches only at the beginning, so this is a prefix test. It covers all
    // lines but the last, hence scrollEnded may appear only once, at the end.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("verticalScrolled ", 0), 0u);

    // The same beyond 16 bits when the thumb is set directly.
    bar->setSliderDown(true);
    // 70000 is below the limit of 99900, so it must be stored unchanged.
    bar->setSliderPosition(70000);
    bar->setSliderDown(false);
    EXPECT_EQ(vp->verticalPosition(), 70000);
    EXPECT_EQ(vp->container()->pos(), QPoint(0, -70000));
}

TEST(ScrollViewport, ScrollingMovesEveryContainedControlAndBackExactly) {
    ScrollViewport vp;
    vp.resize(300, 200);
    vp.setScrollBars(3);
    // Includes a control far below the visible area and one that starts left of the container, as
    // both must move by the same amount as the rest.
    const QRect places[] = {{0, 0, 80, 20}, {10, 45, 30, 12}, {200, 700, 50, 50}, {-5, 3, 10, 10}};
    std::vector<QWidget*> controls;
    for (const QRect& place : places) {
        auto* w = new QWidget(vp.container());
        w->setGeometry(place);
        controls.push_back(w);
    }
    // Mapping to the surface takes in the container's offset, which a control's own geometry does
    // not show.
    auto onSurface = [&](QWidget* w) { return w->mapTo(vp.surface(), QPoint(0, 0)); };
    std::vector<QPoint> before;
    for (QWidget* w : controls)
        before.push_back(onSurface(w));

    vp.setVerticalPosition(30);
    for (std::size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(onSurface(controls[i]), before[i] + QPoint(0, -30)) << i;
    vp.setHorizontalPosition(25);
    // The vertical shift of 30 is still in force, so the two offsets add up.
    for (std::size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(onSurface(controls[i]), before[i] + QPoint(-25, -30)) << i;

    vp.setVerticalPosition(0);
    vp.setHorizontalPosition(0);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(onSurface(controls[i]), before[i]) << i;
        // The geometry is relative to the container and must never have been rewritten, even for
        // controls outside the view.
        EXPECT_EQ(controls[i]->geometry(), places[i]) << i;
    }
}

// Counts Move events of the container's children.
class MoveCounter : public QObject {
  public:
    explicit MoveCounter(QWidget* container) : m_container(container) {}
    int moves = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move && watched->parent() == m_container)
            ++moves;
        // Lets the event go on to its receiver, so counting does not change what is measured.
        return false;
    }

  private:
    // Used only for comparing addresses; not owned.
    QWidget* m_container;
};

// Scrolling must cost one move whatever the number of rows, so none of the 10000 children may
// receive a Move event.
TEST(ScrollViewport, TenThousandRowsScrollByOneMove) {
    auto vp = shownViewport();
    vp->setScrollBars(2);
    constexpr int rows = 10000;
    constexpr int pitch = 20;
    // 10000 rows of 20 pixels make an area 200000 high.
    vp->setVirtualHeight(rows * pitch);
    std::vector<QWidget*> children;
    children.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        auto* w = new QWidget(vp->container());
        w->setGeometry(0, i * pitch, 200, pitch);
        w->show();
        children.push_back(w);
    }
    // Delivers what creating and showing the rows left pending, so that the counter starts with
    // the scroll alone.
    QCoreApplication::processEvents();
    MoveCounter counter(vp->container());
    qApp->installEventFilter(&counter);
    const QRect containerBefore = vp->container()->geometry();

    vp->setVerticalPosition(30);
    // Move events may be delivered late, so the queue is emptied before the filter is removed.
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&counter);

    EXPECT_EQ(counter.moves, 0);
    EXPECT_EQ(vp->container()->geometry(), containerBefore.translated(0, -30));
    for (int i = 0; i < rows; ++i) {
        ASSERT_EQ(children[i]->parentWidget(), vp->container()) << i;
        ASSERT_EQ(children[i]->geometry(), QRect(0, i * pitch, 200, pitch)) << i;
    }
    // Row 1 goes from 20 to -10 and the last row from 199980 to 199950, although neither has a new
    // geometry.
    EXPECT_EQ(children[1]->mapTo(vp->surface(), QPoint(0, 0)), QPoint(0, pitch - 30));
    EXPECT_EQ(children[rows - 1]->mapTo(vp->surface(), QPoint(0, 0)),
              QPoint(0, (rows - 1) * pitch - 30));
}

TEST(ScrollViewport, ContainedControlsWiderThanTheVirtualAreaAreNotClipped) {
    // The trace viewport's rows are as wide as the viewport, its virtual width only 250.
    auto vp = shownViewport({700, 300});
    // Sets the virtual width to 250, less than the row's 600. The container must still be wide
    // enough to show the whole row.
    configureTraceViewport(*vp);
    vp->setScrollBars(1);
    auto* row = new QWidget(vp->container());
    row->setGeometry(0, 0, 600, 40);
    row->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(row->visibleRegion().boundingRect(), row->rect());
    vp->setHorizontalPosition(1000);
    // The limit is 250 - 100 = 150.
    EXPECT_EQ(vp->horizontalPosition(), 150);
    // In the row's own coordinates the first 150 pixels are off the left edge, and the remaining
    // 600 - 150 = 450 are visible.
    EXPECT_EQ(row->visibleRegion().boundingRect(), QRect(150, 0, 450, 40));
}

// During a drag the position becomes the pointer's coordinates on the surface, not the distance
// moved since the press. This viewport has no border, so window and surface coordinates agree.
TEST(ScrollViewport, LeftDragOnTheBareTraceSurfaceScrollsToThePointer) {
    auto vp = shownViewport({400, 300});
    configureTraceViewport(*vp);
    vp->setScrollBars(3);  // as every load leaves it
    vp->setVirtualHeight(2000);
    auto* row = new QLabel(QStringLiteral("row"), vp->container());
    row->setGeometry(0, 0, 300, 40);
    row->show();
    QCoreApplication::processEvents();
    // The override cursor belongs to the application; one left over from an earlier test would
    // spoil the checks below.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EventLog log(*vp);
    QWindow* window = vp->windowHandle();

    QTest::mouseMove(window, QPoint(200, 150));
    EXPECT_EQ(log.take(), (Lines{"mouseMoved 0 0 200 150"}));
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(log.take(), (Lines{"mousePressed 1 0 200 150"}));
    // The press alone neither scrolls nor changes the cursor; both wait for the first move.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    QTest::mouseMove(window, QPoint(120, 160));
    // The pointer went left by 80 from 200, yet the position is 120: the place counts, not the
    // distance.
    EXPECT_EQ(vp->horizontalPosition(), 120);
    EXPECT_EQ(vp->verticalPosition(), 160);
    EXPECT_EQ(row->mapTo(vp.get(), QPoint(0, 0)), QPoint(-120, -160));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeAllCursor);
    // The move is reported before its effects: horizontal, then vertical, then one event with both
    // positions.
    EXPECT_EQ(log.take(), (Lines{"mouseMoved 1 0 120 160", "horizontalScrolled 120",
                                 "verticalScrolled 160", "dragScrolled 120 160"}));

    // Beyond the last horizontal page (250 - 100): clamped by the rules.
    QTest::mouseMove(window, QPoint(300, 250));
    EXPECT_EQ(vp->horizontalPosition(), 150);
    // The vertical limit is 2000 - 100 = 1900, so here the pointer's 250 is stored as it is.
    EXPECT_EQ(vp->verticalPosition(), 250);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeAllCursor);
    EXPECT_EQ(log.take(), (Lines{"mouseMoved 1 0 300 250", "horizontalScrolled 150",
                                 "verticalScrolled 250", "dragScrolled 150 250"}));

    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // one override, restored once
    // The end of the scroll comes before the release, so a handler of mouseReleased finds the
    // scroll already finished.
    EXPECT_EQ(log.take(), (Lines{"scrollEnded", "mouseReleased 1 0 300 250"}));
}

// A plain QLabel ignores mouse events and Qt then offers them to its parents. The viewport must
// not take these for events on its bare surface.
TEST(ScrollViewport, DragsOnContainedControlsBelongToThem) {
    auto vp = shownViewport({400, 300});
    configureTraceViewport(*vp);
    vp->setScrollBars(3);
    auto* row = new QLabel(QStringLiteral("row"), vp->container());
    row->setGeometry(0, 0, 300, 40);
    row->show();
    QCoreApplication::processEvents();
    EventLog log(*vp);
    QWindow* window = vp->windowHandle();
    // The press and both later points lie within the label's 300 by 40 pixels.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(50, 20));
    QTest::mouseMove(window, QPoint(80, 30));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(80, 30));
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(vp->horizontalPosition(), 0);
    EXPECT_EQ(vp->verticalPosition(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ScrollViewport, ClicksOnARowToggleStayWithTheToggle) {
    auto vp = shownViewport({400, 300});
    configureTraceViewport(*vp);
    vp->setScrollBars(3);
    auto* toggle = new ToggleButton(QStringLiteral("STN1"), vp->container());
    toggle->setGeometry(0, 0, 83, 60);
    toggle->show();
    QCoreApplication::processEvents();
    std::vector<std::pair<int, bool>> released;
    // Stores the checked state as it is when the signal arrives, which shows whether the toggle
    // had already changed by then.
    QObject::connect(toggle, &ToggleButton::mouseReleased,
                     [&](int button, int) { released.emplace_back(button, toggle->isChecked()); });
    EventLog log(*vp);
    QWindow* window = vp->windowHandle();
    const QPoint at = inWindow(toggle, QPoint(40, 30));
    QTest::mouseMove(window, at);
    QTest::mouseClick(window, Qt::RightButton, {}, at);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    ASSERT_EQ(released.size(), 2u);
    // Button 2 is the right one, which leaves the toggle unchecked; button 1 is the left one,
    // whose release is reported with the new state already set.
    EXPECT_EQ(released[0], std::make_pair(2, false));
    EXPECT_EQ(released[1], std::make_pair(1, true));
    // Even the plain move over the toggle must not show up as a move on the viewport.
    EXPECT_TRUE(log.take().empty());
}

// Dragging scrolls only with the setting on, the left button held and at least one bar selected. A
// modifier key makes no difference, and a direction without a bar stays at 0.
TEST(ScrollViewport, DragScrollingNeedsTheSettingTheLeftButtonAloneAndBars) {
    struct Case {
        bool track;
        int bars;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int h;
        int v;
        Qt::CursorShape cursor;  // ArrowCursor: no override
    };
    const Case cases[] = {
        {true, 3, Qt::LeftButton, {}, 40, 50, Qt::SizeAllCursor},
        {true, 1, Qt::LeftButton, {}, 40, 0, Qt::SizeHorCursor},
        {true, 2, Qt::LeftButton, {}, 0, 50, Qt::SizeVerCursor},
        {true, 3, Qt::LeftButton, Qt::ShiftModifier, 40, 50, Qt::SizeAllCursor},
        {true, 0, Qt::LeftButton, {}, 0, 0, Qt::ArrowCursor},
        {false, 3, Qt::LeftButton, {}, 0, 0, Qt::ArrowCursor},
        {true, 3, Qt::RightButton, {}, 0, 0, Qt::ArrowCursor},
        {true, 3, Qt::MiddleButton, {}, 0, 0, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.track << " " << c.bars << " " << c.button);
        ScrollViewport vp;
        // Without a border the widget's coordinates are those of the surface, so the pointer at
        // (40, 50) should give just these positions.
        vp.setBorderStyle(0);
        vp.resize(300, 200);
        vp.setDragScrolling(c.track);
        vp.setScrollBars(c.bars);
        QSignalSpy scrollEnded(&vp, &ScrollViewport::scrollEnded);
        QSignalSpy dragScrolls(&vp, &ScrollViewport::dragScrolled);
        QTest::mousePress(&vp, c.button, c.modifiers, QPoint(10, 10));
        // With the default size of 1000 and page of 100 the limit is 900, so no clamping blurs the
        // result.
        QTest::mouseMove(&vp, QPoint(40, 50));
        EXPECT_EQ(vp.horizontalPosition(), c.h);
        EXPECT_EQ(vp.verticalPosition(), c.v);
        if (c.cursor == Qt::ArrowCursor) {
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
            EXPECT_EQ(dragScrolls.count(), 0);
        } else {
            ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), c.cursor);
            // One move gives one combined event, which reports 0 for a direction that does not
            // scroll.
            ASSERT_EQ(dragScrolls.count(), 1);
            EXPECT_EQ(dragScrolls.at(0).at(0).toInt(), c.h);
            EXPECT_EQ(dragScrolls.at(0).at(1).toInt(), c.v);
        }
        // The release also has to take the cursor override away, or it would carry over into the
        // next case.
        QTest::mouseRelease(&vp, c.button, c.modifiers, QPoint(40, 50));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // A button released without a drag must not report the end of a scroll.
        EXPECT_EQ(scrollEnded.count(), c.cursor == Qt::ArrowCursor ? 0 : 1);
    }
}

// Buttons are reported as 1 left, 2 right and 4 middle, and the modifiers as a sum of 1 for Shift,
// 2 for Control and 4 for Alt. Control with Shift therefore gives 3.
TEST(ScrollViewport, MouseEventsCarryButtonShiftAndSurfacePosition) {
    auto vp = shownViewport({300, 200});  // single border: the surface starts at (1, 1)
    EventLog log(*vp);
    QWindow* window = vp->windowHandle();
    QTest::mouseMove(window, QPoint(51, 41));
    QTest::mousePress(window, Qt::RightButton, Qt::ControlModifier, QPoint(51, 41));
    // A move names the button held; its modifier value is 0 because this call passes no modifiers.
    QTest::mouseMove(window, QPoint(61, 45));
    QTest::mouseRelease(window, Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier,
                        QPoint(61, 45));
    QTest::mouseMove(window, QPoint(11, 12));
    QTest::mousePress(window, Qt::MiddleButton, Qt::AltModifier, QPoint(11, 12));
    QTest::mouseRelease(window, Qt::MiddleButton, Qt::AltModifier, QPoint(11, 12));
    // Positions are one less than in the window in both directions, since the border pixel is not
    // part of the surface.
    EXPECT_EQ(log.take(),
              (Lines{"mouseMoved 0 0 50 40", "mousePressed 2 2 50 40", "mouseMoved 2 0 60 44",
                     "mouseReleased 2 3 60 44", "mouseMoved 0 0 10 11", "mousePressed 4 4 10 11",
                     "mouseReleased 4 4 10 11"}));
}

// A QScrollBar reacts to the wheel by default, so the viewport has to suppress that. Each of the
// four widgets gets the event directly, as it may land on any of them.
TEST(ScrollViewport, NoWheelScrolling) {
    auto vp = shownViewport();
    vp->setScrollBars(3);
    QSignalSpy verticalScrolls(vp.get(), &ScrollViewport::verticalScrolled);
    for (QWidget* target : {static_cast<QWidget*>(vp->verticalBar()), vp->surface(),
                            vp->container(), static_cast<QWidget*>(vp.get())}) {
        const QPointF at(5, 5);
        // An angle of -120 is one notch of a common wheel, turned towards the user, which would
        // normally scroll down.
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(0, -120), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }
    EXPECT_EQ(vp->verticalPosition(), 0);
    EXPECT_EQ(vp->verticalBar()->value(), 0);
    EXPECT_EQ(verticalScrolls.count(), 0);
}

TEST(ScrollViewport, BarsFollowScrollBarsAndSitOverTheArea) {
    auto vp = shownViewport({300, 200});
    // The area inside the border, measured before bars appear, is the size that the surface must
    // keep.
    const QSize area = vp->contentsRect().size();
    EXPECT_EQ(vp->surface()->size(), area);
    for (int bars = 0; bars < 4; ++bars) {
        SCOPED_TRACE(bars);
        vp->setScrollBars(bars);
        EXPECT_EQ(vp->horizontalBar()->isVisible(), bars == 1 || bars == 3);
        EXPECT_EQ(vp->verticalBar()->isVisible(), bars == 2 || bars == 3);
        EXPECT_EQ(vp->surface()->size(), area);  // the bars do not take room from the area
    }
    // The loop ended with setting 3, so both bars are shown and leave the corner free: the
    // horizontal one stops left of the vertical one, which stops above it.
    const QRect h = vp->horizontalBar()->geometry();
    const QRect v = vp->verticalBar()->geometry();
    EXPECT_EQ(h.bottom(), area.height() - 1);
    EXPECT_EQ(h.left(), 0);
    EXPECT_EQ(h.right(), v.left() - 1);
    EXPECT_EQ(v.right(), area.width() - 1);
    EXPECT_EQ(v.top(), 0);
    EXPECT_EQ(v.bottom(), h.top() - 1);
    // Over the contained controls.
    auto* cell = new QWidget(vp->container());
    cell->setGeometry(0, 0, 1000, 1000);
    cell->show();
    // The cell covers the whole area, the bar's place included, and childAt returns the topmost
    // child. The bar must thus be stacked above the container.
    EXPECT_EQ(vp->surface()->childAt(v.center()), vp->verticalBar());

    // Hiding the bar directly leaves the setting at 3, from which the refresh restores it.
    vp->verticalBar()->hide();
    vp->refreshScrollBars();
    EXPECT_TRUE(vp->verticalBar()->isVisible());
}

// The viewport is a child here, because the window system may change or delay the moves of a
// top-level window.
TEST(ScrollViewport, RaisesMovedAndResized) {
    QWidget parent;
    parent.resize(500, 400);
    // Owned by parent, which deletes it at the end of the test.
    auto* vp = new ScrollViewport(&parent);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy moved(vp, &ScrollViewport::moved);
    QSignalSpy resized(vp, &ScrollViewport::resized);
    vp->move(20, 30);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(resized.count(), 0);
    vp->resize(200, 150);
    EXPECT_EQ(resized.count(), 1);
    // The default border takes one pixel on each side: 200 - 2 = 198 and 150 - 2 = 148.
    EXPECT_EQ(vp->surface()->size(), QSize(198, 148));
}

// Renders the widget with its children into an image, so the result includes the surface and does
// not depend on what covers the window.
QColor pixel(QWidget& w, QPoint at) {
    return w.grab().toImage().pixelColor(at);
}

// Allows 12 steps in each channel, as the outermost pixel of a gradient need not have the pure end
// colour. Over 100 pixels one pixel changes a channel by about 2.6.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
           std::abs(a.blue() - b.blue()) <= 12;
}

// The plain fill uses the back colour alone. A gradient starts with the fore colour and ends with
// the back colour, and the angle sets its direction.
TEST(ScrollViewport, PaintsAPlainFillOrAGradient) {
    auto vp = shownViewport({200, 100});
    vp->setBorderStyle(0);
    vp->setForeColor(Qt::red);
    vp->setBackColor(Qt::blue);
    EXPECT_EQ(pixel(*vp, {0, 0}), QColor(Qt::blue));
    EXPECT_EQ(pixel(*vp, {199, 99}), QColor(Qt::blue));

    vp->setGradientEnabled(true);
    vp->setGradientAngle(0);  // left to right
    EXPECT_TRUE(near(pixel(*vp, {0, 50}), Qt::red));
    EXPECT_TRUE(near(pixel(*vp, {199, 50}), Qt::blue));
    vp->setGradientAngle(270);  // top to bottom
    EXPECT_TRUE(near(pixel(*vp, {100, 0}), Qt::red));
    EXPECT_TRUE(near(pixel(*vp, {100, 99}), Qt::blue));
    // Opposite to 270, so the fore colour is now at the bottom.
    vp->setGradientAngle(90);  // bottom to top
    EXPECT_TRUE(near(pixel(*vp, {100, 99}), Qt::red));

    vp->setGradientEnabled(false);
    vp->setBorderStyle(1);
    // The border moves the surface in by one pixel on each side, so the fill begins at (1, 1) and
    // the corner pixel belongs to the border.
    EXPECT_EQ(vp->surface()->geometry(), QRect(1, 1, 198, 98));
    EXPECT_NE(pixel(*vp, {0, 0}), QColor(Qt::blue));
    EXPECT_EQ(pixel(*vp, {1, 1}), QColor(Qt::blue));
}

TEST(ScrollViewport, InstancesGetTheirDesignSettings) {
    // Read from the palette at run time, since the default colours depend on the platform's style.
    const QColor defaultFore = QApplication::palette().color(QPalette::Button);
    const QColor defaultBack = QApplication::palette().color(QPalette::Dark);
    struct Case {
        // A pointer to the configuring function, so that one loop can check the three set-ups.
        void (*configure)(ScrollViewport&);
        int bars, width, height, border;
        QColor back;
        int angle;
        bool track;
    };
    const Case cases[] = {
        {configureTraceViewport, 0, 250, 1000, 0, QColor(128, 128, 128), 0, true},
        {configureFilesViewport, 3, 500, 1000, 1, defaultBack, 270, false},
        {configureHeaderViewport, 2, 500, 2500, 1, defaultBack, 270, true},
    };
    for (const Case& c : cases) {
        // Gives 2500, 5003 and 5002, a different label for each row even though two of them share
        // the width 500.
        SCOPED_TRACE(c.width * 10 + c.bars);
        ScrollViewport vp;
        c.configure(vp);
        EXPECT_EQ(vp.scrollBars(), c.bars);
        EXPECT_EQ(vp.virtualWidth(), c.width);
        EXPECT_EQ(vp.virtualHeight(), c.height);
        EXPECT_EQ(vp.borderStyle(), c.border);
        EXPECT_EQ(vp.backColor(), c.back);
        // From here on, the checks without a column in the table cover settings that must keep
        // their defaults in each set-up.
        EXPECT_EQ(vp.foreColor(), defaultFore);
        EXPECT_EQ(vp.gradientAngle(), c.angle);
        EXPECT_EQ(vp.dragScrolling(), c.track);
        EXPECT_FALSE(vp.gradientEnabled());
        EXPECT_EQ(vp.horizontalLineStep(), 10);
        EXPECT_EQ(vp.verticalLineStep(), 10);
        EXPECT_EQ(vp.horizontalPageStep(), 100);
        EXPECT_EQ(vp.verticalPageStep(), 100);
        EXPECT_EQ(vp.horizontalBar()->isVisibleTo(&vp), c.bars == 1 || c.bars == 3);
        EXPECT_EQ(vp.verticalBar()->isVisibleTo(&vp), c.bars == 2 || c.bars == 3);
    }
}

}  // namespace
}  // namespace kalvo

/*
 * Pins the integer arithmetic behind scrolling, without creating a widget. A slider action is
 * mapped to a bar action, the bar action to a requested position, and the request is clamped to
 * the position that is stored. Requests may lie outside the valid range and are wider than int, so
 * limiting them is left to the clamping step.
 */
#include "controls/scroll_logic.h"

#include <gtest/gtest.h>

#include <climits>

namespace kalvo::scroll_logic {
namespace {

// A position is held between 0 and the virtual size less one page, or at 0 when that difference is
// negative. For 550 in 600 with a page of 100 the limit is 500.
TEST(ScrollLogic, ClampPositionKeepsTheLastPageInside) {
    struct Case {
        // Wider than int, so that a step beyond INT_MAX arrives here without having wrapped.
        long long requested;
        int virtualSize;
        int pageStep;
        int stored;
    };
    const Case cases[] = {
        {550, 600, 100, 500},  // beyond the last page
        {-5, 600, 100, 0},     // below the start
        {500, 600, 100, 500},  // exactly the last page
        {505, 600, 100, 500},  // a line step past it
        {300, 1000, 1000, 0},  // page as large as the area: only 0
        {40000, 100000, 100, 40000},
        {99950, 100000, 100, 99900},
        {10, 80, 100, 0},  // area smaller than a page (shrunk after pageStep): never negative
        {static_cast<long long>(INT_MAX) + 10, INT_MAX, 0, INT_MAX},
        {LLONG_MIN, 600, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.requested << " in " << c.virtualSize << "/" << c.pageStep);
        EXPECT_EQ(clampPosition(c.requested, c.virtualSize, c.pageStep), c.stored);
    }
}

// The page step is held between 0 and the virtual size, so an empty area gives 0.
TEST(ScrollLogic, PageStepNeverExceedsTheVirtualSize) {
    EXPECT_EQ(clampPageStep(5000, 1000), 1000);
    EXPECT_EQ(clampPageStep(100, 1000), 100);
    EXPECT_EQ(clampPageStep(-3, 1000), 0);
    EXPECT_EQ(clampPageStep(100, 0), 0);
}

TEST(ScrollLogic, ScrollBarsSelectTheDirections) {
    // Indexed by the setting: 1 is horizontal, 2 vertical and 3 both.
    const bool h[] = {false, true, false, true};
    const bool v[] = {false, false, true, true};
    for (int bars = 0; bars < 4; ++bars) {
        EXPECT_EQ(scrollsHorizontally(bars), h[bars]) << bars;
        EXPECT_EQ(scrollsVertically(bars), v[bars]) << bars;
    }
    // Out-of-range settings go to the nearest end. Masking the low two bits would turn -1 into 3
    // instead of 0.
    EXPECT_EQ(clampScrollBars(-1), 0);
    EXPECT_EQ(clampScrollBars(7), 3);
    EXPECT_EQ(trackCursor(1), Qt::SizeHorCursor);
    EXPECT_EQ(trackCursor(2), Qt::SizeVerCursor);
    EXPECT_EQ(trackCursor(3), Qt::SizeAllCursor);
}

TEST(ScrollLogic, ActionsRequestThePositionsOfTheTable) {
    // Size 600, line step 10, page step 100. The end is requested as 600, not 500, because the
    // page is only taken off when the request is clamped.
    const Axis axis{600, 10, 100};
    struct Case {
        BarAction action;
        int current;
        long long requested;
    };
    const Case cases[] = {
        {BarAction::LineBack, 0, 0},        {BarAction::LineBack, -4, 0},
        {BarAction::LineBack, 5, -5},       {BarAction::LineBack, 300, 290},
        {BarAction::LineForward, 495, 505}, {BarAction::LineForward, 600, 600},
        {BarAction::LineForward, 700, 600}, {BarAction::PageBack, 80, 0},
        {BarAction::PageBack, 100, 0},      {BarAction::PageBack, 101, 1},
        {BarAction::PageForward, 450, 550}, {BarAction::PageForward, 600, 600},
        {BarAction::ToStart, 300, 0},       {BarAction::ToEnd, 300, 600},
        {BarAction::Thumb, 300, 41000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.action) << " at " << c.current);
        // The thumb value 41000 is passed in each case, yet only Thumb may return it, and without
        // limiting it to the size.
        const auto requested = requestedPosition(c.action, c.current, 41000, axis);
        ASSERT_TRUE(requested.has_value());
        EXPECT_EQ(*requested, c.requested);
    }
    // Letting go of the bar asks for no new position.
    EXPECT_FALSE(requestedPosition(BarAction::Release, 300, 0, axis).has_value());
    // A step from the largest position cannot overflow.
    EXPECT_EQ(
        *requestedPosition(BarAction::PageForward, INT_MAX - 1, 0, Axis{INT_MAX, 10, INT_MAX}),
        static_cast<long long>(INT_MAX) - 1 + INT_MAX);
}

TEST(ScrollLogic, SliderActionsMapOntoTheTable) {
    EXPECT_EQ(barActionFor(QAbstractSlider::SliderSingleStepSub), BarAction::LineBack);
    EXPECT_EQ(barActionFor(QAbstractSlider::SliderSingleStepAdd), BarAction::LineForward);
    EXPECT_EQ(barActionFor(QAbstractSlider::SliderPageStepSub), BarAction::PageBack);
    EXPECT_EQ(barActionFor(QAbstractSlider::SliderPageStepAdd), BarAction::PageForward);
    EXPECT_EQ(barActionFor(QAbstractSlider::SliderToMinimum), BarAction::ToStart);
    EXPECT_EQ(barActionFor(QAbstractSlider::SliderToMaximum), BarAction::ToEnd);
    EXPECT_EQ(barActionFor(QAbstractSlider::SliderMove), BarAction::Thumb);
    EXPECT_FALSE(barActionFor(QAbstractSlider::SliderNoAction).has_value());
}

// Uses the same limit as clampPosition, so the end of the bar is a position that can really be
// stored.
TEST(ScrollLogic, BarMaximumIsTheLastStorablePosition) {
    EXPECT_EQ(barMaximum(600, 100), 500);
    EXPECT_EQ(barMaximum(1000, 1000), 0);
    EXPECT_EQ(barMaximum(80, 100), 0);
    EXPECT_EQ(barMaximum(100000, 100), 99900);
}

}  // namespace
}  // namespace kalvo::scroll_logic

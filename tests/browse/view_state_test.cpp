/*
 * Checks the arithmetic behind zooming, shifting and selecting in a trace view through free
 * functions that take the present values and return the next ones, so no window is needed. The
 * zoom tests go from the window used when none is set, through a table of button presses, to the
 * failures. The selection test then follows a press and the moves after it. Windows are whole
 * seconds, while iB and iE are sample positions: at 100 Hz, 450 s is position 45000.
 */
#include "browse/view_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace kalvo {
namespace {

// An hour at 100 Hz starting at b = 0.
constexpr TraceExtent kHour{0.01f, 360000, 0.0f, 3600.0f};

TEST(ViewState, FirstZoomWindowIsTheTraceRoundedHalvesToEven) {
    // {0, 0} stands for no window yet, so the trace's own start and end are used. 2.5 becomes 2
    // and 3599.5 becomes 3600, where rounding halves up would give 3 for the start.
    EXPECT_EQ(windowOrWholeTrace({0, 0}, kHour).end, 3600);
    const TraceWindowRecord rounded = windowOrWholeTrace({0, 0}, {0.01f, 100, 2.5f, 3599.5f});
    EXPECT_EQ(rounded.start, 2);
    EXPECT_EQ(rounded.end, 3600);
    // A window of its own stays, also one that starts at 0.
    const TraceWindowRecord own = windowOrWholeTrace({0, 120}, kHour);
    EXPECT_EQ(own.start, 0);
    EXPECT_EQ(own.end, 120);
}

TEST(ViewState, ZoomButtons) {
    struct Case {
        const char* what;
        int button;
        TraceView before;
        TraceView after;
        ZoomRedraw redraw;
        int32_t iB, iE;
        bool removeTrend;
    };
    using R = ZoomRedraw;
    // Zooming in takes an eighth of the width off both ends: 0..3600 loses 450 s on either side.
    // Zooming out adds a quarter: 2700 / 4 = 675 turns 450..3150 into -225..3825. For the window
    // -100..0 the end first becomes 3600, so the width is 3700 and 462.5 s come off, giving 362.5
    // and 3137.5, rounded to 362 and 3138.
    const Case cases[] = {
        {"zoom in keeps the middle three quarters",
         4,
         {{0, 3600}, 1, false},
         {{450, 3150}, 1, true},
         R::Window,
         45000,
         315000,
         false},
        {"zoom out makes it 1.5 times as wide",
         5,
         {{450, 3150}, 1, true},
         {{-225, 3825}, 1, true},
         R::Window,
         -22500,
         382500,
         false},
        {"zoom in of a window ending at 0 first ends it at the trace's length",
         4,
         {{-100, 0}, 1, false},
         {{362, 3138}, 1, true},
         R::Window,
         36200,
         313800,
         false},
        {"shift earlier moves by an eighth, halves to even",
         3,
         {{450, 3150}, 1, true},
         {{112, 2812}, 1, true},
         R::Window,
         11200,
         281200,
         false},
        {"no shift earlier from before 1 s",
         3,
         {{0, 3600}, 1, false},
         {{0, 3600}, 1, false},
         R::None,
         0,
         0,
         false},
        {"shift later up to the last sample",
         2,
         {{0, 3600}, 1, false},
         {{450, 4050}, 1, false},
         R::Window,
         45000,
         405000,
         false},
        {"no shift later past the last sample",
         2,
         {{450, 3700}, 1, true},
         {{450, 3700}, 1, true},
         R::None,
         0,
         0,
         false},
        {"no shift later of a window ending at 0",
         2,
         {{-100, 0}, 1, false},
         {{-100, 0}, 1, false},
         R::None,
         0,
         0,
         false},
        {"vertical zoom in of an unzoomed trace: full redraw, line removed",
         0,
         {{0, 3600}, 1, false},
         {{0, 3600}, 1.5f, false},
         R::Full,
         0,
         360000,
         true},
        {"vertical zoom in of a zoomed trace redraws the window",
         0,
         {{450, 3150}, 1.5f, true},
         {{450, 3150}, 2, true},
         R::Window,
         45000,
         315000,
         true},
        {"vertical zoom out stops at 0.5",
         1,
         {{0, 3600}, 1, false},
         {{0, 3600}, 0.5f, false},
         R::Full,
         0,
         360000,
         false},
        {"and stays there",
         1,
         {{0, 3600}, 0.5f, false},
         {{0, 3600}, 0.5f, false},
         R::Full,
         0,
         360000,
         false},
        // -5 x 3600 s = -18000: a wider window is stored but not drawn.
        {"zoom out beyond five trace lengths draws nothing",
         5,
         {{-15000, 20000}, 1, true},
         {{-23750, 28750}, 1, true},
         R::None,
         -2375000,
         2875000,
         false},
        {"no button 6", 6, {{0, 3600}, 1, false}, {{0, 3600}, 1, false}, R::None, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ZoomStep step = zoomButtonStep(c.button, c.before, kHour);
        EXPECT_EQ(step.view.window.start, c.after.window.start);
        EXPECT_EQ(step.view.window.end, c.after.window.end);
        EXPECT_EQ(step.view.gain, c.after.gain);
        EXPECT_EQ(step.view.zoomed, c.after.zoomed);
        EXPECT_EQ(step.redraw, c.redraw);
        // Button 5 has its positions checked even with R::None, because a window too wide to draw
        // is still converted: -23750 s gives -2375000.
        if (c.redraw == R::Window || c.button == 5) {
            EXPECT_EQ(step.iB, c.iB);
            EXPECT_EQ(step.iE, c.iE);
        }
        EXPECT_EQ(step.removeTrend, c.removeTrend);
    }
}

TEST(ViewState, ZoomFailuresComeBeforeAnyChange) {
    // delta 0: the window cannot be turned into sample positions, whatever the button.
    for (int button = 0; button <= 5; ++button) {
        SCOPED_TRACE(button);
        EXPECT_THROW(zoomButtonStep(button, {{0, 3600}, 1, false}, {0.0f, 100, 0, 1}),
                     std::domain_error);
    }
    // A window widened beyond 32 bits, and one whose positions are.
    EXPECT_THROW(zoomButtonStep(5, {{-2000000000, 2000000000}, 1, true}, kHour),
                 std::overflow_error);
    // Zooming in leaves 3750000..26250000 s, which fits in 32 bits, but the end divided by 0.01 is
    // about 2625000000, above 2147483647.
    EXPECT_THROW(zoomButtonStep(4, {{0, 30000000}, 1, true}, kHour), std::overflow_error);
    // Converting a NaN to an integer is undefined in C++, so it has to be refused before the cast.
    EXPECT_THROW(toWholeInt32(std::nan(""), "x"), std::overflow_error);
}

TEST(ViewState, SelectionStartsAtTheRoundedPressAndEndsAtLeastOneSecondLater) {
    // The press is rounded before the band is placed, so the band begins at 12.0 and not at 12.3,
    // in step with windowStart.
    const SelectionStart start = selectionPressedAt(12.3);
    EXPECT_EQ(start.windowStart, 12);
    EXPECT_EQ(start.band, (SelectionBand{true, 12.0, 1.2}));
    EXPECT_EQ(selectionPressedAt(12.5).windowStart, 12);
    EXPECT_EQ(selectionPressedAt(13.5).windowStart, 14);
    EXPECT_EQ(selectionPressedAt(-0.4).windowStart, 0);

    struct Case {
        double x;
        int32_t windowEnd;
        double width;
    };
    // The start is 12 in these moves. 20.6 rounds to an end of 21 while the band keeps the
    // unrounded width 8.6. A position at or before the start, 12.0 or 3.0, gives one second. 12.4
    // is past the start, so it is just rounded, to 12, with width 0.4.
    const Case moves[] = {{20.6, 21, 8.6}, {12.0, 13, 1.0}, {3.0, 13, 1.0}, {12.4, 12, 0.4}};
    for (const Case& c : moves) {
        SCOPED_TRACE(c.x);
        const SelectionEnd end = selectionMovedTo(c.x, 12, 12.0);
        EXPECT_EQ(end.windowEnd, c.windowEnd);
        EXPECT_NEAR(end.bandWidth, c.width, 1e-12);
    }
}

}  // namespace
}  // namespace kalvo

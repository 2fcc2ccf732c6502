/*
 * Checks the UTC time axis: which step it picks for a view, the texts and positions of its ticks,
 * and the drawing items made from them. Axis positions are double seconds relative to an integer
 * reference time, so a view far from 1970 can still resolve microseconds. Two helpers feed the
 * tests: one turns calendar parts into that reference, the other builds a view with a synthetic
 * font. Label widths are given in axis seconds rather than pixels, so they compare directly with
 * tick spacing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "display/plot_math.h"
#include "display/utc_axis.h"
#include "signal/calendar.h"

namespace kalvo {
namespace {

// With only a date given this is its midnight, which is what puts whole hours at multiples of 3600
// on the axis.
int64_t secondsOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return DateTime::fromParts({year, month, day, hour, minute, second}).secondsSinceEpoch();
}

/// A label font of 6 pixels a character on a surface `pixels` wide showing `span` seconds.
UtcAxisInputs viewOf(int64_t reference, double left, double right, double pixels) {
    UtcAxisInputs in;
    in.referenceSeconds = reference;
    in.left = left;
    in.right = right;
    const double secondsPerPixel = (right - left) / pixels;
    // Captures the scale by value because the callback outlives this function. The width comes
    // back in seconds: with a day on 1500 pixels a pixel is 57.6 s, so "02:00" is 30 pixels or
    // 1728 s wide.
    in.textWidth = [secondsPerPixel](const std::string& text) {
        return 6.0 * static_cast<double>(text.size()) * secondsPerPixel;
    };
    return in;
}

std::vector<std::string> labelsOf(const UtcAxis& axis) {
    std::vector<std::string> labels;
    for (const UtcTick& tick : axis.ticks)
        labels.push_back(tick.label);
    return labels;
}

TEST(UtcAxis, ViewsFromMicrosecondsToWeeksAreLabelledWithExactTimes) {
    // One view and its expected axis. The edges and firstX are seconds from the reference, while
    // stepMicros is in microseconds; firstLabels holds just the leading labels, so a row needn't
    // list them all.
    struct Case {
        const char* name;
        int64_t reference;
        double left, right, pixels;
        int64_t stepMicros;
        std::vector<std::string> firstLabels;
        double firstX;
        std::string leftDate;
    };
    const int64_t day = secondsOf(2024, 4, 9);
    // Not a round minute, so labels must add the reference's own 10:03:20 to the offset: 0.5 s
    // becomes 10:03:20.500.
    const int64_t late = secondsOf(2024, 4, 9, 10, 3, 20);
    const std::vector<Case> cases = {
        // A day-long trace in full: every two hours, both midnights as dates.
        {"day",
         day,
         0.0,
         86400.0,
         1500.0,
         7200'000'000LL,
         {"2024-04-09", "02:00", "04:00"},
         0.0,
         "2024-04-09"},
        // The same trace zoomed to a minute, 10:20:30 .. 10:21:30.
        {"minute",
         day,
         37230.0,
         37290.0,
         1500.0,
         5'000'000LL,
         {"10:20:30", "10:20:35", "10:20:40"},
         37230.0,
         "2024-04-09"},
        // Ten milliseconds half a second after a reference of 10:03:20.
        {"milliseconds",
         late,
         0.5,
         0.51,
         1000.0,
         2'000LL,
         {"10:03:20.500", "10:03:20.502", "10:03:20.504"},
         0.5,
         "2024-04-09"},
        // Microseconds.
        {"microseconds",
         late,
         1.0,
         1.00002,
         1000.0,
         5LL,
         {"10:03:21.000000", "10:03:21.000005", "10:03:21.000010"},
         1.0,
         "2024-04-09"},
        // A month: steps of two days counted from 1970-01-01, so 2024-03-09 (its day 19791)
        // has none and 2024-04-09 (day 19822) has one.
        {"month",
         secondsOf(2024, 3, 9),
         -3600.0,
         30 * 86400.0,
         1500.0,
         2 * 86400'000'000LL,
         {"2024-03-10", "2024-03-12", "2024-03-14"},
         86400.0,
         "2024-03-08"},
        {"month later",
         day,
         -3600.0,
         30 * 86400.0,
         1500.0,
         2 * 86400'000'000LL,
         {"2024-04-09", "2024-04-11"},
         0.0,
         "2024-04-08"},
        // Before the reference time and across the new year.
        {"new year",
         secondsOf(2024, 1, 1),
         -30.0,
         30.0,
         1500.0,
         5'000'000LL,
         {"23:59:30", "23:59:35"},
         -30.0,
         "2023-12-31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UtcAxis axis = utcAxis(viewOf(c.reference, c.left, c.right, c.pixels));
        EXPECT_EQ(axis.step.micros, c.stepMicros);
        // Must stop the test here: the prefix copy below would run past the end of a shorter list.
        ASSERT_GE(axis.ticks.size(), c.firstLabels.size());
        const std::vector<std::string> labels = labelsOf(axis);
        EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + c.firstLabels.size()),
                  c.firstLabels);
        EXPECT_NEAR(axis.ticks.front().x, c.firstX, 1e-9);
        EXPECT_EQ(axis.leftDate, c.leftDate);
        // Ticks must be evenly spaced. The tolerance has a relative part for long steps (about
        // 0.17 ms on two days) and an absolute one of 1 ns, still small against the 5 microsecond
        // step.
        for (std::size_t i = 1; i < axis.ticks.size(); ++i) {
            EXPECT_NEAR(axis.ticks[i].x - axis.ticks[i - 1].x, c.stepMicros / 1e6,
                        1e-9 * c.stepMicros / 1e6 + 1e-9);
        }
        EXPECT_GE(axis.ticks.front().x, c.left);
        EXPECT_LE(axis.ticks.back().x, c.right);
    }
}

TEST(UtcAxis, DecadesKeepTheirLabelsApart) {
    // miniSEED archives span 1970 .. 2025: 55 years at 1000 pixels.
    UtcAxisInputs in;
    in.referenceSeconds = secondsOf(1970, 1, 1);
    in.left = 0.0;
    in.right = 55.0 * 365.25 * 86400.0;
    // About 20.09 days a pixel, so a date label of 60 pixels covers some 1205 days and
    // neighbouring ticks must be at least 1808 days apart.
    const double secondsPerPixel = in.right / 1000.0;
    in.textWidth = [&](const std::string& text) {
        return 6.0 * static_cast<double>(text.size()) * secondsPerPixel;
    };
    const UtcAxis axis = utcAxis(in);
    // With fewer than two ticks the loop below would compare nothing and pass.
    ASSERT_GE(axis.ticks.size(), 2u);
    for (size_t i = 1; i < axis.ticks.size(); ++i)
        EXPECT_GE(axis.ticks[i].x - axis.ticks[i - 1].x, 1.5 * in.textWidth("0000-00-00"));
}

TEST(UtcAxis, TheDateIsShownWhereItChanges) {
    const int64_t reference = secondsOf(2024, 2, 28, 23, 59, 0);
    // Around the leap day: 2024-02-28 23:59:50 .. 2024-02-29 00:00:10.
    const UtcAxis axis = utcAxis(viewOf(reference, 50.0, 70.0, 1500.0));
    EXPECT_EQ(axis.leftDate, "2024-02-28");
    int dates = 0;
    for (const UtcTick& tick : axis.ticks) {
        // The flag must agree with the text both ways: set on the midnight tick, clear on the
        // clock times around it.
        EXPECT_EQ(tick.date, tick.label == "2024-02-29") << tick.label;
        if (tick.date) {
            ++dates;
            EXPECT_NEAR(tick.x, 60.0, 1e-9);
        }
    }
    // Guards against an axis without a midnight tick, for which the checks inside the loop would
    // never run.
    EXPECT_EQ(dates, 1);
}

TEST(UtcAxis, LabelsNeverTouchAndTicksStayFew) {
    const int64_t reference = secondsOf(2024, 4, 9);
    for (const double pixels : {400.0, 1500.0, 4000.0}) {
        for (const double span : {0.003, 0.7, 42.0, 900.0, 86400.0, 14 * 86400.0}) {
            SCOPED_TRACE(std::to_string(pixels) + " px, " + std::to_string(span) + " s");
            const UtcAxisInputs in = viewOf(reference, 1000.0, 1000.0 + span, pixels);
            const UtcAxis axis = utcAxis(in);
            ASSERT_FALSE(axis.ticks.empty());
            // The extra one is for both edges falling on ticks: a day in steps of two hours has 12
            // steps but 13 ticks.
            EXPECT_LE(axis.ticks.size(), static_cast<std::size_t>(kMaxUtcTicks) + 1);
            const double step = axis.step.micros / 1e6;
            // Each label may fill at most two thirds of a step, leaving a gap of half its width to
            // a neighbour as wide. The factor just above 1 absorbs rounding in the product.
            for (const UtcTick& tick : axis.ticks)
                EXPECT_LE(1.5 * in.textWidth(tick.label), step * 1.0000001) << tick.label;
        }
    }
    // Without any width the step still keeps a day to at most kMaxUtcTicks ticks.
    UtcAxisInputs bare = viewOf(reference, 0.0, 86400.0, 1.0);
    bare.textWidth = nullptr;
    EXPECT_LE(utcAxis(bare).ticks.size(), static_cast<std::size_t>(kMaxUtcTicks) + 1);
}

TEST(UtcAxis, ViewsWithoutWidthOrFiniteEdgesHaveNoTicks) {
    const double inf = std::numeric_limits<double>::infinity();
    // Zero width, reversed edges, an infinite edge and a NaN one. The last pair is finite, but
    // 1e300 seconds is far beyond the range of int64_t, about 9.2e18.
    for (const auto& [left, right] : std::vector<std::pair<double, double>>{
             {10.0, 10.0}, {10.0, 5.0}, {0.0, inf}, {std::nan(""), 1.0}, {0.0, 1e300}}) {
        EXPECT_TRUE(utcAxis(viewOf(0, left, right, 1000.0)).ticks.empty()) << left << " " << right;
    }
}

TEST(UtcAxis, PointerTimeIsWrittenToTheMillisecond) {
    const int64_t reference = secondsOf(2024, 4, 9, 10, 3, 0);
    // Rounded, not cut off: 32.3456 gives .346. The next two lines carry across a minute backwards
    // and across midnight forwards, as 10:03 plus 13:57 is 24:00. A NaN offset gives an empty
    // text.
    EXPECT_EQ(utcText(reference, 32.3456), "2024-04-09 10:03:32.346");
    EXPECT_EQ(utcText(reference, -0.001), "2024-04-09 10:02:59.999");
    EXPECT_EQ(utcText(reference, 13 * 3600 + 57 * 60), "2024-04-10 00:00:00.000");
    EXPECT_EQ(utcText(reference, std::nan("")), "");
}

TEST(UtcAxis, AxisItemsAreLabelledBeyondTheSecondsAxisLimit) {
    AxisInputs in;
    in.xRight = 86400.0;
    in.amplitude = frameAmplitudes(-1.0f, 1.0f);
    const double secondsPerPixel = 86400.0 / 1500.0;
    in.textWidth = [secondsPerPixel](const std::string& text) {
        return 6.0 * static_cast<double>(text.size()) * secondsPerPixel;
    };
    in.h = 0.1;
    // Time labels must end before this point to leave room for the amplitude labels: 1.25 x 3456 s
    // is 4320 s, so the limit is 82080 s, or 22:48.
    const double labelLimit = in.xRight - 1.25 * in.textWidth("000.00E+00");
    const std::vector<AxisItem> items = utcAxisItems(in, 0.0, secondsOf(2024, 4, 9));
    std::vector<std::string> times;
    for (const AxisItem& item : items) {
        // Text in this grey is left out, so that the count at the end covers just the times and
        // the date.
        if (item.kind != AxisItem::Kind::Text || item.colour == rgb(64, 64, 64))
            continue;
        times.push_back(item.text);
        EXPECT_GE(item.x1, 0.0) << item.text;
        EXPECT_LT(item.x1 + in.textWidth(item.text), labelLimit) << item.text;
    }
    // The day's date in the corner and 02:00 .. 22:00 (00:00 would cross the left edge, the
    // next midnight the amplitude labels).
    ASSERT_FALSE(times.empty());
    // The order matters here: the corner date comes after the time labels in the item list.
    EXPECT_EQ(times.back(), "2024-04-09");
    EXPECT_EQ(times.front(), "02:00");
    EXPECT_EQ(times.size(), 11u + 1u);
}

}  // namespace
}  // namespace kalvo

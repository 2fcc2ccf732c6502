#include "display/marker_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "display/utc_axis.h"
#include "tools/header_fixtures.h"

namespace kalvo {
namespace {

// The common axis of the demo folder: zero at 2024-04-09 10:02:00.
TraceTime axisZero() {
    return traceTimeOf(DateTime::fromParts({2024, 4, 9, 10, 2, 0}));
}

// A header whose reference time is 2024-04-09 (day 100) 10:03:07.250 with b 0.5.
SacHeader eventHeader() {
    SacHeader h = testing::timeSeriesHeader();
    h.nzhour = 10;
    h.nzmin = 3;
    h.nzsec = 7;
    h.nzmsec = 250;
    h.b = 0.5f;
    return h;
}

TEST(MarkerLayout, MarksLieAtTheMarkersAbsoluteTimesOnTheCommonAxis) {
    SacHeader h = eventHeader();
    h.a = 65.095f;  // 10:04:12.345: 132.345 s after the axis's zero
    h.ka = SacText8("P");
    h.o = -7.25f;  // 10:03:00.000
    h.t3 = 0.0f;
    std::vector<TraceMarker> markers = markersOf(h);
    markers[2].unsaved = true;
    const std::vector<MarkerMark> marks = markerMarks(h, markers, axisZero());
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].field, "o");
    EXPECT_FALSE(marks[0].pick);
    EXPECT_EQ(marks[0].label, "o");
    EXPECT_NEAR(marks[0].x, 60.0, 1e-6);
    EXPECT_EQ(marks[1].field, "a");
    EXPECT_TRUE(marks[1].pick);
    EXPECT_EQ(marks[1].label, "P");
    // The float 65.095 is 65.09500122...: the mark is that far from the zero, to the nanosecond.
    EXPECT_NEAR(marks[1].x, 67.25 + static_cast<double>(65.095f), 1e-9);
    EXPECT_FALSE(marks[1].dashed);
    EXPECT_EQ(marks[2].marker, 2);
    EXPECT_TRUE(marks[2].dashed);
    EXPECT_NEAR(marks[2].x, 67.25, 1e-9);

    // Without a valid reference date there is no time to draw a marker at.
    h.nzjday = 367;
    EXPECT_TRUE(markerMarks(h, markers, axisZero()).empty());
}

TEST(MarkerLayout, EachMarkIsDrawnAtThePixelOfItsTimeAtEveryZoom) {
    MarkerMark p{132.345, 0, true, false, "P", "a"};
    MarkerMark s{140.0, 1, true, true, "S", "t0"};
    MarkerMark o{60.0, 2, false, false, "o", "o"};
    const std::vector<MarkerMark> marks{p, s, o};
    const auto width = [](const std::string& text) { return 6.0 * text.size(); };
    struct Case {
        const char* zoom;
        double left, right;
        int width;
        std::vector<int> columns;  // of p, s, o where on the surface
    };
    const Case cases[] = {
        // The whole axis: 1000 px for 360 s, p at 367.625 px.
        {"all", 0.0, 360.0, 1000, {368, 389, 167}},
        // Ten seconds: 80 px a second; s at pixel 800 is just outside.
        {"seconds", 130.0, 140.0, 800, {188}},
        // A quarter second about p: 4000 px a second, p at 1380 px of 1000: outside; shifted.
        {"sub-second", 132.2, 132.45, 1000, {580}},
        // A day-long axis, 86400 s on 1200 px.
        {"day", 0.0, 86400.0, 1200, {2, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        const ScaleMapping mapping(c.left, 1.0, c.right, -1.0, c.width, 80);
        const std::vector<MarkerDrawing> drawn = markerDrawings(marks, mapping, 14, 12, width);
        std::vector<int> columns;
        for (const MarkerDrawing& d : drawn)
            columns.push_back(d.column);
        EXPECT_EQ(columns, c.columns);
        for (const MarkerDrawing& d : drawn) {
            // Exactly the column of its time, as the waveform's own pixels are placed.
            EXPECT_EQ(d.column, mapping.column(d.label == "P" ? p.x : d.label == "S" ? s.x : o.x));
            EXPECT_GE(d.labelTop, 14);
        }
    }
}

TEST(MarkerLayout, AMarkerLiesOnTheUtcTickOfItsInstantAtEveryZoom) {
    // A pick at 10:04:00.000 exactly under the UTC axis, whose ticks are the labelled instants of
    // the same common axis: a minute is a tick at every zoom that holds it.
    SacHeader h = eventHeader();  // reference 10:03:07.250
    h.a = 52.75f;
    const std::vector<MarkerMark> marks = markerMarks(h, markersOf(h), axisZero());
    ASSERT_EQ(marks.size(), 1u);
    const int64_t reference = DateTime::fromParts({2024, 4, 9, 10, 2, 0}).secondsSinceEpoch();
    const struct {
        double left, right;
        int width;
    } zooms[] = {{0.0, 360.0, 1000}, {110.0, 130.0, 900}, {119.5, 120.5, 1200}};
    for (const auto& zoom : zooms) {
        SCOPED_TRACE(zoom.right - zoom.left);
        const ScaleMapping mapping(zoom.left, 1.0, zoom.right, -1.0, zoom.width, 60);
        UtcAxisInputs in;
        in.referenceSeconds = reference;
        in.left = zoom.left;
        in.right = zoom.right;
        in.textWidth = [&](const std::string& text) {
            return 6.0 * static_cast<double>(text.size()) * mapping.xUnitsPerPixel();
        };
        const UtcAxis axis = utcAxis(in);
        const auto tick = std::find_if(axis.ticks.begin(), axis.ticks.end(), [](const UtcTick& t) {
            return t.label.starts_with("10:04") && std::fabs(t.x - 120.0) < 1e-9;
        });
        ASSERT_NE(tick, axis.ticks.end());
        const std::vector<MarkerDrawing> drawn =
            markerDrawings(marks, mapping, 0, 12, [](const std::string&) { return 6.0; });
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].column, mapping.column(tick->x));
    }
}

TEST(MarkerLayout, LinesSpanTheRowDashedWhenUnsavedWithLabelsKeptOnTheSurface) {
    const ScaleMapping mapping(0.0, 1.0, 100.0, -1.0, 100, 20);
    const auto width = [](const std::string& text) { return 6.0 * text.size(); };
    const std::vector<MarkerDrawing> drawn = markerDrawings({{10.0, 0, true, false, "P", "a"},
                                                             {50.0, 1, true, true, "S", "t0"},
                                                             {95.0, 2, false, false, "END", "f"}},
                                                            mapping, 3, 12, width);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].segments, (std::vector<PixelSegment>{{10, 0, 10, 19}}));
    EXPECT_EQ(drawn[0].colour, kPickColour);
    EXPECT_EQ(drawn[0].labelLeft, 12);
    // 4 on, 3 off from the top; the last dash cut at the bottom row.
    EXPECT_EQ(drawn[1].segments,
              (std::vector<PixelSegment>{{50, 0, 50, 3}, {50, 7, 50, 10}, {50, 14, 50, 17}}));
    // An 18-pixel label right of 95 would leave the 100-pixel surface: it goes to the left.
    EXPECT_EQ(drawn[2].colour, kEventMarkerColour);
    EXPECT_EQ(drawn[2].labelLeft, 95 - 2 - 18);
}

TEST(MarkerLayout, LabelsThatWouldTouchGoOneLineDown) {
    const ScaleMapping mapping(0.0, 1.0, 100.0, -1.0, 1000, 60);  // 10 px a second
    const auto width = [](const std::string& text) { return 6.0 * text.size(); };
    // P at 100 px (label 102..108), S at 105 (107..113: touches P's), T1 at 110 (112..124:
    // touches S's, clear of P's line end at 108 on the first line), o at 300 (clear).
    const std::vector<MarkerDrawing> drawn = markerDrawings({{11.0, 2, true, false, "T1", "t1"},
                                                             {10.0, 0, true, false, "P", "a"},
                                                             {10.5, 1, true, false, "S", "t0"},
                                                             {30.0, 3, false, false, "o", "o"}},
                                                            mapping, 14, 12, width);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].label, "T1");
    EXPECT_EQ(drawn[0].labelTop, 14);
    EXPECT_EQ(drawn[1].labelTop, 14);
    EXPECT_EQ(drawn[2].labelTop, 26);
    EXPECT_EQ(drawn[3].labelTop, 14);
}

TEST(MarkerLayout, TheMarkUnderThePointerIsTheNearestWithinFivePixels) {
    const ScaleMapping mapping(0.0, 1.0, 100.0, -1.0, 1000, 20);  // 10 px a second
    const std::vector<MarkerMark> marks{{10.0, 0, true, false, "P", "a"},
                                        {10.6, 1, true, false, "S", "t0"},
                                        {50.0, 2, false, false, "o", "o"}};
    const struct {
        double pixel;
        int mark;
    } cases[] = {{100, 0}, {95, 0},   {94.9, -1}, {102, 0},    {103.5, 1}, {111, 1},
                 {106, 1}, {112, -1}, {505, 2},   {505.1, -1}, {300, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixel);
        EXPECT_EQ(markNear(marks, mapping, c.pixel), c.mark);
    }
    EXPECT_EQ(markNear({}, mapping, 100), -1);
}

TEST(MarkerLayout, ThePointerPicksTheNearestSampleOfTheTrace) {
    const TraceTime zero = axisZero();
    // First sample 67.75 s after the zero (10:03:07.250 + b 0.5), 100 samples a second.
    const TraceTime start{zero.nanoseconds + 67'750'000'000};
    const struct {
        double x;
        int64_t sample;
    } cases[] = {{67.75, 0}, {67.7549, 0},   {67.7551, 1},   {68.0, 25},
                 {60.0, 0},  {167.74, 9999}, {500.0, 35999}, {67.75 + 359.99, 35999}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(nearestSample(c.x, zero, start, 0.01, 36000), c.sample);
    }
    EXPECT_EQ(nearestSample(70.0, zero, start, 0.01, 0), -1);
    EXPECT_EQ(nearestSample(70.0, zero, start, 0.0, 10), -1);

    // A day at 100 Hz zoomed to seconds: the 8,000,000th sample is found exactly.
    const TraceTime midnight = traceTimeOf(DateTime::fromParts({2024, 4, 9, 0, 0, 0}));
    EXPECT_EQ(nearestSample(80000.0 + 0.004, midnight, midnight, 0.01, 8'640'000), 8'000'000);
    EXPECT_EQ(nearestSample(80000.0 + 0.006, midnight, midnight, 0.01, 8'640'000), 8'000'001);
}

}  // namespace
}  // namespace kalvo

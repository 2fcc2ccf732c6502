#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "display/plot_math.h"

namespace kalvo {
namespace {

TEST(PlotMath, ScaleMapsEdgesToPixelEdges) {
    // y up: top 10 at pixel 0, bottom -10 at pixel 100.
    const ScaleMapping m(100.0, 10.0, 200.0, -10.0, 50, 100);
    EXPECT_DOUBLE_EQ(m.xToPixel(100.0), 0.0);
    EXPECT_DOUBLE_EQ(m.xToPixel(200.0), 50.0);
    EXPECT_DOUBLE_EQ(m.yToPixel(10.0), 0.0);
    EXPECT_DOUBLE_EQ(m.yToPixel(0.0), 50.0);
    EXPECT_DOUBLE_EQ(m.pixelToX(25.0), 150.0);
    EXPECT_DOUBLE_EQ(m.pixelToY(100.0), -10.0);
    EXPECT_DOUBLE_EQ(m.yUnitsPerPixel(), -0.2);
    EXPECT_EQ(m.column(101.0), 1);  // 0.5 px rounds up
    EXPECT_EQ(m.column(100.9), 0);  // 0.45 px
    EXPECT_EQ(devicePixel(-0.5), 0);
    EXPECT_EQ(devicePixel(-0.51), -1);
    EXPECT_EQ(devicePixel(1e300), static_cast<int>(kPixelLimit));
    EXPECT_EQ(devicePixel(std::nan("")), -static_cast<int>(kPixelLimit));
}

TEST(PlotMath, WindowClamping) {
    struct Case {
        int32_t iBegin, iEnd, wantBegin, wantEnd;
    };
    const std::vector<Case> cases = {
        {1, 100, 1, 100}, {0, 100, 1, 100}, {-7, 100, 1, 100}, {10, 12, 10, 15},
        {10, 15, 10, 15}, {10, 3, 10, 15},  {0, 2, 1, 6},      {-3, -20, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iBegin) + ", " + std::to_string(c.iEnd));
        const TimeWindow w = clampWindow(c.iBegin, c.iEnd);
        EXPECT_EQ(w.iBegin, c.wantBegin);
        EXPECT_EQ(w.iEnd, c.wantEnd);
    }
    EXPECT_THROW(clampWindow(std::numeric_limits<int32_t>::max() - 2, 0), PlotFailure);
}

TEST(PlotMath, AmplitudeFrame) {
    // A constant trace c is framed from c - 55 to c + 55.
    AmplitudeFrame f = frameAmplitudes(7.0f, 7.0f);
    EXPECT_FLOAT_EQ(f.yMin, -43.0f);
    EXPECT_FLOAT_EQ(f.yMax, 57.0f);
    EXPECT_FLOAT_EQ(f.yStep, 5.0f);
    const PlotScale s = plotScale(TimeFrame{0.0, 0.01, 60.0, 1}, f);
    EXPECT_FLOAT_EQ(static_cast<float>(s.top), 62.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(s.bottom), -48.0f);

    f = frameAmplitudes(-2.0f, 18.0f);
    EXPECT_FLOAT_EQ(f.yStep, 1.0f);
    // Above 10^8 the true extremes frame the trace (and its labels tell them).
    f = frameAmplitudes(-3e9f, 5e9f);
    EXPECT_FLOAT_EQ(f.yMin, -3e9f);
    EXPECT_FLOAT_EQ(f.yMax, 5e9f);
    EXPECT_FLOAT_EQ(f.yStep, 4e8f);

    // The largest finite samples: their range and the margins exceed single precision.
    const float most = std::numeric_limits<float>::max();
    for (const auto& [low, high] :
         {std::pair{-most, most}, std::pair{-3.4e38f, 3.4e38f}, std::pair{0.0f, most}}) {
        SCOPED_TRACE(std::to_string(low) + " " + std::to_string(high));
        f = frameAmplitudes(low, high);
        EXPECT_TRUE(std::isfinite(f.yStep));
        const PlotScale big = plotScale(TimeFrame{0.0, 0.01, 25.0, 1}, f);
        EXPECT_TRUE(std::isfinite(big.top) && std::isfinite(big.bottom));
        EXPECT_GT(big.top, static_cast<double>(high));
        EXPECT_LT(big.bottom, static_cast<double>(low));
    }
}

// Every sample is drawn at the time it was recorded: sample i (1-based) at offset + (i - 1) x
// delta, vertex 1 of the polyline one interval after the pen's start xStart.
TEST(PlotMath, HorizontalStart) {
    struct Case {
        const char* what;
        int32_t iBegin, iEnd, npts;
        float delta;
        double offset;
        float timeAxisEnd;
        double xLeft, xStart, xRight;
        int32_t iStart;
    };
    const std::vector<Case> cases = {
        // iBegin 1: view from 0, sample 1 at the trace's start.
        {"full", 1, 1000, 1000, 0.5f, 0, 700.0f, 0.0, -0.5, 700.0, 1},
        {"full, starts 30 s late", 1, 1000, 1000, 0.5f, 30, 700.0f, 0.0, 29.5, 700.0, 1},
        {"full, starts 30.25 s late", 1, 1000, 1000, 0.5f, 30.25, 700.0f, 0.0, 29.75, 700.0, 1},
        // Other iBegin: a position on the common axis; drawn from the sample before the one
        // at the window's left edge.
        {"zoom", 200, 400, 1000, 0.5f, 0, 700.0f, 100.0, 99.0, 200.0, 200},
        {"zoom with offset", 200, 400, 1000, 0.5f, 30, 700.0f, 100.0, 99.0, 200.0, 140},
        {"zoom with a start between samples", 200, 400, 1000, 0.5f, 30.2, 700.0f, 100.0, 98.7,
         200.0, 139},
        {"offset 2.5 intervals", 10, 40, 100, 2.0f, 5, 0.0f, 20.0, 15.0, 80.0, 7},
        {"offset 3.5 intervals", 10, 40, 100, 2.0f, 7, 0.0f, 20.0, 15.0, 80.0, 6},
        // A window that begins before the trace: from x 0, the trace at its start.
        {"before the trace", 10, 400, 1000, 1.0f, 30, 0.0f, 0.0, 29.0, 400.0, 1},
        {"iStart below 1", 40, 400, 1000, 1.0f, 39, 0.0f, 40.0, 38.0, 400.0, 1},
        // iEnd == npts is tested before it is clamped: timeAxisEnd. Widened to npts too.
        {"end at npts", 200, 1000, 1000, 0.5f, 0, 700.0f, 100.0, 99.0, 700.0, 200},
        {"widened to npts", 200, 198, 205, 0.5f, 0, 700.0f, 100.0, 99.0, 700.0, 200},
        {"end beyond npts", 200, 1200, 1000, 0.5f, 0, 700.0f, 100.0, 99.0, 600.0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TimeFrame f =
            frameTime(clampWindow(c.iBegin, c.iEnd), c.npts, c.delta, c.offset, c.timeAxisEnd);
        EXPECT_DOUBLE_EQ(f.xLeft, c.xLeft);
        EXPECT_NEAR(f.xStart, c.xStart, 1e-9);
        EXPECT_DOUBLE_EQ(f.xRight, c.xRight);
        EXPECT_EQ(f.iStart, c.iStart);
        // Vertex 1 is sample iStart, at the time it was recorded.
        EXPECT_NEAR(f.xStart + c.delta, c.offset + (f.iStart - 1) * static_cast<double>(c.delta),
                    1e-9);
    }
}

TEST(PlotMath, InvalidIntervalsAndScalesFail) {
    const TimeWindow w{1, 100};
    for (const float delta : {0.0f, -0.01f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(delta);
        EXPECT_THROW(frameTime(w, 100, delta, 0, 10.0f), PlotFailure);
    }
    // An offset of astronomically many tiny intervals overflows the sample position.
    EXPECT_ANY_THROW(frameTime({50, 100}, 100, 1e-30f, 2000, 10.0f));

    const AmplitudeFrame ok = frameAmplitudes(-1.0f, 1.0f);
    EXPECT_THROW(plotScale(TimeFrame{5.0, 5.0, 5.0, 1}, ok), PlotFailure);  // no width
    // A huge constant keeps its +-50 in double precision: a frame with a height.
    EXPECT_NO_THROW(plotScale(TimeFrame{0.0, 1.0, 5.0, 1}, frameAmplitudes(1e10f, 1e10f)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(plotScale(TimeFrame{0.0, 1.0, 5.0, 1}, frameAmplitudes(nan, 1.0f)), PlotFailure);
    EXPECT_THROW(plotScale(TimeFrame{0.0, 1.0, 5.0, 1},
                           frameAmplitudes(-std::numeric_limits<float>::infinity(), 1.0f)),
                 PlotFailure);
}

TEST(PlotMath, BlankWhenFewerThanSixSamplesFromBegin) {
    EXPECT_TRUE(isBlank({1, 6}, 5));
    EXPECT_TRUE(isBlank({1, 6}, 0));
    EXPECT_FALSE(isBlank({1, 6}, 6));
    EXPECT_FALSE(isBlank({95, 100}, 100));
    EXPECT_TRUE(isBlank({96, 101}, 100));
    EXPECT_EQ(drawnEnd({10, 500}, 100), 100);
    EXPECT_EQ(drawnEnd({10, 50}, 100), 50);
}

TEST(PlotMath, LabelIntervals) {
    const std::vector<std::pair<double, int>> cases = {
        {0, 10},       {240, 10},  {240.5, 30}, {599.9, 30}, {600, 60},    {900, 60},
        {900.01, 120}, {901, 120}, {2999, 120}, {3000, 300}, {86400, 300},
    };
    for (const auto& [span, interval] : cases) {
        SCOPED_TRACE(span);
        EXPECT_EQ(labelInterval(span), interval);
    }
}

TEST(PlotMath, AmplitudeNumberFormat) {
    const std::vector<std::pair<float, std::string>> cases = {
        {1234.5f, "1.23E+03"},  {-1234.5f, "-1.23E+03"},    {0.0f, "0.00E+00"},
        {-0.0f, "0.00E+00"},    {1.0f, "1.00E+00"},         {100.0f, "1.00E+02"},
        {9.996f, "1.00E+01"},   {0.001234f, "1.23E-03"},    {1e-5f, "1.00E-05"},
        {3.4e38f, "3.40E+38"},  {1.125f, "1.13E+00"},       {-1.125f, "-1.13E+00"},
        {12.25f, "1.23E+01"},   {57.0f, "5.70E+01"},        {-43.0f, "-4.30E+01"},
        {1.5e-45f, "1.40E-45"}, {123456789.0f, "1.23E+08"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(formatAmplitude(value), text);
    }
}

TEST(PlotMath, TickPositionsRunFromZeroToTheRoundedRightEdge) {
    const auto ticks = [](double xRight) { return tickPositions(xRight); };
    EXPECT_EQ(ticks(34.9), (std::vector<int32_t>{0, 10, 20, 30}));
    EXPECT_EQ(ticks(39.5), (std::vector<int32_t>{0, 10, 20, 30, 40}));  // 40 after rounding
    EXPECT_EQ(ticks(40.5), (std::vector<int32_t>{0, 10, 20, 30, 40}));  // 40: halves to even
    EXPECT_EQ(ticks(5.0), (std::vector<int32_t>{0}));
    EXPECT_TRUE(ticks(-3.0).empty());
    EXPECT_EQ(ticks(14999.0).size(), 1500u);
    EXPECT_FALSE(drawsAxes(15000.0));
    EXPECT_TRUE(drawsAxes(14999.99));
}

/// Axes for a 100 s view with every character one second wide: the pattern "000.00E+00" is
/// 10 s, so labels must start left of 100 - 12.5 s.
TEST(PlotMath, AxisLayout) {
    AxisInputs in;
    in.window = {100, 10000};  // delta 0.01: 1 s to 100 s, span 99 s, labels every 10 s
    in.delta = 0.01f;
    in.xRight = 100.0;
    in.amplitude = frameAmplitudes(-20.0f, 60.0f);  // step 4
    in.textWidth = [](const std::string& s) { return static_cast<double>(s.size()); };
    in.h = 8.0;
    const std::vector<AxisItem> items = axisItems(in);

    const AxisItem& axis = items.front();
    EXPECT_EQ(axis.kind, AxisItem::Kind::Line);
    EXPECT_NEAR(axis.x1, 1.0, 1e-6);  // delta x iBegin
    EXPECT_DOUBLE_EQ(axis.x2, 100.0);
    EXPECT_DOUBLE_EQ(axis.y1, 60.0);
    EXPECT_EQ(axis.colour, rgb(150, 150, 150));

    std::vector<const AxisItem*> red, grey, labels, texts;
    for (const AxisItem& item : items) {
        if (item.kind == AxisItem::Kind::Text)
            texts.push_back(&item);
        else if (item.colour == rgb(255, 0, 0))
            red.push_back(&item);
        else if (item.colour == rgb(180, 180, 180))
            grey.push_back(&item);
    }
    ASSERT_EQ(red.size(), 11u);  // 0, 10, ..., 100
    ASSERT_EQ(grey.size(), 11u);
    EXPECT_DOUBLE_EQ(red[3]->x1, 30.0);
    EXPECT_DOUBLE_EQ(red[3]->y1, 58.0);  // half a step below the axis
    EXPECT_DOUBLE_EQ(red[3]->y2, 60.0);
    EXPECT_DOUBLE_EQ(grey[3]->x1, 25.0);
    // Time labels 0..80 (90 would start at 88.67, not left of 87.5), then the three
    // amplitude labels.
    ASSERT_EQ(texts.size(), 9u + 3u);
    EXPECT_EQ(texts[0]->text, " 0");
    EXPECT_EQ(texts[8]->text, " 80");
    EXPECT_NEAR(texts[8]->x1, 80.0 - 2.0 / 1.5, 1e-9);
    EXPECT_DOUBLE_EQ(texts[8]->y1, 58.0);             // a quarter of h below the axis
    EXPECT_EQ(texts[6]->colour, rgb(100, 100, 100));  // 60 s: a whole minute
    EXPECT_EQ(texts[7]->colour, rgb(200, 200, 200));

    EXPECT_EQ(texts[9]->text, "6.00E+01");
    EXPECT_DOUBLE_EQ(texts[9]->x1, 100.0 - 9.0);
    EXPECT_DOUBLE_EQ(texts[9]->y1, 58.0);
    EXPECT_EQ(texts[10]->text, "-2.00E+01");
    EXPECT_DOUBLE_EQ(texts[10]->x1, 100.0 - 10.0);
    EXPECT_DOUBLE_EQ(texts[10]->y1, -12.0);  // its bottom edge on the minimum
    EXPECT_EQ(texts[11]->text, "0");
    EXPECT_DOUBLE_EQ(texts[11]->x1, 100.0 - 9.0);
    EXPECT_DOUBLE_EQ(texts[11]->y1, 4.0);  // centred on zero
    EXPECT_EQ(texts[11]->colour, rgb(64, 64, 64));

    const AxisItem& amplitudeAxis = items[items.size() - 2];
    EXPECT_DOUBLE_EQ(amplitudeAxis.x1, 90.0);
    EXPECT_DOUBLE_EQ(amplitudeAxis.y1, 60.0);
    EXPECT_DOUBLE_EQ(amplitudeAxis.y2, -20.0);
    const AxisItem& zero = items.back();
    EXPECT_DOUBLE_EQ(zero.x1, 90.0);
    EXPECT_DOUBLE_EQ(zero.x2, 90.5);
    EXPECT_DOUBLE_EQ(zero.y1, 0.0);
    EXPECT_EQ(zero.colour, rgb(250, 150, 150));
}

TEST(PlotMath, LabelIntervalFollowsTheSpanOfTheWindow) {
    AxisInputs in;
    in.delta = 1.0f;
    in.xRight = 2000.0;
    in.amplitude = frameAmplitudes(-1.0f, 1.0f);
    in.textWidth = [](const std::string&) { return 0.0; };
    in.h = 0.1;
    const auto labelTimes = [&](TimeWindow w) {
        in.window = w;
        std::vector<std::string> out;
        for (const AxisItem& item : axisItems(in)) {
            if (item.kind == AxisItem::Kind::Text && item.text[0] == ' ')
                out.push_back(item.text);
        }
        return out;
    };
    // Exactly 900 s: every 60 s from 0 to 2000; 901 s: every 120 s.
    EXPECT_EQ(labelTimes({1000, 1900}).size(), 34u);
    EXPECT_EQ(labelTimes({1000, 1901}).size(), 17u);
    EXPECT_EQ(labelTimes({1000, 1901})[1], " 120");
}

}  // namespace
}  // namespace kalvo

namespace kalvo {
namespace {

TEST(PlotMath, AWindowBeforeTheTraceKeepsItsStartWhenRowsShareIt) {
    // A trace 300 s after the axis' zero, drawn through 100 .. 400 s at 1 s a sample.
    const TimeWindow window{100, 400};
    EXPECT_EQ(frameTime(window, 1000, 1.0f, 300.0, 2000.0f).xLeft, 0.0);  // the rule of old
    const TimeFrame shared = frameTime(window, 1000, 1.0f, 300.0, 2000.0f, true);
    EXPECT_EQ(shared.xLeft, 100.0);
    EXPECT_EQ(shared.iStart, 1);
    EXPECT_EQ(shared.xRight, 400.0);
}

}  // namespace
}  // namespace kalvo

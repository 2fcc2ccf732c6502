#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "display/trace_surface.h"
#include "display/waveform_reduction.h"
#include "signal/minmax_pyramid.h"
#include "signal/statistics.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

QImage paint(const std::vector<PixelSegment>& segments, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPixelSegments(painter, segments, Qt::black);
    return image;
}

/// Samples of one of several shapes that stress the reduction differently.
std::vector<float> makeSamples(std::mt19937& rng, int kind, int n) {
    std::vector<float> s(static_cast<std::size_t>(n));
    std::normal_distribution<float> step(0.0f, 1.0f);
    std::uniform_int_distribution<int> at(0, n - 1);
    float walk = 0.0f;
    for (int i = 0; i < n; ++i) {
        walk += step(rng);
        switch (kind) {
            case 0:  // random walk
                s[static_cast<std::size_t>(i)] = walk;
                break;
            case 1:  // quantised: long flat runs
                s[static_cast<std::size_t>(i)] = std::round(walk / 6.0f);
                break;
            case 2:  // constant
                s[static_cast<std::size_t>(i)] = 3.0f;
                break;
            case 3:  // alternating, as fast as it can
                s[static_cast<std::size_t>(i)] = (i % 2 == 0) ? -1.0f : 1.0f;
                break;
            default:  // quiet noise with one spike below
                s[static_cast<std::size_t>(i)] = 0.01f * step(rng);
                break;
        }
    }
    if (kind == 4)
        s[static_cast<std::size_t>(at(rng))] = 250.0f;
    return s;
}

struct RandomCase {
    SampleArray samples;
    WaveformGeometry geometry;
    std::string description;
};

RandomCase makeCase(std::mt19937& rng) {
    const auto pick = [&rng](std::initializer_list<double> values) {
        std::uniform_int_distribution<std::size_t> i(0, values.size() - 1);
        return *(values.begin() + i(rng));
    };
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = static_cast<int>(pick({1, 2, 3, 6, 40, 300, 2000, 20000, 120000}));
    const int kind = static_cast<int>(pick({0, 0, 1, 1, 2, 3, 4}));
    std::vector<float> values = makeSamples(rng, kind, n);
    if (unit(rng) < 0.08)  // a value that cannot be drawn stops the waveform
        values[static_cast<std::size_t>(std::uniform_int_distribution<int>(0, n - 1)(rng))] =
            unit(rng) < 0.5 ? std::numeric_limits<float>::quiet_NaN()
                            : std::numeric_limits<float>::infinity();
    RandomCase c;
    c.samples = SampleArray::fromValues(values);

    const int width = static_cast<int>(pick({1, 2, 3, 5, 37, 120, 400}));
    const int height = static_cast<int>(pick({1, 2, 3, 18, 64, 100}));
    WaveformGeometry& g = c.geometry;
    g.delta = static_cast<float>(pick({0.01, 0.05, 0.3333, 1.0, 2.5}));
    g.gain = static_cast<float>(pick({1.0, 1.0, 1.0, 0.5, 3.0, 40.0, -1.0}));
    g.iStart = 1 + static_cast<int32_t>(unit(rng) * unit(rng) * (n - 1));
    // Mostly to the end, sometimes a part, sometimes past the samples in memory.
    const double endPick = unit(rng);
    g.iEnd = endPick < 0.6    ? n
             : endPick < 0.85 ? g.iStart + static_cast<int32_t>(unit(rng) * (n - g.iStart))
                              : n + 1 + static_cast<int32_t>(unit(rng) * 50);
    const double traceSeconds = static_cast<double>(n) * g.delta;
    // The view is the whole trace, a piece of it (so samples lie outside on both sides), or
    // wider; the pen may start before, inside or after the view's left edge.
    const double span = traceSeconds * pick({1.0, 1.0, 0.3, 0.01, 0.001, 2.0, 40.0}) + 1e-3;
    const double left = (unit(rng) - 0.3) * traceSeconds;
    g.xStart = left + (unit(rng) - 0.4) * span;
    float lo = values[0], hi = values[0];
    for (float v : values) {
        if (std::isfinite(v)) {
            lo = std::isfinite(lo) ? std::min(lo, v) : v;
            hi = std::isfinite(hi) ? std::max(hi, v) : v;
        }
    }
    if (!std::isfinite(lo) || lo == hi) {
        lo = (std::isfinite(lo) ? lo : 0.0f) - 50.0f;
        hi = lo + 100.0f;
    }
    const float step = (hi - lo) / 20.0f;
    const bool mirrored = unit(rng) < 0.05;
    const double right = left + span;
    g.mapping = mirrored ? ScaleMapping(right, hi + step, left, lo - step, width, height)
                         : ScaleMapping(left, hi + step, right, lo - step, width, height);
    c.description = "n " + std::to_string(n) + " kind " + std::to_string(kind) + " W " +
                    std::to_string(width) + " H " + std::to_string(height) + " delta " +
                    std::to_string(g.delta) + " gain " + std::to_string(g.gain) + " iStart " +
                    std::to_string(g.iStart) + " iEnd " + std::to_string(g.iEnd) + " span " +
                    std::to_string(span) + (mirrored ? " mirrored" : "");
    return c;
}

/// The reduced drawing sets exactly the pixels that drawing every segment sets.
TEST(WaveformReduction, ReducedImageEqualsEverySampleImage) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 1500; ++round) {
        const RandomCase c = makeCase(rng);
        SCOPED_TRACE("case " + std::to_string(round) + ": " + c.description);
        const MinMaxPyramid pyramid(c.samples);
        const WaveformDrawing full = drawnWaveform(c.geometry, c.samples);
        const WaveformDrawing reduced = reducedWaveform(c.geometry, pyramid);
        EXPECT_EQ(reduced.drawnVertices, full.drawnVertices);
        EXPECT_EQ(reduced.failure, full.failure);
        const int w = c.geometry.mapping.width();
        const int h = c.geometry.mapping.height();
        ASSERT_EQ(paint(reduced.segments, w, h), paint(full.segments, w, h));
        // A few segments per column, whatever the sample count.
        EXPECT_LE(reduced.segments.size(), static_cast<std::size_t>(2 * (w + 3) + 2));
    }
}

/// Samples drawn less their line give the very segments of a copy with the line removed
/// (removeLine) reduced through its pyramid, failures and partial drawings included.
TEST(WaveformReduction, DetrendedDrawingEqualsTheDrawingOfARemoveDcCopy) {
    std::mt19937 rng(20261223);
    int compared = 0;
    for (int round = 0; round < 800; ++round) {
        RandomCase c = makeCase(rng);
        SCOPED_TRACE("case " + std::to_string(round) + ": " + c.description);
        if (round % 2 == 0) {
            // An offset and a steep trend, so that the line matters.
            std::vector<float> v(c.samples.values().begin(), c.samples.values().end());
            for (std::size_t i = 0; i < v.size(); ++i)
                v[i] += 4000.0f + 0.37f * static_cast<float>(i);
            c.samples = SampleArray::fromValues(v);
        }
        const int32_t n = c.samples.size();
        const std::optional<DetrendedSamples> lazy = detrendSamples(c.samples, n);
        SampleArray copy = c.samples;
        float intercept = 0.0f;
        removeLine(copy, n, intercept, testing::errorLog());
        if (!lazy) {
            // Only where removeLine fails (or leaves a value that is not finite).
            bool finite = !copy.sharesWith(c.samples);
            for (float v : copy.values())
                finite = finite && std::isfinite(v);
            EXPECT_FALSE(finite);
            continue;
        }
        ASSERT_FALSE(copy.sharesWith(c.samples));
        EXPECT_EQ(lazy->extremes.min, minOfSamples(copy, 1, n, testing::errorLog()));
        EXPECT_EQ(lazy->extremes.max, maxOfSamples(copy, 1, n, testing::errorLog()));
        const MinMaxPyramid pyramid(copy);
        const WaveformDrawing expected = reducedWaveform(c.geometry, pyramid);
        const WaveformDrawing drawn = reducedWaveform(c.geometry, *lazy);
        EXPECT_EQ(drawn.segments, expected.segments);
        EXPECT_EQ(drawn.drawnVertices, expected.drawnVertices);
        EXPECT_EQ(drawn.failure, expected.failure);
        const WaveformDrawing drawable = drawableWaveform(c.geometry, *lazy);
        EXPECT_EQ(drawable.drawnVertices, expected.drawnVertices);
        EXPECT_EQ(drawable.failure, expected.failure);
        ++compared;
    }
    EXPECT_GT(compared, 400);
}

/// A long trace at many samples per column, as a day trace is drawn.
TEST(WaveformReduction, LongTraceAtThousandsOfSamplesPerColumn) {
    std::mt19937 rng(7);
    const int n = 1'000'000;
    std::vector<float> values = makeSamples(rng, 0, n);
    values[400'000] = 900.0f;  // one spike, far outside the walk's range
    const SampleArray samples = SampleArray::fromValues(values);
    const MinMaxPyramid pyramid(samples);
    WaveformGeometry g;
    g.delta = 0.01f;
    g.iStart = 1;
    g.iEnd = n;
    g.xStart = 0.01;
    g.mapping = ScaleMapping(0.0, 1000.0, n * 0.01, -1000.0, 300, 100);
    const WaveformDrawing full = drawnWaveform(g, samples);
    const WaveformDrawing reduced = reducedWaveform(g, pyramid);
    EXPECT_TRUE(reduced.failure.empty());
    EXPECT_LE(reduced.segments.size(), 2u * 303u + 2u);
    EXPECT_EQ(paint(reduced.segments, 300, 100), paint(full.segments, 300, 100));
}

/// Vertex 0 is the pen's first position at xStart with the first sample's value; sample i
/// lies at xStart + (i - iStart + 1) x delta, so the first segment is flat and one interval
/// wide.
TEST(WaveformReduction, FirstSegmentIsFlatAndOneIntervalWide) {
    const SampleArray samples = SampleArray::fromValues(std::vector<float>{5, 9, 2, 7, 1, 4});
    WaveformGeometry g;
    g.mapping = ScaleMapping::pixels(100, 20);  // one unit per pixel, y down
    g.xStart = 10.0;
    g.delta = 4.0f;
    g.iStart = 3;
    g.iEnd = 6;
    const std::vector<PixelPoint> v = waveformVertices(g, samples);
    const std::vector<PixelPoint> expected = {{10, 2}, {14, 2}, {18, 7}, {22, 1}, {26, 4}};
    EXPECT_EQ(v, expected);
}

TEST(WaveformReduction, StopsAtSamplesItCannotDraw) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> values;
        int32_t iStart, iEnd;
        float gain;
        int64_t drawn;
        std::string failureStart;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3, 4}, 1, 4, 1.0f, 5, ""},
        {{1, 2, 3, 4}, 1, 9, 1.0f, 5, "Subscript out of range: sample 5 "},
        {{1, 2, 3, 4}, 6, 9, 1.0f, 0, "Subscript out of range: sample 6 "},
        {{1, 2, nan, 4}, 1, 4, 1.0f, 3, "Overflow: sample 3 "},
        {{nan, 2, 3, 4}, 1, 4, 1.0f, 0, "Overflow: sample 1 "},
        {{1, 3e38f, 3, 4}, 1, 4, 2.0f, 2, "Overflow: sample 2 "},  // the product overflows
        {{1, 2, 3, 4}, 3, 2, 1.0f, 1, ""},  // no sample in the range: only the pen is placed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failureStart + std::to_string(c.iStart) + ".." + std::to_string(c.iEnd));
        const SampleArray samples = SampleArray::fromValues(c.values);
        WaveformGeometry g;
        g.mapping = ScaleMapping(0, 10, 10, -10, 50, 20);
        g.xStart = 1.0;
        g.delta = 1.0f;
        g.iStart = c.iStart;
        g.iEnd = c.iEnd;
        g.gain = c.gain;
        const MinMaxPyramid pyramid(samples);
        const WaveformDrawing reduced = reducedWaveform(g, pyramid);
        EXPECT_EQ(reduced.drawnVertices, c.drawn);
        EXPECT_EQ(reduced.failure.substr(0, c.failureStart.size()), c.failureStart);
        EXPECT_EQ(reduced.failure.empty(), c.failureStart.empty());
        EXPECT_EQ(drawnWaveform(g, samples).failure, reduced.failure);
    }
}

}  // namespace
}  // namespace kalvo

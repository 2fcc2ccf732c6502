#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browse/browse_state.h"
#include "display/trace_surface.h"
#include "display/waveform_plot.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

constexpr QRgb kBlack = 0x000000;
constexpr QRgb kRed = 0xFF0000;

std::vector<float> sineSamples(int n) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = 100.0f * std::sin(i * 0.05f) + 20.0f;
    return v;
}

/// One loaded trace in a session and the surface of its row.
class PlotFixture : public ::testing::Test {
  protected:
    void load(std::vector<float> values, float delta, int32_t npts, float timeAxisEnd) {
        session.resetTraces(1);
        session.traces.at(0).sac.delta = delta;
        session.traces.at(0).sac.npts = npts;
        session.traces.at(0).view.gain = 1.0f;
        session.timeAxisEnd = timeAxisEnd;
        samples = SampleArray::fromValues(values);
        surface.resize(400, 80);
    }
    void plot(int32_t iBegin, int32_t iEnd, double offset = 0) {
        session.traces.at(0).startSec = static_cast<int32_t>(std::floor(offset));
        session.traces.at(0).startSeconds = offset;
        frame = plotTrace(session.drawingOf(0, 0, iBegin, iEnd, samples, nullptr), surface);
    }
    /// Pixels of one colour in columns from..to.
    int count(QRgb colour, int from = 0, int to = 1 << 30) const {
        const QImage& image = surface.image();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = std::max(from, 0); x <= std::min(to, image.width() - 1); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == colour ? 1 : 0;
        return n;
    }
    bool uniform() const {
        const QImage& image = surface.image();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != image.pixel(0, 0))
                    return false;
        return true;
    }
    static std::vector<float> sine(int n) { return sineSamples(n); }
    SampleArray samples;
    /// The amplitude scale of the last plot.
    std::optional<AmplitudeFrame> frame;

    testing::LogCapture log;
    BrowseState session;
    TraceSurface surface;
};

TEST_F(PlotFixture, FullTraceStartingLateEndsAtTheCommonRightEdge) {
    load(sine(6000), 0.01f, 6000, 100.0f);  // 60 s of samples from 30 s on a 100 s axis
    plot(1, 6000, 30);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FLOAT_EQ(frame.value().yMax, 120.0f);
    EXPECT_NEAR(frame.value().yMin, -80.0f, 1e-2);
    EXPECT_NEAR(frame.value().yStep, 10.0f, 1e-4);
    EXPECT_DOUBLE_EQ(surface.scaleLeft(), 0.0);
    EXPECT_DOUBLE_EQ(surface.scaleRight(), 100.0);
    EXPECT_NEAR(surface.scaleTop(), 130.0, 1e-4);
    EXPECT_NEAR(surface.scaleBottom(), -90.0, 1e-2);
    const int trace = surface.mapping().column(30.0);  // 120
    EXPECT_EQ(count(kBlack, 0, trace - 1), 0);         // the first 30 s stay empty
    EXPECT_GT(count(kBlack, trace, trace + 230), 200);
    EXPECT_EQ(count(kBlack, surface.mapping().column(90.02) + 1), 0);
    EXPECT_GT(count(kRed), 0);  // ticks: the right edge is below 15000 s
    EXPECT_DOUBLE_EQ(surface.fontSize(), 8.0);
    EXPECT_EQ(surface.foreColor(), QColor(0, 0, 0));
}

// Two stations whose starts differ in milliseconds: each sample is drawn in the pixel column
// of the time it was recorded, in the full view and zoomed.
TEST_F(PlotFixture, EverySampleIsDrawnAtItsRecordedTimeToThePixel) {
    std::vector<float> values(6000, 0.0f);
    values[1234] = 100.0f;  // a spike at sample 1234 (0-based)
    load(values, 0.01f, 6000, 100.0f);
    surface.resize(1600, 80);
    struct Window {
        int32_t iBegin, iEnd;
    };
    for (const double offset : {30.0, 30.737}) {
        // The whole trace, 6 s around the spike, and 0.3 s around it (window positions in
        // sample intervals on the common axis).
        const auto at = static_cast<int32_t>((offset + 12.34) / 0.01);
        const Window windows[] = {{1, 6000}, {at - 300, at + 300}, {at - 7, at + 23}};
        for (const Window& w : windows) {
            SCOPED_TRACE(std::to_string(offset) + " s, window " + std::to_string(w.iBegin));
            plot(w.iBegin, w.iEnd, offset);
            // The spike's tip: the middle of the black pixels just below its top (the time
            // axis runs along the top itself).
            const QImage& image = surface.image();
            const int top = surface.mapping().row(100.0);
            int first = image.width();
            int last = -1;
            for (int y = top + 1; y <= top + 3; ++y)
                for (int x = 0; x < image.width(); ++x)
                    if ((image.pixel(x, y) & 0xFFFFFF) == kBlack) {
                        first = std::min(first, x);
                        last = std::max(last, x);
                    }
            ASSERT_GE(last, 0);
            const int expected = surface.mapping().column(offset + 1234 * double{0.01f});
            EXPECT_NEAR((first + last) / 2.0, expected, 1.0);
            EXPECT_LE(last - first, 6);
        }
    }
}

TEST_F(PlotFixture, ZoomWindowBeginningBeforeTheTrace) {
    load(sine(6000), 0.01f, 6000, 100.0f);
    plot(1000, 5000, 30);  // 10 s to 50 s; the trace starts at 30 s
    EXPECT_DOUBLE_EQ(surface.scaleLeft(), 0.0);
    EXPECT_NEAR(surface.scaleRight(), 50.0, 1e-5);
    const int trace = surface.mapping().column(30.0);
    EXPECT_EQ(count(kBlack, 0, trace - 1), 0);
    EXPECT_GT(count(kBlack, trace), 100);
}

TEST_F(PlotFixture, ZoomWindowBeyondNptsPositionsInsideALateTrace) {
    // 60 s of samples from 30 s; the window 70 s to 80 s holds samples 4000..5000, although
    // its positions on the common axis (7000..8000) lie beyond npts.
    load(sine(6000), 0.01f, 6000, 100.0f);
    plot(7000, 8000, 30);
    EXPECT_NEAR(surface.scaleLeft(), 70.0, 1e-4);
    EXPECT_GT(count(kBlack), 200);
    // Past the trace's end it stays blank.
    plot(9000, 9500, 30);
    EXPECT_TRUE(uniform());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PlotFixture, ShortTraceLeavesTheSurfaceBlank) {
    load(sine(100), 0.01f, 100, 100.0f);
    plot(1, 100);
    ASSERT_FALSE(uniform());
    load({1, 2, 3, 4, 5}, 0.01f, 5, 100.0f);
    plot(1, 5);
    EXPECT_TRUE(uniform());
    EXPECT_EQ(surface.image().pixel(0, 0), surface.backColor().rgb());
    EXPECT_FLOAT_EQ(frame.value().yMax, 5.0f);  // framed before the blank test
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PlotFixture, ConstantTraceIsFramedByFiftyEachWay) {
    load(std::vector<float>(500, 7.0f), 0.01f, 500, 5.0f);
    plot(1, 500);
    EXPECT_FLOAT_EQ(frame.value().yMin, -43.0f);
    EXPECT_FLOAT_EQ(frame.value().yMax, 57.0f);
    EXPECT_FLOAT_EQ(frame.value().yStep, 5.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(surface.scaleTop()), 62.0f);
    EXPECT_GT(count(kBlack), 300);  // the flat line
}

TEST_F(PlotFixture, ExtremeFiniteSamplesAreDrawn) {
    const float most = std::numeric_limits<float>::max();
    std::vector<float> values = sine(2500);
    values[100] = -3.4e38f;
    values[1200] = most;
    values[2000] = -most;
    load(values, 0.01f, 2500, 25.0f);
    plot(1, 2500);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    EXPECT_FLOAT_EQ(frame.value().yMax, most);
    EXPECT_FLOAT_EQ(frame.value().yMin, -most);
    EXPECT_GT(count(kBlack), 80);  // the spikes run the whole height
    EXPECT_TRUE(std::isfinite(surface.scaleTop()));
}

TEST_F(PlotFixture, GainScalesTheWaveformButNotTheFrame) {
    load(sine(6000), 0.01f, 6000, 70.0f);
    plot(1, 6000);
    const int normal = count(kBlack);
    session.traces.at(0).view.gain = 4.0f;
    plot(1, 6000);
    EXPECT_FLOAT_EQ(frame.value().yMax, 120.0f);
    EXPECT_GT(count(kBlack), normal);  // steeper, clipped at the frame
}

TEST_F(PlotFixture, NoAxesFromFifteenThousandSeconds) {
    load(sine(20000), 1.0f, 20000, 20000.0f);
    plot(1, 20000);
    EXPECT_GT(count(kBlack), 0);
    EXPECT_EQ(count(kRed), 0);
    plot(14000, 14999);  // right edge 14999 s: axes again
    EXPECT_GT(count(kRed), 0);
}

TEST_F(PlotFixture, InvalidIntervalFailsBeforeClearing) {
    load(sine(6000), 0.01f, 6000, 60.0f);
    plot(1, 6000);
    const QImage before = surface.image().copy();
    session.traces.at(0).sac.delta = 0.0f;
    plot(100, 500);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].rfind("PlotWaveFormDataArray Invalid sampling interval", 0), 0u)
        << log.messages()[0];
    EXPECT_EQ(surface.image(), before);
}

TEST_F(PlotFixture, HeaderLongerThanTheSamplesStopsAtTheirEnd) {
    load(sine(500), 0.01f, 1000, 10.0f);  // the header promises 1000 samples, 500 are there
    plot(1, 1000);
    const std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].rfind("MinOfArray ", 0), 0u);
    EXPECT_EQ(messages[1].rfind("MaxOfArray ", 0), 0u);
    EXPECT_EQ(messages[2].rfind("PlotWaveFormDataArray Subscript out of range: sample 501", 0), 0u)
        << messages[2];
    EXPECT_GT(count(kBlack), 0);  // drawn as far as the samples go
    EXPECT_EQ(count(kBlack, surface.mapping().column(5.02) + 1), 0);
    EXPECT_EQ(count(kRed), 0);  // nothing after the failure
}

TEST_F(PlotFixture, SampleWithoutValueStopsTheWaveform) {
    std::vector<float> values = sine(6000);
    values[2999] = std::numeric_limits<float>::quiet_NaN();
    load(values, 0.01f, 6000, 60.0f);
    plot(1, 6000);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].rfind("PlotWaveFormDataArray Overflow: sample 3000", 0), 0u);
    EXPECT_GT(count(kBlack, 0, surface.mapping().column(29.0)), 0);
    EXPECT_EQ(count(kBlack, surface.mapping().column(30.02) + 1), 0);
}

TEST_F(PlotFixture, UnknownTraceNumberIsLogged) {
    load(sine(100), 0.01f, 100, 1.0f);
    // The drawing of a trace that is not loaded cannot be made: its caller logs the failure.
    EXPECT_THROW(session.drawingOf(1, 0, 1, 100, samples, nullptr), std::out_of_range);
    EXPECT_TRUE(log.messages().empty());
}

/// A released image is drawn again from the recorded plot: the same pixels, no log lines, and
/// the surface's scale as it was, whatever the caller's samples have become since.
TEST_F(PlotFixture, ReleasedImageIsRedrawnFromTheRecordedPlot) {
    std::vector<float> values = sine(6000);
    load(values, 0.01f, 1000 + 6000, 60.0f);  // a header that fails, to show it is not re-logged
    plot(1, 7000);
    const std::size_t logged = log.lines().size();
    const QImage first = surface.image().copy();
    ASSERT_TRUE(surface.recordedPlot());

    samples = SampleArray::fromValues(std::vector<float>(10, 0.0f));
    surface.setScale(surface.scaleLeft(), 5.0, surface.scaleRight(), 9.0);  // as a selection does
    surface.releaseImage();
    surface.repaint();
    const QImage shown = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(surface.hasImage());
    EXPECT_EQ(surface.image(), first);
    EXPECT_EQ(shown, first);
    EXPECT_EQ(log.lines().size(), logged);
    EXPECT_DOUBLE_EQ(surface.scaleTop(), 5.0);
    EXPECT_DOUBLE_EQ(surface.scaleBottom(), 9.0);
}

/// Rows drawn without painting and then redrawn together (waveforms on worker threads) get the
/// pictures and surface states of drawing them one by one, failed and blank ones included;
/// the log lines are those of the drawings, in their order.
TEST(PlotTogether, RowsRedrawnTogetherEqualRowsDrawnOneByOne) {
    struct Row {
        std::vector<float> values;
        int32_t npts;
        int32_t iBegin, iEnd;
        float gain;
        bool detrend;
    };
    std::vector<float> nan = sineSamples(8000);
    nan[5000] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> ramp(30000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.02f * static_cast<float>(i) + 30.0f * std::sin(0.01f * static_cast<float>(i));
    const std::vector<Row> rows{
        {sineSamples(30000), 30000, 1, 30000, 1.0f, false},
        {sineSamples(30000), 30000, 4000, 21000, 2.5f, false},
        {nan, 8000, 1, 8000, 1.0f, false},                     // stops at the NaN
        {sineSamples(3), 3, 1, 3, 1.0f, false},                // blank
        {sineSamples(9000), 9000, 12000, 15000, 1.0f, false},  // window after the trace
        {ramp, 30000, 1, 30000, 1.5f, true},
        {ramp, 30000, 2500, 9000, 0.5f, true},
    };
    BrowseState session;
    session.resetTraces(1);
    session.timeAxisEnd = 320.0f;
    std::vector<std::unique_ptr<TraceSurface>> single, together;
    std::vector<std::string> singleLog, togetherLog;
    for (const bool batch : {false, true}) {
        testing::LogCapture log;
        auto& surfaces = batch ? together : single;
        for (const Row& r : rows) {
            surfaces.push_back(std::make_unique<TraceSurface>());
            TraceSurface& pic = *surfaces.back();
            pic.resize(700, 90);
            session.traces.at(0).sac.delta = 0.01f;
            session.traces.at(0).sac.npts = r.npts;
            session.traces.at(0).view.gain = r.gain;
            const SampleArray samples = SampleArray::fromValues(r.values);
            std::shared_ptr<const DetrendedSamples> trend;
            if (r.detrend) {
                std::optional<DetrendedSamples> line = detrendSamples(samples, r.npts);
                ASSERT_TRUE(line);
                trend = std::make_shared<const DetrendedSamples>(*line);
            }
            pic.clear();  // an image with an older picture in it
            pic.setPixelScale();
            pic.line({0.0, 0.0}, {699.0, 89.0}, Qt::blue);
            if (batch)
                pic.deferPaintingKeepingImage();
            plotTrace(session.drawingOf(0, 0, r.iBegin, r.iEnd, samples, nullptr, trend), pic);
            pic.setPaintingDeferred(false);
        }
        if (batch) {
            std::vector<TraceSurface*> pics;
            for (auto& pic : surfaces) {
                EXPECT_TRUE(pic->imageOutdated());
                pics.push_back(pic.get());
            }
            TraceSurface::redrawRecordedPlots(pics);
        }
        (batch ? togetherLog : singleLog) = log.messages();
    }
    EXPECT_EQ(togetherLog, singleLog);
    EXPECT_EQ(singleLog.size(), 1u);  // the NaN
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_FALSE(together[i]->imageOutdated());
        EXPECT_EQ(together[i]->image(), single[i]->image());
        EXPECT_EQ(together[i]->scaleLeft(), single[i]->scaleLeft());
        EXPECT_EQ(together[i]->scaleTop(), single[i]->scaleTop());
        EXPECT_EQ(together[i]->currentPoint(), single[i]->currentPoint());
        EXPECT_EQ(together[i]->fontSize(), single[i]->fontSize());
        EXPECT_EQ(together[i]->foreColor(), single[i]->foreColor());
    }
}

/// A redraw of the same samples reuses the pyramid built when they were first drawn.
TEST_F(PlotFixture, PyramidIsBuiltOncePerSamples) {
    load(sine(6000), 0.01f, 6000, 60.0f);
    plot(1, 6000);
    const auto pyramid = surface.cachedPyramid();
    ASSERT_TRUE(pyramid);
    samples = SampleArray(samples);  // a copy shares the buffer
    plot(500, 1500);
    EXPECT_EQ(surface.cachedPyramid(), pyramid);
    samples.set(1, 3.0f);  // a change detaches: a new pyramid
    plot(500, 1500);
    EXPECT_NE(surface.cachedPyramid(), pyramid);
}

}  // namespace
}  // namespace kalvo

namespace kalvo {
namespace {

TEST_F(PlotFixture, MarkersAreDrawnOverTheWaveformAtThePixelOfTheirTime) {
    load(sine(6000), 0.01f, 6000, 100.0f);  // 60 s from 30 s on a 100 s axis
    SacHeader& h = session.traces.at(0).sac;
    h.nzyear = 2024;
    h.nzjday = 100;
    h.nzhour = 10;
    h.nzmin = 0;
    h.nzsec = 30;
    h.nzmsec = 0;
    h.b = 0.0f;
    session.referenceTime = DateTime::fromParts({2024, 4, 9, 10, 0, 0});
    TraceMarker p{1, 12.5, "P"};              // 42.5 s on the axis
    TraceMarker s{2, 20.0, "S", true};        // held in memory: dashed
    TraceMarker end{12, 55.0, std::nullopt};  // f at 85 s, in the event colour
    session.traces.at(0).markers = {p, s, end};
    plot(1, 6000, 30);
    ASSERT_TRUE(log.lines().empty()) << log.lines().front();

    const QRgb pick = kPickColour;
    const QRgb event = kEventMarkerColour;
    const int pColumn = surface.mapping().column(42.5);  // 170
    const int sColumn = surface.mapping().column(50.0);
    const int fColumn = surface.mapping().column(85.0);
    EXPECT_EQ(pColumn, 170);
    const QImage& image = surface.image();
    int pPixels = 0, sPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        pPixels += (image.pixel(pColumn, y) & 0xFFFFFF) == pick;
        sPixels += (image.pixel(sColumn, y) & 0xFFFFFF) == pick;
    }
    // The line covers the row but for what the label's column misses; the dashes 4 of 7.
    EXPECT_EQ(pPixels, image.height());
    EXPECT_NEAR(sPixels, image.height() * 4 / 7, 4);
    EXPECT_EQ(count(pick, pColumn - 1, pColumn - 1), 0);
    EXPECT_EQ(count(event, fColumn, fColumn), image.height());
    // The labels beside the lines (their text is smoothed: pixels of the label's hue).
    const auto hued = [&](int from, int to, auto isHue) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = from; x <= to; ++x)
                n += isHue(QColor(image.pixel(x, y))) ? 1 : 0;
        return n;
    };
    const auto bluish = [](QColor c) { return c.blue() > c.red() + 60; };
    const auto orange = [](QColor c) {
        return c.red() > c.green() + 40 && c.green() > c.blue() + 40;
    };
    EXPECT_GT(hued(pColumn + 2, pColumn + 12, bluish), 5);
    EXPECT_EQ(hued(pColumn - 12, pColumn - 1, bluish), 0);
    EXPECT_GT(hued(fColumn + 2, fColumn + 10, orange), 3);

    // A redraw of the recorded plot draws them again.
    redrawTracePlot(surface.recordedPlot(), surface);
    EXPECT_EQ(count(event, fColumn, fColumn), image.height());
}

}  // namespace
}  // namespace kalvo

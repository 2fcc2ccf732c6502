// Drawing a day of samples (100 Hz, 8,640,000 samples) into a 1500 x 100 trace row.
//
// draw_day_trace: plotTrace over the whole trace with the min/max pyramid built
// at load, against one plain min/max pass over the same samples (the least any drawing that
// reads every sample costs).
// draw_day_trace_polyline: the same drawing against drawing every sample with drawPolyline.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <memory>
#include <span>
#include <vector>

#include "browse/browse_state.h"
#include "display/plot_math.h"
#include "display/trace_surface.h"
#include "display/waveform_plot.h"
#include "display/waveform_reduction.h"
#include "qt_bench_main.h"
#include "signal/minmax_pyramid.h"
#include "synth/synth.h"

namespace {

constexpr int kWidth = 1500;
constexpr int kHeight = 100;

/// A session with the day trace loaded as trace 1, built once per process.
class DayTrace {
  public:
    static DayTrace& get() {
        static DayTrace instance;
        return instance;
    }

    kalvo::BrowseState session;
    kalvo::SampleArray samples;
    std::shared_ptr<const kalvo::MinMaxPyramid> pyramid;

  private:
    DayTrace() {
        const kalvo::synth::SynthRecording day = kalvo::synth::generate(kalvo::synth::dayTrace());
        session.resetTraces(1);
        session.traces.at(0).sac = day.header;
        session.traces.at(0).view.gain = 1.0f;
        session.timeAxisEnd = static_cast<float>(day.header.npts) * day.header.delta;
        samples = kalvo::SampleArray::fromValues(day.samples);
        pyramid = std::make_shared<const kalvo::MinMaxPyramid>(samples);
    }
};

void drawDay(benchmark::State& state) {
    DayTrace& day = DayTrace::get();
    kalvo::TraceSurface surface;
    surface.resize(kWidth, kHeight);
    const int32_t npts = day.session.traces.at(0).sac.npts;
    for (auto _ : state) {
        kalvo::plotTrace(day.session.drawingOf(0, 0, 1, npts, day.samples, day.pyramid), surface);
        benchmark::DoNotOptimize(surface.image().constBits());
    }
    // What one redraw hands to the painter.
    kalvo::WaveformGeometry g;
    g.mapping = surface.mapping();
    g.xStart = day.session.traces.at(0).sac.delta;
    g.delta = day.session.traces.at(0).sac.delta;
    g.iStart = 1;
    g.iEnd = npts;
    state.counters["segments"] =
        static_cast<double>(kalvo::reducedWaveform(g, *day.pyramid).segments.size());
}

void BM_draw_day_trace(benchmark::State& state) {
    drawDay(state);
}
BENCHMARK(BM_draw_day_trace)->Unit(benchmark::kMillisecond);

void BM_draw_day_trace_reference(benchmark::State& state) {
    const std::span<const float> values = DayTrace::get().samples.values();
    for (auto _ : state) {
        float lo = values[0];
        float hi = values[0];
        for (const float v : values) {
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
}
BENCHMARK(BM_draw_day_trace_reference)->Unit(benchmark::kMillisecond);

void BM_draw_day_trace_polyline(benchmark::State& state) {
    drawDay(state);
}
BENCHMARK(BM_draw_day_trace_polyline)->Unit(benchmark::kMillisecond);

/// Every sample through the same mapping into one polyline, drawn with the same pen.
void BM_draw_day_trace_polyline_reference(benchmark::State& state) {
    DayTrace& day = DayTrace::get();
    const kalvo::SacHeader& header = day.session.traces.at(0).sac;
    const kalvo::AmplitudeFrame frame =
        kalvo::frameAmplitudes(*day.pyramid->minValue(), *day.pyramid->maxValue());
    const kalvo::ScaleMapping mapping(0.0, frame.yMax + frame.yStep, day.session.timeAxisEnd,
                                      frame.yMin - frame.yStep, kWidth, kHeight);
    const std::span<const float> values = day.samples.values();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPolygon polygon;
    for (auto _ : state) {
        image.fill(Qt::white);
        polygon.resize(static_cast<int>(values.size()) + 1);
        const double delta = header.delta;
        polygon[0] = QPoint(mapping.column(delta), mapping.row(values[0]));
        for (std::size_t i = 0; i < values.size(); ++i) {
            polygon[static_cast<int>(i) + 1] = QPoint(
                mapping.column(delta + static_cast<double>(i + 1) * delta), mapping.row(values[i]));
        }
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 0));
        painter.drawPolyline(polygon);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_draw_day_trace_polyline_reference)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return kalvo::bench::runQtBenchmarks(argc, argv);
}

// A new filter chosen for a loaded day trace (100 Hz, 8,640,000 samples) until its 1500 x 100
// row is painted: the processing of the whole trace to samples and their pyramid, then the
// drawing of the row from them; against one plain min/max pass over the same samples.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>

#include <memory>
#include <span>

#include "browse/browse_state.h"
#include "display/trace_surface.h"
#include "display/waveform_plot.h"
#include "qt_bench_main.h"
#include "signal/trace_processing.h"
#include "synth/synth.h"

namespace {

constexpr int kWidth = 1500;
constexpr int kHeight = 100;

/// A session with the day trace loaded as trace 1, built once per process.
struct DayTrace {
    static DayTrace& get() {
        static DayTrace instance;
        return instance;
    }
    kalvo::BrowseState session;
    kalvo::ProcessingInput input;

  private:
    DayTrace() {
        const kalvo::synth::SynthRecording day = kalvo::synth::generate(kalvo::synth::dayTrace());
        session.resetTraces(1);
        session.traces.at(0).sac = day.header;
        session.traces.at(0).view.gain = 1.0f;
        session.timeAxisEnd = static_cast<float>(day.header.npts) * day.header.delta;
        input = {kalvo::SampleArray::fromValues(day.samples), day.header.delta};
    }
};

void BM_filter_redraw_day_trace(benchmark::State& state) {
    DayTrace& day = DayTrace::get();
    kalvo::TraceSurface surface;
    surface.resize(kWidth, kHeight);
    const int32_t npts = day.session.traces.at(0).sac.npts;
    // Each change is another band, as a user trying corners would choose.
    kalvo::ProcessingOptions options;
    options.filter = kalvo::FilterChoice{kalvo::FilterBand::Bandpass, 1.0, 10.0, 4, true};
    bool other = false;
    for (auto _ : state) {
        options.filter->low = other ? 2.0 : 1.0;
        other = !other;
        const std::optional<kalvo::ProcessedTrace> processed =
            kalvo::processTrace(day.input, options);
        kalvo::plotTrace(
            day.session.drawingOf(0, 0, 1, npts, processed->samples, processed->pyramid), surface);
        benchmark::DoNotOptimize(surface.image().constBits());
    }
}
BENCHMARK(BM_filter_redraw_day_trace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_filter_redraw_day_trace_reference(benchmark::State& state) {
    const std::span<const float> values = DayTrace::get().input.samples.values();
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
BENCHMARK(BM_filter_redraw_day_trace_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return kalvo::bench::runQtBenchmarks(argc, argv);
}

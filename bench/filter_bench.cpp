// Filtering whole traces against a plain loop running the same second-order sections. Each
// figure NAME is BM_NAME (Kalvo) and BM_NAME_reference, run in one process.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "signal/processing.h"
#include "signal/trace_processing.h"
#include "synth/synth.h"

namespace {

using namespace kalvo;

constexpr int kTraces = 30;

/// Band-pass 1-10 Hz, 4 corners, zero-phase: the usual look at a local event.
ProcessingOptions bandpass() {
    ProcessingOptions options;
    options.filter = FilterChoice{FilterBand::Bandpass, 1.0, 10.0, 4, true};
    return options;
}

/// Thirty day-long traces at 100 Hz, generated once per process (the same recording with
/// different noise seeds).
const std::vector<ProcessingInput>& dayTraces() {
    static const std::vector<ProcessingInput> traces = [] {
        std::vector<ProcessingInput> result;
        synth::SynthTrace day = synth::dayTrace();
        for (int k = 0; k < kTraces; ++k) {
            day.seed = static_cast<uint64_t>(k) + 1;
            const synth::SynthRecording recording = synth::generate(day);
            result.push_back({SampleArray::fromValues(recording.samples), day.delta});
        }
        return result;
    }();
    return traces;
}

/// The filter as processing chooses it: 30 traces to processed samples and their pyramids.
void BM_filter_30_day_traces(benchmark::State& state) {
    const auto& traces = dayTraces();
    const ProcessingOptions options = bandpass();
    for (auto _ : state) {
        std::vector<ProcessedTrace> results(traces.size());
        processTraces(traces, options, processingThreads(traces.size()), nullptr,
                      [&](std::size_t i, ProcessedTrace&& r) { results[i] = std::move(r); });
        benchmark::DoNotOptimize(results.data());
    }
}
BENCHMARK(BM_filter_30_day_traces)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The same sections, applied to each trace forward then backward by the textbook loop (each
/// sample through every section, direct form II transposed) in double precision on one thread.
void BM_filter_30_day_traces_reference(benchmark::State& state) {
    const auto& traces = dayTraces();
    const std::vector<SecondOrderSection> sections =
        designFilter(*bandpass().filter, traces.front().delta);
    for (auto _ : state) {
        std::vector<std::vector<float>> results;
        for (const ProcessingInput& trace : traces) {
            const auto in = trace.samples.values();
            std::vector<double> x(in.begin(), in.end());
            for (int pass = 0; pass < 2; ++pass) {
                std::vector<double> z(2 * sections.size(), 0.0);
                for (double& v : x) {
                    double value = v;
                    for (std::size_t s = 0; s < sections.size(); ++s) {
                        const SecondOrderSection& c = sections[s];
                        const double y = c[0] * value + z[2 * s];
                        z[2 * s] = c[1] * value - c[4] * y + z[2 * s + 1];
                        z[2 * s + 1] = c[2] * value - c[5] * y;
                        value = y;
                    }
                    v = value;
                }
                std::reverse(x.begin(), x.end());
            }
            results.emplace_back(x.begin(), x.end());
        }
        benchmark::DoNotOptimize(results.data());
    }
}
BENCHMARK(BM_filter_30_day_traces_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// "One Column Text" and "Merge" on day-long traces against the plain work that moves the same
// data. Each figure NAME is BM_NAME (Kalvo) and BM_NAME_reference, run in one process.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/error_report.h"
#include "bench_support.h"
#include "sac/sac_header.h"
#include "sac/sample_array.h"
#include "synth/synth.h"
#include "tools/convert.h"
#include "tools/merge.h"

namespace {

using namespace kalvo::bench;

namespace fs = std::filesystem;

/// The traces every benchmark works on, made once per process, and a private output folder.
class Fixture {
  public:
    static Fixture& get() {
        static Fixture instance;
        return instance;
    }

    const std::string& folder() const { return m_folder; }
    const kalvo::SacHeader& dayHeader() const { return m_day.header; }
    const kalvo::SampleArray& daySamples() const { return m_samples; }
    /// The day trace and a second one that begins 10 s before the first one ends.
    const kalvo::SacHeader& laterHeader() const { return m_later; }

  private:
    Fixture() {
        m_day = kalvo::synth::generate(kalvo::synth::dayTrace());
        m_samples = kalvo::SampleArray::fromValues(m_day.samples);
        // 2024/100 00:00:00 + 86,400 s - 10 s = 2024/100 23:59:50.
        m_later = m_day.header;
        m_later.nzhour = 23;
        m_later.nzmin = 59;
        m_later.nzsec = 50;
    }

    const BenchFolder m_bench;
    const std::string m_folder = m_bench.path().string() + "/";
    kalvo::synth::SynthRecording m_day;
    kalvo::SampleArray m_samples;
    kalvo::SacHeader m_later;
};

kalvo::ConvertRequest textRequest() {
    const Fixture& f = Fixture::get();
    kalvo::ConvertRequest request;
    request.option = kalvo::ConvertOption::OneColumnText;
    request.currentFolder = f.folder();
    request.refTime = kalvo::DateTime::fromParts({2024, 4, 9, 0, 0, 0});
    request.traces.push_back({f.folder() + "day.sac", f.dayHeader(), f.daySamples(), true});
    return request;
}

void BM_text_day_trace(benchmark::State& state) {
    const kalvo::ConvertRequest request = textRequest();
    const std::string output = request.currentFolder + "202404090000txt/DAY.SAC.txt";
    for (auto _ : state) {
        // A new text file each time, like the reference.
        std::error_code ec;
        fs::remove(output, ec);
        const kalvo::ConvertResult result = kalvo::convertTraces(request, benchErrors());
        if (result.written.size() != 1)
            state.SkipWithError("the text file was not written");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 8'640'000);
}
BENCHMARK(BM_text_day_trace)->Unit(benchmark::kMillisecond)->UseRealTime();

// A second run over the same folder: the text file is replaced through a temporary file that
// is flushed to the disk before it is renamed over the first one.
void BM_text_day_trace_again(benchmark::State& state) {
    const kalvo::ConvertRequest request = textRequest();
    kalvo::convertTraces(request, benchErrors());
    for (auto _ : state) {
        if (kalvo::convertTraces(request, benchErrors()).written.size() != 1)
            state.SkipWithError("the text file was not written");
    }
}
BENCHMARK(BM_text_day_trace_again)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_text_day_trace_reference(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    const std::span<const float> samples = f.daySamples().values();
    const std::string output = f.folder() + "reference.txt";
    // Room for the longest shortest round-trip form of every sample and a line end.
    const Buffer buffer = warmBuffer(samples.size() * 18);
    for (auto _ : state) {
        char* const start = reinterpret_cast<char*>(buffer.get());
        char* p = start;
        for (const float value : samples) {
            p = std::to_chars(p, p + 16, value).ptr;
            *p++ = '\r';
            *p++ = '\n';
        }
        writeNewFile(output, buffer.get(), static_cast<size_t>(p - start));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 8'640'000);
}
BENCHMARK(BM_text_day_trace_reference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_text_day_trace_reference)
    ->Name("BM_text_day_trace_again_reference")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

kalvo::MergeRequest mergeRequest() {
    const Fixture& f = Fixture::get();
    kalvo::MergeRequest request;
    request.currentFolder = f.folder();
    request.traces.push_back({f.folder() + "day.1", f.dayHeader(), f.daySamples()});
    request.traces.push_back({f.folder() + "day.2", f.laterHeader(), f.daySamples()});
    return request;
}

void BM_merge_two_day_traces(benchmark::State& state) {
    const kalvo::MergeRequest request = mergeRequest();
    const std::string output = request.currentFolder + "Merge/DAY.1";
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(output, ec);
        const kalvo::MergeResult result = kalvo::mergeTraces(request, benchErrors());
        // The second day starts 10 s (1000 samples) before the first one ends.
        if (result.written.size() != 1 || result.written[0].npts != 2 * 8'640'000 - 1000)
            state.SkipWithError("the merged file was not written");
    }
}
BENCHMARK(BM_merge_two_day_traces)->Unit(benchmark::kMillisecond)->UseRealTime();

// A second merge run: the merged file is replaced through a flushed temporary file.
void BM_merge_two_day_traces_again(benchmark::State& state) {
    const kalvo::MergeRequest request = mergeRequest();
    kalvo::mergeTraces(request, benchErrors());
    for (auto _ : state) {
        if (kalvo::mergeTraces(request, benchErrors()).written.size() != 1)
            state.SkipWithError("the merged file was not written");
    }
}
BENCHMARK(BM_merge_two_day_traces_again)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_merge_two_day_traces_reference(benchmark::State& state) {
    const Fixture& f = Fixture::get();
    const std::span<const float> samples = f.daySamples().values();
    const std::string output = f.folder() + "reference.merged";
    const size_t bytes = 2 * samples.size() * sizeof(float);
    const Buffer buffer = warmBuffer(bytes);
    for (auto _ : state) {
        std::memcpy(buffer.get(), samples.data(), samples.size() * sizeof(float));
        std::memcpy(buffer.get() + samples.size() * sizeof(float), samples.data(),
                    samples.size() * sizeof(float));
        writeNewFile(output, buffer.get(), bytes);
    }
}
BENCHMARK(BM_merge_two_day_traces_reference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_merge_two_day_traces_reference)
    ->Name("BM_merge_two_day_traces_again_reference")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// The cut and the header save against the plain system calls that move the same bytes. Each
// figure NAME is BM_NAME (Kalvo) and BM_NAME_reference, run in one process.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/error_report.h"
#include "bench_support.h"
#include "sac/file_layer.h"
#include "sac/sac_header.h"
#include "sac/sac_writer.h"
#include "synth/synth.h"
#include "tools/cut.h"
#include "tools/header_grid_model.h"
#include "tools/header_save.h"
#include "trace/selection_texts.h"

namespace {

using namespace kalvo::bench;

namespace fs = std::filesystem;

/// The files every benchmark works on, written once per process into a private folder.
class Fixture {
  public:
    // Built on the first call. The benchmarks call this before their timing loops, so generating
    // the files is not measured.
    static Fixture& get() {
        static Fixture instance;
        return instance;
    }

    const fs::path& folder() const { return m_folder; }
    const std::string& dayFile() const { return m_dayFile; }
    const kalvo::SacHeader& dayHeader() const { return m_dayHeader; }
    const std::vector<std::string>& smallFiles() const { return m_smallFiles; }
    const kalvo::SacHeader& smallHeader() const { return m_smallHeader; }
    std::string file(const std::string& name) const { return (m_folder / name).string(); }

  private:
    Fixture() {
        fs::create_directory(m_folder / "day");
        m_dayFile = file("day/KLVD.HHZ");
        // The samples live only until the constructor returns. The fixture keeps the header and
        // the path, so a cut has to take its samples from the file.
        const kalvo::synth::SynthRecording day = kalvo::synth::generate(kalvo::synth::dayTrace());
        kalvo::writeSacFile(m_dayFile, day.header, day.samples, kalvo::ByteOrder::Little);
        m_dayHeader = day.header;

        kalvo::synth::SynthTrace small;
        // A file is 632 + 100 * 4 = 1,032 bytes, so the header makes up most of it.
        small.npts = 100;
        small.pArrival = 0.3;
        small.sArrival = 0.6;
        fs::create_directory(m_folder / "small");
        for (int i = 0; i < 2000; ++i) {
            // Each file gets its own seed, 1 to 2000.
            small.seed = static_cast<uint64_t>(i) + 1;
            char name[32];
            std::snprintf(name, sizeof name, "small/S%04d.SAC", i);
            m_smallFiles.push_back(file(name));
            const kalvo::synth::SynthRecording r = kalvo::synth::generate(small);
            // One header for all, so that one request fits every file.
            if (i == 0)
                m_smallHeader = r.header;
            kalvo::writeSacFile(m_smallFiles.back(), m_smallHeader, r.samples,
                                kalvo::ByteOrder::Little);
        }
    }

    // Must stay declared before m_folder, which is initialized from its path. Members are
    // destroyed in reverse, so the folder on disk is removed after the members below are gone.
    const BenchFolder m_bench;
    const fs::path m_folder = m_bench.path();
    std::string m_dayFile;
    kalvo::SacHeader m_dayHeader;
    std::vector<std::string> m_smallFiles;
    kalvo::SacHeader m_smallHeader;
};

// 12 hours from 06:00 on: samples 2,160,000 .. 6,480,000.
constexpr const char* kCutStart = "21600";
constexpr const char* kCutEnd = "64800";
// 21,600 s * 100 Hz. This and the count below are worked out by hand from the two texts above and
// must be changed with them.
constexpr int64_t kCutFirst = 2'160'000;
// Both ends are included: 6,480,000 - 2,160,000 + 1.
constexpr int64_t kCutSamples = 4'320'001;

// Builds the request for the same 12 hours on any file holding the day trace. `path` must be the
// day file or a copy of it, because the header passed along is the fixture's and is not read from
// `path`.
kalvo::CutRequest dayCutRequest(const std::string& path, bool overwrite) {
    const Fixture& fixture = Fixture::get();
    kalvo::CutRequest request;
    // The range goes through the selection's text form; the third text is the length, 64800 -
    // 21600 = 43200 s.
    request.range = kalvo::selectionOf({kCutStart, kCutEnd, "43200"}).selectedRange();
    // Midnight at the start of the day trace, so the seconds of the range count from its first
    // sample.
    request.referenceTime = kalvo::DateTime::fromParts({2024, 4, 9, 0, 0, 0});
    request.currentFolder = (fixture.folder() / "day").string() + "/";
    request.traces.push_back(kalvo::CutTrace{path, fixture.dayHeader(), true});
    request.overwrite = overwrite;
    return request;
}

void BM_cut_day_trace(benchmark::State& state) {
    const Fixture& fixture = Fixture::get();
    const kalvo::CutRequest request = dayCutRequest(fixture.dayFile(), false);
    // Read once before the loop, so that the first iteration does not wait for the disk while
    // later ones find the pages in memory.
    warmPageCache(fixture.dayFile());
    for (auto _ : state) {
        const kalvo::CutResult result = kalvo::cutRange(request, benchErrors());
        if (result.written.size() != 1)
            state.SkipWithError("the cut wrote no file");
        // Removing the cut folder is not part of the figure, but it has to happen: each iteration
        // then creates its output anew, as the reference does.
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(result.cutFolder, ec);
        state.ResumeTiming();
    }
    // Counts the selected samples alone, 4,320,001 * 4 = 17,280,004 bytes per iteration. The
    // reference uses the same number, so the two rates can be compared.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCutSamples * 4);
}
// Wall-clock time is used because time spent waiting for file calls does not show up as CPU time.
BENCHMARK(BM_cut_day_trace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_cut_day_trace_reference(benchmark::State& state) {
    const Fixture& fixture = Fixture::get();
    const std::string target = fixture.file("day/cut.copy");
    warmPageCache(fixture.dayFile());
    const size_t bytes = static_cast<size_t>(kCutSamples) * 4;
    const Buffer buffer = warmBuffer(bytes);
    for (auto _ : state) {
        const int in = openOrThrow(fixture.dayFile(), O_RDONLY);
        // The samples follow the 632-byte header as 4-byte floats, so the first one wanted is at
        // 632 + 2,160,000 * 4 = 8,640,632.
        preadExactly(in, buffer.get(), bytes, 632 + kCutFirst * 4);
        ::close(in);
        const int out = openOrThrow(target, O_WRONLY | O_CREAT | O_TRUNC);
        writeExactly(out, buffer.get(), bytes);
        ::close(out);
        // The copy is deleted untimed, so every iteration writes to a new file.
        state.PauseTiming();
        ::unlink(target.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCutSamples * 4);
}
BENCHMARK(BM_cut_day_trace_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_cut_overwrite_day_trace(benchmark::State& state) {
    const Fixture& fixture = Fixture::get();
    // The cut leaves the file holding the cut alone: each run starts from a fresh copy.
    const std::string own = fixture.file("day/own.sac");
    const kalvo::CutRequest request = dayCutRequest(own, true);
    for (auto _ : state) {
        // The cut destroys its own input, so the copy is renewed and its pages read in again
        // before the clock runs.
        state.PauseTiming();
        fs::copy_file(fixture.dayFile(), own, fs::copy_options::overwrite_existing);
        warmPageCache(own);
        state.ResumeTiming();
        const kalvo::CutResult result = kalvo::cutRange(request, benchErrors());
        if (result.written.size() != 1)
            state.SkipWithError("the cut did not rewrite the file");
    }
    // The size is taken after the loop, so it is that of the file the last cut left behind, and it
    // must be read before the file is removed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(own)));
    fs::remove(own);
}
BENCHMARK(BM_cut_overwrite_day_trace)->Unit(benchmark::kMillisecond)->UseRealTime();

// Copies the whole day file, header included, through one buffer: 632 + 8,640,000 * 4 = 34,560,632
// bytes read and written per iteration.
void BM_cut_overwrite_day_trace_reference(benchmark::State& state) {
    const Fixture& fixture = Fixture::get();
    const std::string target = fixture.file("day/whole.copy");
    const size_t size = fs::file_size(fixture.dayFile());
    warmPageCache(fixture.dayFile());
    const Buffer buffer = warmBuffer(size);
    for (auto _ : state) {
        const int in = openOrThrow(fixture.dayFile(), O_RDONLY);
        preadExactly(in, buffer.get(), size, 0);
        ::close(in);
        const int out = openOrThrow(target, O_WRONLY | O_CREAT | O_TRUNC);
        writeExactly(out, buffer.get(), size);
        ::close(out);
        state.PauseTiming();
        ::unlink(target.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_cut_overwrite_day_trace_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_save_header_2000_files(benchmark::State& state) {
    const Fixture& fixture = Fixture::get();
    kalvo::HeaderSaveRequest request;
    // All the small files carry this one header, so the grid texts are made once and fit every
    // path.
    const kalvo::HeaderGridContents shown = kalvo::headerGridContents(fixture.smallHeader());
    for (std::size_t i = 0; i < kalvo::kSacFieldCount; ++i)
        request.cells[i] = shown.cells[i].text;
    // Copied before the edit below, so that the station is the one cell where `cells` and `shown`
    // differ.
    request.shown = request.cells;
    request.cells[static_cast<std::size_t>(kalvo::kStationCell)] = "EDITED";
    for (auto _ : state) {
        for (const std::string& path : fixture.smallFiles()) {
            // Only the path changes from file to file; building the request stays outside the
            // timing.
            request.path = path;
            if (!kalvo::saveHeader(request, benchErrors()).ok())
                state.SkipWithError("a header was not saved");
        }
    }
}
BENCHMARK(BM_save_header_2000_files)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_save_header_2000_files_reference(benchmark::State& state) {
    const Fixture& fixture = Fixture::get();
    std::byte header[kalvo::kSacHeaderBytes];
    // Encoded once before the loop, so the loop measures just open, write and close.
    kalvo::encodeSacHeader(fixture.smallHeader(), header);
    for (auto _ : state) {
        for (const std::string& path : fixture.smallFiles()) {
            // Opened without O_TRUNC: the write replaces the header at the start and the samples
            // behind it stay.
            const int fd = openOrThrow(path, O_WRONLY);
            writeExactly(fd, header, sizeof header);
            ::close(fd);
        }
    }
}
BENCHMARK(BM_save_header_2000_files_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Supplies main, which runs the functions registered above or those picked with
// --benchmark_filter. The fixture is built when the first of them asks for it and goes, with its
// folder, at normal exit.
BENCHMARK_MAIN();

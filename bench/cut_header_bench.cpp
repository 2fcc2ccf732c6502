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

#include "sac/error_report.h"
#include "sac/file_layer.h"
#include "sac/sac_header.h"
#include "sac/sac_writer.h"
#include "synth/synth.h"
#include "tools/cut.h"
#include "tools/header_grid_model.h"
#include "tools/header_save.h"

namespace {

/// What the window does with the tools' failures: the error log.
kalvo::ErrorReport& benchErrors() {
    static kalvo::ErrorLogReport report;
    return report;
}

namespace fs = std::filesystem;

/// The files every benchmark works on, written once per process into a private folder.
class Fixture {
  public:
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

    ~Fixture() {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

  private:
    Fixture() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kalvo-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_folder = pattern;
        setenv("KALVO_LOG_DIR", m_folder.c_str(), 0);

        fs::create_directory(m_folder / "day");
        m_dayFile = file("day/KLVD.HHZ");
        const kalvo::synth::SynthRecording day = kalvo::synth::generate(kalvo::synth::dayTrace());
        kalvo::writeSacFile(m_dayFile, day.header, day.samples, kalvo::ByteOrder::Little);
        m_dayHeader = day.header;

        kalvo::synth::SynthTrace small;
        small.npts = 100;
        small.pArrival = 0.3;
        small.sArrival = 0.6;
        fs::create_directory(m_folder / "small");
        for (int i = 0; i < 2000; ++i) {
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

    fs::path m_folder;
    std::string m_dayFile;
    kalvo::SacHeader m_dayHeader;
    std::vector<std::string> m_smallFiles;
    kalvo::SacHeader m_smallHeader;
};

int openOrThrow(const std::string& path, int flags, mode_t mode = 0644) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path);
    return fd;
}

void preadExactly(int fd, std::byte* out, size_t size, off_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, offset + static_cast<off_t>(done));
        if (n <= 0)
            throw std::runtime_error("short read");
        done += static_cast<size_t>(n);
    }
}

void writeExactly(int fd, const std::byte* in, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, in + done, size - done);
        if (n <= 0)
            throw std::runtime_error("short write");
        done += static_cast<size_t>(n);
    }
}

/// A buffer touched once, so that the references pay no page faults.
std::vector<std::byte> warmBuffer(size_t size) {
    return std::vector<std::byte>(size, std::byte{0});
}

void warmPageCache(const std::string& path) {
    const size_t size = fs::file_size(path);
    std::vector<std::byte> buffer = warmBuffer(size);
    const int fd = openOrThrow(path, O_RDONLY);
    preadExactly(fd, buffer.data(), size, 0);
    ::close(fd);
}

// 12 hours from 06:00 on: samples 2,160,000 .. 6,480,000.
constexpr const char* kCutStart = "21600";
constexpr const char* kCutEnd = "64800";
constexpr int64_t kCutFirst = 2'160'000;
constexpr int64_t kCutSamples = 4'320'001;

kalvo::CutRequest dayCutRequest(const std::string& path, bool overwrite) {
    const Fixture& fixture = Fixture::get();
    kalvo::CutRequest request;
    request.TxtCut = {kCutStart, kCutEnd, "43200"};
    request.refTimeText = "2024.04.09 00:00:00";
    request.currentFolder = (fixture.folder() / "day").string() + "/";
    request.traces.push_back(kalvo::CutTrace{path, fixture.dayHeader(), 0, true});
    request.overwrite = overwrite;
    return request;
}

void BM_cut_day_trace(benchmark::State& state) {
    const Fixture& fixture = Fixture::get();
    const kalvo::CutRequest request = dayCutRequest(fixture.dayFile(), false);
    warmPageCache(fixture.dayFile());
    for (auto _ : state) {
        const kalvo::CutResult result = kalvo::saveCorpedData(request, benchErrors());
        if (result.written.size() != 1)
            state.SkipWithError("the cut wrote no file");
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(result.cutFolder, ec);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCutSamples * 4);
}
BENCHMARK(BM_cut_day_trace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_cut_day_trace_reference(benchmark::State& state) {
    const Fixture& fixture = Fixture::get();
    const std::string target = fixture.file("day/cut.copy");
    warmPageCache(fixture.dayFile());
    std::vector<std::byte> buffer = warmBuffer(static_cast<size_t>(kCutSamples) * 4);
    for (auto _ : state) {
        const int in = openOrThrow(fixture.dayFile(), O_RDONLY);
        preadExactly(in, buffer.data(), buffer.size(), 632 + kCutFirst * 4);
        ::close(in);
        const int out = openOrThrow(target, O_WRONLY | O_CREAT | O_TRUNC);
        writeExactly(out, buffer.data(), buffer.size());
        ::close(out);
        state.PauseTiming();
        ::unlink(target.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCutSamples * 4);
}
BENCHMARK(BM_cut_day_trace_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_cut_overwrite_day_trace(benchmark::State& state) {
    const Fixture& fixture = Fixture::get();
    // The cut keeps the file's length, so every run rewrites the same number of bytes.
    const std::string own = fixture.file("day/own.sac");
    fs::copy_file(fixture.dayFile(), own, fs::copy_options::overwrite_existing);
    const kalvo::CutRequest request = dayCutRequest(own, true);
    warmPageCache(own);
    for (auto _ : state) {
        const kalvo::CutResult result = kalvo::saveCorpedData(request, benchErrors());
        if (result.written.size() != 1)
            state.SkipWithError("the cut did not rewrite the file");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(own)));
    fs::remove(own);
}
BENCHMARK(BM_cut_overwrite_day_trace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_cut_overwrite_day_trace_reference(benchmark::State& state) {
    const Fixture& fixture = Fixture::get();
    const std::string target = fixture.file("day/whole.copy");
    const size_t size = fs::file_size(fixture.dayFile());
    warmPageCache(fixture.dayFile());
    std::vector<std::byte> buffer = warmBuffer(size);
    for (auto _ : state) {
        const int in = openOrThrow(fixture.dayFile(), O_RDONLY);
        preadExactly(in, buffer.data(), size, 0);
        ::close(in);
        const int out = openOrThrow(target, O_WRONLY | O_CREAT | O_TRUNC);
        writeExactly(out, buffer.data(), size);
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
    const kalvo::HeaderGridContents shown = kalvo::headerGridContents(fixture.smallHeader());
    for (std::size_t i = 0; i < kalvo::kSacFieldCount; ++i)
        request.cells[i] = shown.cells[i].text;
    request.shown = request.cells;
    request.cells[static_cast<std::size_t>(kalvo::kStationCell)] = "EDITED";
    for (auto _ : state) {
        for (const std::string& path : fixture.smallFiles()) {
            request.path = path;
            if (!kalvo::SaveSACHeader(request, benchErrors()).ok())
                state.SkipWithError("a header was not saved");
        }
    }
}
BENCHMARK(BM_save_header_2000_files)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_save_header_2000_files_reference(benchmark::State& state) {
    const Fixture& fixture = Fixture::get();
    std::byte header[kalvo::kSacHeaderBytes];
    kalvo::encodeSacHeader(fixture.smallHeader(), header);
    for (auto _ : state) {
        for (const std::string& path : fixture.smallFiles()) {
            const int fd = openOrThrow(path, O_WRONLY);
            writeExactly(fd, header, sizeof header);
            ::close(fd);
        }
    }
}
BENCHMARK(BM_save_header_2000_files_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// A folder change through the main window (offscreen): the scan, the byte-order and name
// checks, the time axis, the reading of every file and the drawing of every row, to the end of
// the load. The reference moves the same bytes with one read() of every file.
//
// load_30_day_traces: 30 day-long traces at 100 Hz (8,640,000 samples, 34.6 MB each).
// load_2000_short_traces: 2,000 one-minute traces at 100 Hz.
//
// Counters: peak_rss (bytes, the process's peak resident size during the benchmark, measured
// with getrusage after resetting the peak), sample_bytes (4 x the samples loaded) and
// memory_limit (what the peak may reach).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sac/error_log.h"
#include "synth/synth.h"
#include "ui/main_window.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMegabyte = 1024.0 * 1024.0;

/// A folder of generated recordings, written once per process and removed at exit.
class BenchFolder {
  public:
    BenchFolder(const std::string& tag, int count, const kalvo::synth::SynthTrace& model) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/kalvo-load-" + tag + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_folder = pattern;
        for (int i = 0; i < count; ++i) {
            kalvo::synth::SynthTrace trace = model;
            char station[16];
            std::snprintf(station, sizeof station, "S%03d", i % 1000);
            trace.station = station;
            trace.component = i % 3 == 0 ? "HHZ" : i % 3 == 1 ? "HHN" : "HHE";
            trace.seed = model.seed + static_cast<uint64_t>(i);
            trace.second = i % 60;
            char name[32];
            std::snprintf(name, sizeof name, "%s.%04d.SAC", tag.c_str(), i);
            const std::string path = (m_folder / name).string();
            kalvo::synth::writeTrace(path, trace);
            // Written back before anything is timed: a read racing the writeback is slower.
            const int fd = ::open(path.c_str(), O_RDONLY);
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
            m_files.push_back(path);
            m_sampleBytes += 4.0 * kalvo::synth::sampleCount(trace);
            m_largest = std::max<size_t>(m_largest, fs::file_size(path));
        }
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

    std::string folder() const { return m_folder.string(); }
    const std::vector<std::string>& files() const { return m_files; }
    double sampleBytes() const { return m_sampleBytes; }
    size_t largestFile() const { return m_largest; }

  private:
    fs::path m_folder;
    std::vector<std::string> m_files;
    double m_sampleBytes = 0;
    size_t m_largest = 0;
};

BenchFolder& dayFolder() {
    static BenchFolder folder("day", 30, kalvo::synth::dayTrace());
    return folder;
}

BenchFolder& shortFolder() {
    static BenchFolder folder("short", 2000, [] {
        kalvo::synth::SynthTrace t;
        t.delta = 0.01;
        t.npts = 6000;
        t.pArrival = 20.0;
        t.sArrival = 27.0;
        return t;
    }());
    return folder;
}

/// The peak resident size is reset here and read back by peakRss().
void resetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakRss() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

/// One read() of every file's bytes into one buffer.
void readEveryFile(const BenchFolder& folder, std::vector<char>& buffer) {
    for (const std::string& path : folder.files()) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0)
            throw std::runtime_error("open " + path);
        struct stat info {};
        ::fstat(fd, &info);
        const ssize_t got = ::read(fd, buffer.data(), static_cast<size_t>(info.st_size));
        ::close(fd);
        if (got != info.st_size)
            throw std::runtime_error("short read " + path);
        benchmark::DoNotOptimize(buffer.data());
    }
}

void loadThroughTheWindow(benchmark::State& state, BenchFolder& folder, double allowance) {
    std::vector<char> warm(folder.largestFile());
    readEveryFile(folder, warm);  // page cache warm
    warm = {};
    const QString path = QString::fromStdString(folder.folder());
    auto window = std::make_unique<kalvo::MainWindow>();
    window->resize(1920, 1080);
    window->show();
    QCoreApplication::processEvents();
    resetPeakRss();
    for (auto _ : state) {
        window->openFolder(path);
        if (window->session().TraceCount != static_cast<int>(folder.files().size())) {
            state.SkipWithError("not every file was listed");
            break;
        }
    }
    state.counters["peak_rss"] = peakRss();
    state.counters["sample_bytes"] = folder.sampleBytes();
    state.counters["memory_limit"] = allowance;
    state.counters["traces"] = window->session().TraceCount;
    window.reset();
}

void readReference(benchmark::State& state, BenchFolder& folder) {
    std::vector<char> buffer(folder.largestFile());
    readEveryFile(folder, buffer);
    resetPeakRss();
    for (auto _ : state)
        readEveryFile(folder, buffer);
    state.counters["peak_rss"] = peakRss();
    state.counters["sample_bytes"] = folder.sampleBytes();
}

void BM_load_30_day_traces(benchmark::State& state) {
    BenchFolder& folder = dayFolder();
    loadThroughTheWindow(state, folder, 1.3 * folder.sampleBytes() + 250.0 * kMegabyte);
}
BENCHMARK(BM_load_30_day_traces)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_load_30_day_traces_reference(benchmark::State& state) {
    readReference(state, dayFolder());
}
BENCHMARK(BM_load_30_day_traces_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_load_2000_short_traces(benchmark::State& state) {
    BenchFolder& folder = shortFolder();
    loadThroughTheWindow(state, folder, folder.sampleBytes() + 600.0 * kMegabyte);
}
BENCHMARK(BM_load_2000_short_traces)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_load_2000_short_traces_reference(benchmark::State& state) {
    readReference(state, shortFolder());
}
BENCHMARK(BM_load_2000_short_traces_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The window needs an application but no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    char name[] = "load_bench";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    // Failures of the code under test go to a private log, not beside the program.
    const fs::path log =
        fs::temp_directory_path() / ("kalvo-load-bench-log-" + std::to_string(::getpid()));
    fs::create_directories(log);
    setenv(kalvo::kLogDirVariable, log.c_str(), 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const fs::path logFile = fs::path(kalvo::errorLogPath());
    if (fs::exists(logFile)) {
        std::fprintf(stderr, "load_bench: the error log holds lines: %s\n", logFile.c_str());
    } else {
        std::error_code ec;
        fs::remove_all(log, ec);
    }
    return 0;
}

// A folder change through the main window (offscreen): the scan, the byte-order and name
// checks, the time axis, the reading of every file and the drawing of every row, to the end of
// the load.
//
// References, measured in the same run:
// - NAME_reference reads every file with one read() into a buffer allocated for it (new
//   memory, so its page faults are part of the cost, as they are of a load), one thread; the
//   buffers are held until the last file is read, as a load holds its samples.
// - NAME_warm_reference reads every file with one read() into one buffer reused for all of them
//   (no page faults: the cost of the copy alone).
//
// load_30_day_traces: 30 day-long traces at 100 Hz (8,640,000 samples, 34.6 MB each).
// first_rows_30_day_traces: from the folder change until the rows on screen are painted,
//   against the whole load of the same folder.
// load_30_day_traces_big_endian: the same traces stored big-endian, so that the scan converts
//   every file in place; the reference copies the 30 files to new files in the same folder,
//   each flushed to disk, one thread. The files are written again before every load, untimed.
// load_2000_short_traces, load_20000_short_traces: one-minute traces at 100 Hz.
// scroll_20000_short_traces: the loaded traces scrolled page by page from the top to the end,
//   each page painted; the reference paints the rows of the first page from their recorded
//   plots, once per page.
//
// Counters: peak_rss (bytes, the process's peak resident size during the benchmark, VmHWM
// after resetting it), sample_bytes (4 x the samples loaded) and memory_limit (what the peak
// may reach).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <libmseed.h>

#include <algorithm>

#include "bench_support.h"
#include "controls/scroll_viewport.h"
#include "display/trace_surface.h"
#include "log/error_log.h"
#include "synth/synth.h"
#include "ui/main_window.h"
#include "ui/trace_rows.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kMegabyte = 1024.0 * 1024.0;

std::string tempRoot() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

/// A folder of generated recordings, written once per process and removed at exit.
class BenchFolder {
  public:
    BenchFolder(const std::string& tag, int count, const kalvo::synth::SynthTrace& model,
                kalvo::synth::ByteOrder order = kalvo::synth::ByteOrder::Little) {
        std::string pattern = tempRoot() + "/kalvo-load-" + tag + "-XXXXXX";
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
            trace.order = order;
            char name[32];
            std::snprintf(name, sizeof name, "%s.%05d.SAC", tag.c_str(), i);
            const std::string path = (m_folder / name).string();
            kalvo::synth::writeTrace(path, trace);
            m_files.push_back(path);
            m_sampleBytes += 4.0 * kalvo::synth::sampleCount(trace);
            m_largest = std::max<size_t>(m_largest, fs::file_size(path));
        }
        // Written back before anything is timed: a read racing the writeback is slower.
        ::sync();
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

kalvo::synth::SynthTrace shortTrace() {
    kalvo::synth::SynthTrace t;
    t.delta = 0.01;
    t.npts = 6000;
    t.pArrival = 20.0;
    t.sArrival = 27.0;
    return t;
}

BenchFolder& dayFolder() {
    static BenchFolder folder("day", 30, kalvo::synth::dayTrace());
    return folder;
}

/// The big-endian originals; every load works on a fresh copy of them.
BenchFolder& bigEndianMasters() {
    static BenchFolder folder("daybe", 30, kalvo::synth::dayTrace(), kalvo::synth::ByteOrder::Big);
    return folder;
}

BenchFolder& shortFolder() {
    static BenchFolder folder("short", 2000, shortTrace());
    return folder;
}

BenchFolder& manyShortFolder() {
    static BenchFolder folder("many", 20000, shortTrace());
    return folder;
}

/// The peak resident size is reset here and read back by peakRss().
void resetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakRss() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) * 1024.0;
    }
    return 0.0;
}

/// One read() of every file's bytes into one reused buffer.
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

/// One read() of every file into a buffer of its size, allocated for it and held to the end.
void readEveryFileFresh(const BenchFolder& folder) {
    std::vector<std::unique_ptr<char[]>> buffers;
    buffers.reserve(folder.files().size());
    for (const std::string& path : folder.files()) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0)
            throw std::runtime_error("open " + path);
        struct stat info {};
        ::fstat(fd, &info);
        const size_t size = static_cast<size_t>(info.st_size);
        buffers.emplace_back(new char[size]);
        const ssize_t got = ::read(fd, buffers.back().get(), size);
        ::close(fd);
        if (got != info.st_size)
            throw std::runtime_error("short read " + path);
        benchmark::DoNotOptimize(buffers.back().get());
    }
}

void warmPageCache(const BenchFolder& folder) {
    std::vector<char> warm(folder.largestFile());
    readEveryFile(folder, warm);
}

/// A window of 1920 x 1080, shown offscreen.
std::unique_ptr<kalvo::MainWindow> makeWindow() {
    auto window = std::make_unique<kalvo::MainWindow>();
    window->resize(1920, 1080);
    window->show();
    QCoreApplication::processEvents();
    return window;
}

void addCounters(benchmark::State& state, const BenchFolder& folder, double allowance) {
    state.counters["peak_rss"] = peakRss();
    state.counters["sample_bytes"] = folder.sampleBytes();
    if (allowance > 0)
        state.counters["memory_limit"] = allowance;
}

bool loadFolder(benchmark::State& state, kalvo::MainWindow& window, const BenchFolder& folder) {
    window.openFolder(QString::fromStdString(folder.folder()));
    if (window.browseState().traceCount() != static_cast<int>(folder.files().size())) {
        state.SkipWithError("not every file was listed");
        return false;
    }
    return true;
}

void loadThroughTheWindow(benchmark::State& state, BenchFolder& folder, double allowance) {
    warmPageCache(folder);
    auto window = makeWindow();
    resetPeakRss();
    for (auto _ : state) {
        if (!loadFolder(state, *window, folder))
            break;
    }
    addCounters(state, folder, allowance);
    state.counters["traces"] = window->browseState().traceCount();
}

void freshReference(benchmark::State& state, BenchFolder& folder) {
    warmPageCache(folder);
    resetPeakRss();
    for (auto _ : state)
        readEveryFileFresh(folder);
    addCounters(state, folder, 0);
}

void warmReference(benchmark::State& state, BenchFolder& folder) {
    std::vector<char> buffer(folder.largestFile());
    readEveryFile(folder, buffer);
    resetPeakRss();
    for (auto _ : state)
        readEveryFile(folder, buffer);
    addCounters(state, folder, 0);
}

double dayAllowance(const BenchFolder& folder) {
    return 1.3 * folder.sampleBytes() + 250.0 * kMegabyte;
}

double shortAllowance(const BenchFolder& folder) {
    return folder.sampleBytes() + 400.0 * kMegabyte;
}

// --- 30 day traces ---------------------------------------------------------------------------

void BM_load_30_day_traces(benchmark::State& state) {
    BenchFolder& folder = dayFolder();
    loadThroughTheWindow(state, folder, dayAllowance(folder));
}
BENCHMARK(BM_load_30_day_traces)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_load_30_day_traces_reference(benchmark::State& state) {
    freshReference(state, dayFolder());
}
BENCHMARK(BM_load_30_day_traces_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_load_30_day_traces_warm_reference(benchmark::State& state) {
    warmReference(state, dayFolder());
}
BENCHMARK(BM_load_30_day_traces_warm_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- 30 day traces as miniSEED ----------------------------------------------------------------
// The same day traces (rounded to integers) as Steim-2 miniSEED files of 4096-byte records,
// written by Kalvo's own writer. The reference is libmseed's ms_readtraces of each file, one
// after another, on one thread: decoding alone, without placing or drawing anything.

struct MseedDayFolder {
    MseedDayFolder() {
        kalvo::bench::writeDayTracesMseed(dir.path().string(), 30);
        for (const auto& entry : fs::directory_iterator(dir.path()))
            files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        ::sync();
    }
    kalvo::bench::BenchFolder dir{"kalvo-load-mseed"};
    std::vector<std::string> files;
};

MseedDayFolder& mseedDayFolder() {
    static MseedDayFolder folder;
    return folder;
}

void BM_load_30_day_traces_miniseed(benchmark::State& state) {
    MseedDayFolder& folder = mseedDayFolder();
    for (const std::string& file : folder.files)
        kalvo::bench::warmPageCache(file);
    auto window = makeWindow();
    for (auto _ : state) {
        window->openFolder(QString::fromStdString(folder.dir.path().string()));
        if (window->browseState().traceCount() != static_cast<int>(folder.files.size())) {
            state.SkipWithError("not every miniSEED file was listed");
            break;
        }
    }
    state.counters["traces"] = window->browseState().traceCount();
}
BENCHMARK(BM_load_30_day_traces_miniseed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_load_30_day_traces_miniseed_reference(benchmark::State& state) {
    MseedDayFolder& folder = mseedDayFolder();
    for (const std::string& file : folder.files)
        kalvo::bench::warmPageCache(file);
    for (auto _ : state) {
        for (const std::string& file : folder.files) {
            MSTraceGroup* group = nullptr;
            if (ms_readtraces(&group, file.c_str(), 0, -1.0, -1.0, 0, 1, 1, 0) != MS_NOERROR) {
                state.SkipWithError("ms_readtraces failed");
                break;
            }
            benchmark::DoNotOptimize(group);
            mst_freegroup(&group);
        }
    }
}
BENCHMARK(BM_load_30_day_traces_miniseed_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Notes when the last row on screen is first painted with its trace drawn.
class FirstScreenProbe : public QObject {
  public:
    FirstScreenProbe(kalvo::MainWindow& window, int lastRow)
        : m_window(window),
          m_last(lastRow),
          m_name(QStringLiteral("tracePicture_%1").arg(lastRow)) {
        qApp->installEventFilter(this);
    }
    ~FirstScreenProbe() override { qApp->removeEventFilter(this); }
    void arm() {
        m_start = Clock::now();
        m_seen = false;
    }
    bool seen() const { return m_seen; }
    double seconds() const { return std::chrono::duration<double>(m_when - m_start).count(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Paint) {
            // By name: asking the rows for tracePicture(k) would give the row a widget of its own.
            const auto* pic = qobject_cast<const kalvo::TraceSurface*>(watched);
            if (pic && pic->objectName() == m_name && pic->recordedPlot() &&
                m_window.browseState().currentIndex >= m_last) {
                m_seen = true;
                m_when = Clock::now();
            }
        }
        return false;
    }

  private:
    kalvo::MainWindow& m_window;
    int m_last;
    QString m_name;
    Clock::time_point m_start;
    Clock::time_point m_when;
    bool m_seen = false;
};

/// Index of the last row that the trace viewport shows (partly) at the top of the list.
int lastRowOnScreen(kalvo::MainWindow& window) {
    const int rowHeight = std::max(1, window.traceRows()->tracePicture(0)->height());
    const int viewHeight = window.traceViewport()->surface()->height();
    const int rows = (viewHeight + rowHeight - 1) / rowHeight;
    return std::min<int>(rows, window.browseState().traceCount()) - 1;
}

/// Loads the day folder; each iteration's time is that of the first screen (firstRows) or of
/// the whole load.
void timeFirstRows(benchmark::State& state, bool firstRows) {
    BenchFolder& folder = dayFolder();
    warmPageCache(folder);
    auto window = makeWindow();
    if (!loadFolder(state, *window, folder))
        return;
    FirstScreenProbe probe(*window, lastRowOnScreen(*window));
    for (auto _ : state) {
        probe.arm();
        const auto start = Clock::now();
        if (!loadFolder(state, *window, folder))
            break;
        const double whole = std::chrono::duration<double>(Clock::now() - start).count();
        if (firstRows && !probe.seen()) {
            state.SkipWithError("the rows on screen were not painted during the load");
            break;
        }
        state.SetIterationTime(firstRows ? probe.seconds() : whole);
    }
    state.counters["rows_on_screen"] = lastRowOnScreen(*window) + 1;
}

void BM_first_rows_30_day_traces(benchmark::State& state) {
    timeFirstRows(state, true);
}
BENCHMARK(BM_first_rows_30_day_traces)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_first_rows_30_day_traces_reference(benchmark::State& state) {
    timeFirstRows(state, false);
}
BENCHMARK(BM_first_rows_30_day_traces_reference)->Unit(benchmark::kMillisecond)->UseManualTime();

// --- 30 big-endian day traces ----------------------------------------------------------------

/// A folder that receives a fresh copy of the big-endian originals before every load.
class BigEndianWorkFolder {
  public:
    BigEndianWorkFolder() {
        std::string pattern = tempRoot() + "/kalvo-load-bework-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_folder = pattern;
    }
    ~BigEndianWorkFolder() {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    /// Copies the originals in, each flushed (untimed).
    void refill(const BenchFolder& masters) {
        for (const std::string& path : masters.files()) {
            const fs::path target = m_folder / fs::path(path).filename();
            fs::copy_file(path, target, fs::copy_options::overwrite_existing);
        }
        ::sync();
    }
    std::string folder() const { return m_folder.string(); }
    fs::path path() const { return m_folder; }

  private:
    fs::path m_folder;
};

void BM_load_30_day_traces_big_endian(benchmark::State& state) {
    BenchFolder& masters = bigEndianMasters();
    BigEndianWorkFolder work;
    auto window = makeWindow();
    resetPeakRss();
    for (auto _ : state) {
        work.refill(masters);
        warmPageCache(masters);
        const auto start = Clock::now();
        window->openFolder(QString::fromStdString(work.folder()));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (window->browseState().traceCount() != static_cast<int>(masters.files().size())) {
            state.SkipWithError("not every file was listed");
            break;
        }
        state.SetIterationTime(seconds);
        // Loaded again from another folder, so that the next copy does not replace files that
        // the window still holds.
        window->openFolder(QString::fromStdString(tempRoot()));
    }
    addCounters(state, masters, dayAllowance(masters));
}
BENCHMARK(BM_load_30_day_traces_big_endian)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_load_30_day_traces_big_endian_reference(benchmark::State& state) {
    BenchFolder& masters = bigEndianMasters();
    BigEndianWorkFolder work;
    std::vector<char> buffer(masters.largestFile());
    for (auto _ : state) {
        work.refill(masters);
        warmPageCache(masters);
        const auto start = Clock::now();
        for (const std::string& path : masters.files()) {
            const std::string source = (work.path() / fs::path(path).filename()).string();
            const int in = ::open(source.c_str(), O_RDONLY);
            struct stat info {};
            ::fstat(in, &info);
            const ssize_t got = ::read(in, buffer.data(), static_cast<size_t>(info.st_size));
            ::close(in);
            const std::string target = source + ".copy";
            const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const ssize_t put = ::write(out, buffer.data(), static_cast<size_t>(got));
            ::fsync(out);
            ::close(out);
            if (got != info.st_size || put != got) {
                state.SkipWithError("copy failed");
                return;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        for (const std::string& path : masters.files())
            fs::remove(work.path() / (fs::path(path).filename().string() + ".copy"));
    }
}
BENCHMARK(BM_load_30_day_traces_big_endian_reference)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// --- short traces ----------------------------------------------------------------------------

void BM_load_2000_short_traces(benchmark::State& state) {
    BenchFolder& folder = shortFolder();
    loadThroughTheWindow(state, folder, shortAllowance(folder));
}
BENCHMARK(BM_load_2000_short_traces)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_load_2000_short_traces_reference(benchmark::State& state) {
    freshReference(state, shortFolder());
}
BENCHMARK(BM_load_2000_short_traces_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_load_2000_short_traces_warm_reference(benchmark::State& state) {
    warmReference(state, shortFolder());
}
BENCHMARK(BM_load_2000_short_traces_warm_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_load_20000_short_traces(benchmark::State& state) {
    BenchFolder& folder = manyShortFolder();
    loadThroughTheWindow(state, folder, shortAllowance(folder));
}
BENCHMARK(BM_load_20000_short_traces)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_load_20000_short_traces_reference(benchmark::State& state) {
    freshReference(state, manyShortFolder());
}
BENCHMARK(BM_load_20000_short_traces_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_load_20000_short_traces_warm_reference(benchmark::State& state) {
    warmReference(state, manyShortFolder());
}
BENCHMARK(BM_load_20000_short_traces_warm_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- scrolling 20,000 rows -------------------------------------------------------------------

/// The window with the 20,000 short traces loaded, made once (and closed before the
/// application ends).
std::unique_ptr<kalvo::MainWindow> g_manyShortWindow;

kalvo::MainWindow& manyShortWindow() {
    if (!g_manyShortWindow) {
        BenchFolder& folder = manyShortFolder();
        warmPageCache(folder);
        g_manyShortWindow = makeWindow();
        g_manyShortWindow->openFolder(QString::fromStdString(folder.folder()));
    }
    return *g_manyShortWindow;
}

int pageCount(kalvo::MainWindow& window) {
    const int page = window.traceViewport()->surface()->height();
    const int range = window.traceViewport()->virtualHeight();
    return std::max(1, (range + page - 1) / page);
}

void BM_scroll_20000_short_traces(benchmark::State& state) {
    kalvo::MainWindow& window = manyShortWindow();
    kalvo::ScrollViewport* viewport = window.traceViewport();
    const int page = viewport->surface()->height();
    const int pages = pageCount(window);
    for (auto _ : state) {
        for (int p = 0; p < pages; ++p) {
            viewport->setVerticalPosition(p * page);
            viewport->repaint();
        }
        viewport->setVerticalPosition(0);
        viewport->repaint();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_scroll_20000_short_traces)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_scroll_20000_short_traces_reference(benchmark::State& state) {
    kalvo::MainWindow& window = manyShortWindow();
    window.traceViewport()->setVerticalPosition(0);
    window.traceViewport()->repaint();
    const int pages = pageCount(window);
    const int rows = lastRowOnScreen(window) + 1;
    for (auto _ : state) {
        for (int p = 0; p < pages; ++p) {
            for (int k = 0; k < rows; ++k) {
                kalvo::TraceSurface* pic = window.traceRows()->tracePicture(k);
                pic->releaseImage();
                pic->repaint();
            }
        }
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_scroll_20000_short_traces_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    g_manyShortWindow.reset();
    const fs::path logFile = fs::path(kalvo::errorLogPath());
    if (fs::exists(logFile)) {
        std::fprintf(stderr, "load_bench: the error log holds lines: %s\n", logFile.c_str());
    } else {
        std::error_code ec;
        fs::remove_all(log, ec);
    }
    return 0;
}

// Pictures of folders as whole processes: each figure NAME is BM_NAME (kalvo plot) and
// BM_NAME_reference (a process that only reads the same files into fresh memory, one after
// another on one thread: what any program that draws them has to do first).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "synth/synth.h"

namespace {

using namespace kalvo::bench;

namespace fs = std::filesystem;

// The benchmark names repeat these figures (30 day traces, and 100 folders times 20 traces make
// 2,000), so a change here calls for renaming them too.
constexpr int kDayTraces = 30;
constexpr int kShortFolders = 100;
constexpr int kShortTracesPerFolder = 20;

// Input and output folders shared by the plot benchmarks, each made at first request and then
// reused. An empty m_days, m_short or m_out means "not made yet", so a run filtered to one
// benchmark writes only what that one asks for.
class Fixture {
  public:
    static Fixture& get() {
        static Fixture instance;
        return instance;
    }
    const std::string& dayFolder() {
        if (m_days.empty()) {
            m_days = m_root + "/days";
            writeDayTraces(m_days, kDayTraces);
        }
        return m_days;
    }
    /// 100 event folders of 20 one-minute traces at 100 Hz: 2,000 traces.
    const std::vector<std::string>& shortFolders() {
        if (m_short.empty()) {
            // One trace is generated and then copied 2,000 times, so the short traces differ in
            // file name only. The model sits in the root, outside events/, and so is not counted
            // among the files of any event folder.
            kalvo::synth::SynthTrace trace;
            trace.duration = 60.0;
            const std::string model = m_root + "/model.SAC";
            kalvo::synth::writeTrace(model, trace);
            for (int f = 0; f < kShortFolders; ++f) {
                // Starting at 1000 gives ev1000 to ev1099, names of equal length that sort in
                // numeric order; the stations below run from S10 to S29 for the same reason.
                const std::string folder = m_root + "/events/ev" + std::to_string(1000 + f);
                fs::create_directories(folder);
                for (int t = 0; t < kShortTracesPerFolder; ++t)
                    fs::copy_file(model, folder + "/S" + std::to_string(10 + t) + ".HHZ.SAC");
                m_short.push_back(folder);
            }
        }
        return m_short;
    }
    const std::string& outFolder() {
        if (m_out.empty()) {
            // The trailing slash lets a caller append a file name directly, as the day figure does
            // with days.png.
            m_out = m_root + "/out/";
            fs::create_directories(m_out);
        }
        return m_out;
    }

  private:
    Fixture() = default;
    // Must stay above m_root: members are initialised in the order of declaration, and m_root
    // reads the path of this one.
    const BenchFolder m_bench{"kalvo-plot-bench"};
    const std::string m_root = m_bench.path().string();
    std::string m_days;
    std::vector<std::string> m_short;
    std::string m_out;
};

// Lists the direct entries of each folder without filtering. Directory iteration has no specified
// order, so the reference may read the files in another order than their names suggest.
std::vector<std::string> filesOf(const std::vector<std::string>& folders) {
    std::vector<std::string> files;
    for (const std::string& folder : folders)
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path().string());
    return files;
}

// The reference process: this program again, reading every file into fresh memory.
std::string g_self;

// Runs in the child process, and its result becomes the exit status: 0 when every file was read
// whole, 1 at the first that was not, which the parent reports as a failed benchmark.
int readIntoFreshMemory(int count, char** paths) {
    for (int i = 0; i < count; ++i) {
        const int fd = ::open(paths[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return 1;
        // Seeking to the end yields the size; pread below takes its own offset, so no seek back is
        // needed.
        const off_t size = ::lseek(fd, 0, SEEK_END);
        // A new buffer for each file, left uninitialised so that the reference is not charged for
        // zeroing memory it is about to overwrite.
        auto bytes = std::make_unique_for_overwrite<std::byte[]>(static_cast<size_t>(size));
        if (::pread(fd, bytes.get(), static_cast<size_t>(size), 0) != size)
            return 1;
        benchmark::DoNotOptimize(bytes[static_cast<size_t>(size) - 1]);
        ::close(fd);
    }
    return 0;
}

void BM_plot_30_day_traces(benchmark::State& state) {
    const std::string folder = Fixture::get().dayFolder();
    const std::string out = Fixture::get().outFolder() + "days.png";
    for (auto _ : state)
        if (runProgram({KALVO_PROGRAM, "plot", folder, "-o", out, "--size", "1920x2160"}) != 0)
            state.SkipWithError("kalvo plot failed");
}
// Real time is what counts here: the work happens in a child process, whose CPU time is not part
// of this thread's.
BENCHMARK(BM_plot_30_day_traces)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_plot_30_day_traces_reference(benchmark::State& state) {
    std::vector<std::string> argv{g_self, "--read-into-memory"};
    // The paths are collected before the timed loop, so the reference is spared the folder
    // listing, while the plot program is handed only the folder.
    for (const std::string& file : filesOf({Fixture::get().dayFolder()}))
        argv.push_back(file);
    for (auto _ : state)
        if (runProgram(argv) != 0)
            state.SkipWithError("reading failed");
}
BENCHMARK(BM_plot_30_day_traces_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

// All 100 folders go to a single process, so its start-up is paid once per iteration and not once
// per folder.
void BM_plot_2000_short_traces(benchmark::State& state) {
    std::vector<std::string> argv{KALVO_PROGRAM, "plot"};
    for (const std::string& folder : Fixture::get().shortFolders())
        argv.push_back(folder);
    argv.push_back("-o");
    argv.push_back(Fixture::get().outFolder());
    for (auto _ : state)
        if (runProgram(argv) != 0)
            state.SkipWithError("kalvo plot failed");
}
BENCHMARK(BM_plot_2000_short_traces)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_plot_2000_short_traces_reference(benchmark::State& state) {
    std::vector<std::string> argv{g_self, "--read-into-memory"};
    for (const std::string& file : filesOf(Fixture::get().shortFolders()))
        argv.push_back(file);
    for (auto _ : state)
        if (runProgram(argv) != 0)
            state.SkipWithError("reading failed");
}
BENCHMARK(BM_plot_2000_short_traces_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Checked before the benchmark library sees the arguments, because this flag is not one of its
    // own. Skipping the program name and the flag leaves the paths: 32 arguments mean 30 files.
    if (argc >= 2 && std::strcmp(argv[1], "--read-into-memory") == 0)
        return readIntoFreshMemory(argc - 2, argv + 2);
    // Has to be set before the benchmarks run, since both references start this program through
    // it. The resolved path does not depend on the working directory or on how the program was
    // called.
    g_self = fs::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

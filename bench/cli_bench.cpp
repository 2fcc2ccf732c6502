// The command line against the core work it wraps, run in one process: each figure NAME is
// BM_NAME (the kalvo program as a whole process) and BM_NAME_reference.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "browse/folder_scan.h"
#include "log/error_log.h"
#include "sac/byte_order.h"
#include "sac/file_layer.h"
#include "sac/sac_reader.h"
#include "synth/synth.h"
#include "tools/convert.h"

namespace {

using namespace kalvo::bench;

namespace fs = std::filesystem;

constexpr int kDayTraces = 30;
constexpr int kListFiles = 2000;

/// The folders the figures work on, made once per process.
class Fixture {
  public:
    static Fixture& get() {
        static Fixture instance;
        return instance;
    }
    /// 30 day-long traces at 100 Hz (8,640,000 samples each), stations KD01 ... KD30.
    const std::string& dayFolder() {
        if (m_dayFolder.empty()) {
            m_dayFolder = m_root + "/days";
            writeDayTraces(m_dayFolder, kDayTraces);
        }
        return m_dayFolder;
    }
    /// 2,000 small SAC files (one minute at 100 Hz), already as browsing leaves them.
    const std::string& listFolder() {
        if (m_listFolder.empty()) {
            m_listFolder = m_root + "/list";
            fs::create_directories(m_listFolder);
            kalvo::synth::SynthTrace trace;
            trace.duration = 60.0;
            const std::string first = m_listFolder + "/F0000.SAC";
            kalvo::synth::writeTrace(first, trace);
            for (int i = 1; i < kListFiles; ++i) {
                std::string name = std::to_string(i);
                name.insert(0, 4 - name.size(), '0');
                kalvo::copyFile(first, m_listFolder + "/F" + name + ".SAC");
            }
        }
        return m_listFolder;
    }

    /// The same 30 day traces as Steim-2 miniSEED files, written by Kalvo's own writer.
    const std::string& mseedDayFolder() {
        if (m_mseedDayFolder.empty()) {
            m_mseedDayFolder = m_root + "/mseed-days";
            writeDayTracesMseed(m_mseedDayFolder, kDayTraces);
        }
        return m_mseedDayFolder;
    }
    const std::string& root() const { return m_root; }

  private:
    Fixture() = default;
    const BenchFolder m_bench{"kalvo-cli-bench"};
    const std::string m_root = m_bench.path().string();
    std::string m_dayFolder;
    std::string m_listFolder;
    std::string m_mseedDayFolder;
};

/// Runs the kalvo program with its output thrown away; gives its exit status.
int runKalvo(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{KALVO_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProgram(argv);
}

void removeTextFolders(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_directory())
            fs::remove_all(entry.path());
}

void BM_cli_convert_text_30_day_traces(benchmark::State& state) {
    const std::string folder = Fixture::get().dayFolder();
    for (auto _ : state) {
        state.PauseTiming();
        removeTextFolders(folder);
        state.ResumeTiming();
        if (runKalvo({"convert", folder, "--to", "text"}) != 0)
            state.SkipWithError("kalvo convert failed");
    }
}
BENCHMARK(BM_cli_convert_text_30_day_traces)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The text export core on the same files: each read into memory, then converted.
void BM_cli_convert_text_30_day_traces_reference(benchmark::State& state) {
    const std::string folder = Fixture::get().dayFolder() + "/";
    const std::vector<std::string> names = kalvo::listFolderFiles(folder);
    for (auto _ : state) {
        state.PauseTiming();
        removeTextFolders(folder);
        state.ResumeTiming();
        kalvo::ConvertRequest request;
        request.option = kalvo::ConvertOption::OneColumnText;
        request.applyToAll = true;
        request.currentFolder = folder;
        request.refTime = kalvo::DateTime::fromParts({2024, 4, 9, 0, 0, 0});
        for (const std::string& name : names) {
            kalvo::SacRead read = kalvo::readSacFile(folder + name, false);
            request.traces.push_back({folder + name, read.header, read.samples, true});
        }
        const kalvo::ConvertResult result = kalvo::convertTraces(request, benchErrors());
        if (result.written.size() != names.size())
            state.SkipWithError("not every text file was written");
    }
}
BENCHMARK(BM_cli_convert_text_30_day_traces_reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// kalvo convert --to sac of 30 day-long Steim-2 files (the whole process), against Debian's
// mseed2sac run on each file, one process after the other (what a script would do).
void BM_convert_30_day_traces_to_sac(benchmark::State& state) {
    const std::string folder = Fixture::get().mseedDayFolder();
    for (auto _ : state) {
        state.PauseTiming();
        removeTextFolders(folder);
        // The gigabyte of the last run written back first, so no run waits for another's.
        ::sync();
        state.ResumeTiming();
        if (runKalvo({"convert", folder, "--to", "sac"}) != 0)
            state.SkipWithError("kalvo convert --to sac failed");
    }
}
BENCHMARK(BM_convert_30_day_traces_to_sac)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_convert_30_day_traces_to_sac_reference(benchmark::State& state) {
    const std::string folder = Fixture::get().mseedDayFolder();
    const std::string out = Fixture::get().root() + "/mseed2sac-out";
    const std::vector<std::string> names = kalvo::listFolderFiles(folder + "/");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        ::sync();
        state.ResumeTiming();
        for (const std::string& name : names)
            if (runProgram({"/usr/bin/mseed2sac", "-f", "3", folder + "/" + name}, out) != 0) {
                state.SkipWithError("mseed2sac failed (is it installed?)");
                break;
            }
    }
}
BENCHMARK(BM_convert_30_day_traces_to_sac_reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

/// The peak memory (resident set) of the kalvo program run with `arguments`, in megabytes, as
/// GNU time measures it; negative when it cannot. The program must be started by a small
/// process: a process started by this one inherits its resident set as its first peak.
double peakMegabytesOf(const std::vector<std::string>& arguments, const std::string& folder) {
    const std::string report = folder + "/peak-memory.txt";
    std::vector<std::string> argv{"/usr/bin/time", "-f", "%M", "-o", report, KALVO_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (runProgram(argv) != 0)
        return -1.0;
    std::ifstream in(report);
    double kilobytes = -1024.0;
    in >> kilobytes;
    std::filesystem::remove(report);
    return kilobytes / 1024.0;
}

void BM_cli_cut_60s_of_30_day_traces(benchmark::State& state) {
    const std::string folder = Fixture::get().dayFolder();
    const std::vector<std::string> cut{"cut", folder, "--from", "43200", "--to", "43260"};
    for (auto _ : state) {
        state.PauseTiming();
        removeTextFolders(folder);
        state.ResumeTiming();
        if (runKalvo(cut) != 0)
            state.SkipWithError("kalvo cut failed");
    }
    removeTextFolders(folder);
    state.counters["peak_MB"] = peakMegabytesOf(cut, Fixture::get().root());
    removeTextFolders(folder);
}
BENCHMARK(BM_cli_cut_60s_of_30_day_traces)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading every byte of the 30 files once, as a whole process.
void BM_cli_cut_60s_of_30_day_traces_reference(benchmark::State& state) {
    const std::string folder = Fixture::get().dayFolder() + "/";
    std::vector<std::string> cat{"cat"};
    for (const std::string& name : kalvo::listFolderFiles(folder))
        cat.push_back(folder + name);
    for (auto _ : state)
        if (runProgram(cat) != 0)
            state.SkipWithError("cat failed");
}
BENCHMARK(BM_cli_cut_60s_of_30_day_traces_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_cli_list_2000_files(benchmark::State& state) {
    const std::string folder = Fixture::get().listFolder();
    for (auto _ : state)
        if (runKalvo({"list", folder}) != 0)
            state.SkipWithError("kalvo list failed");
}
BENCHMARK(BM_cli_list_2000_files)->Unit(benchmark::kMillisecond)->UseRealTime();

// The folder scan's detection alone: the folder listed and every file tested.
void BM_cli_list_2000_files_reference(benchmark::State& state) {
    const std::string folder = Fixture::get().listFolder() + "/";
    kalvo::ErrorLogReport errors;
    for (auto _ : state) {
        int sac = 0;
        for (const std::string& name : kalvo::listFolderFiles(folder))
            sac += kalvo::classifySacFile(folder + name, errors) == kalvo::kIntel;
        if (sac != kListFiles)
            state.SkipWithError("not every file was detected");
    }
}
BENCHMARK(BM_cli_list_2000_files_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

// The paths of the 2,000 small files, as a shell gives them for F*.SAC.
std::vector<std::string> listFiles() {
    const std::string folder = Fixture::get().listFolder() + "/";
    std::vector<std::string> paths;
    for (const std::string& name : kalvo::listFolderFiles(folder))
        paths.push_back(folder + name);
    return paths;
}

void BM_cli_header_set_2000_files(benchmark::State& state) {
    std::vector<std::string> arguments{"header"};
    for (const std::string& path : listFiles())
        arguments.push_back(path);
    arguments.insert(arguments.end(), {"--set", "stla=1.5"});
    for (auto _ : state)
        if (runKalvo(arguments) != 0)
            state.SkipWithError("kalvo header --set failed");
}
BENCHMARK(BM_cli_header_set_2000_files)->Unit(benchmark::kMillisecond)->UseRealTime();

// The least a header edit can do: each file opened, the 4 bytes of stla written, closed.
void BM_cli_header_set_2000_files_reference(benchmark::State& state) {
    const std::vector<std::string> paths = listFiles();
    const float stla = 1.5f;
    std::byte bytes[4];
    std::memcpy(bytes, &stla, 4);
    for (auto _ : state) {
        for (const std::string& path : paths) {
            const int fd = openOrThrow(path, O_WRONLY);
            if (::pwrite(fd, bytes, 4, kalvo::SacPosition::stla - 1) != 4)
                state.SkipWithError("write failed");
            ::close(fd);
        }
    }
}
BENCHMARK(BM_cli_header_set_2000_files_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

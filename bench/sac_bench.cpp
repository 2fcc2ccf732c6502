// SAC file reading, conversion and detection against the plain system calls that move the
// same bytes. Each figure NAME is BM_NAME (Kalvo) and BM_NAME_reference, run in one process.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "log/error_log.h"
#include "sac/byte_order.h"
#include "sac/sac_header.h"
#include "sac/sac_reader.h"
#include "sac/sample_array.h"
#include "synth/synth.h"

namespace {

using namespace kalvo::bench;
namespace fs = std::filesystem;

/// The files every benchmark works on, written once per process into a private folder.
class Fixture {
  public:
    // The first call writes all the files. Each benchmark makes that call ahead of its timed loop,
    // so the writing is not measured.
    static Fixture& get() {
        static Fixture instance;
        return instance;
    }

    const std::string& dayFile() const { return m_dayFile; }
    const std::vector<std::string>& smallFiles() const { return m_smallFiles; }
    // Only builds a path inside the private folder; nothing is created or checked.
    std::string file(const std::string& name) const { return (m_folder / name).string(); }

  private:
    Fixture() {
        m_dayFile = file("day.sac");
        kalvo::synth::writeTrace(m_dayFile, kalvo::synth::dayTrace());

        kalvo::synth::SynthTrace small;
        // 100 samples at 0.01 s last one second, so both arrivals, at 0.3 s and 0.6 s, fall inside
        // the trace.
        small.npts = 100;
        small.delta = 0.01;
        small.pArrival = 0.3;
        small.sArrival = 0.6;
        // Must exist before the loop, whose file names already carry the "small/" prefix.
        fs::create_directory(m_folder / "small");
        for (int i = 0; i < 2000; ++i) {
            small.seed = static_cast<uint64_t>(i) + 1;
            // Indexes 0, 10, 20 up to 1990 are big-endian, 200 files of the 2,000, so detection
            // meets both byte orders in one pass.
            small.order =
                i % 10 == 0 ? kalvo::synth::ByteOrder::Big : kalvo::synth::ByteOrder::Little;
            char name[32];
            std::snprintf(name, sizeof name, "small/S%04d.SAC", i);
            m_smallFiles.push_back(file(name));
            kalvo::synth::writeTrace(m_smallFiles.back(), small);
        }
    }

    // Declared first because m_folder is initialised from it, and the constructor body then builds
    // every path on m_folder.
    const BenchFolder m_bench;
    const fs::path m_folder = m_bench.path();
    std::string m_dayFile;
    std::vector<std::string> m_smallFiles;
};

size_t fileSize(const std::string& path) {
    return static_cast<size_t>(fs::file_size(path));
}

/// Reads a whole file with one read().
void readInto(const std::string& path, std::byte* buffer, size_t size) {
    // Opening and closing belong to the measured work, as any reader of a file has to pay for
    // them.
    const int fd = openOrThrow(path, O_RDONLY);
    readExactly(fd, buffer, size);
    ::close(fd);
}

void BM_read_day_trace(benchmark::State& state) {
    kalvo::ErrorLogReport errors;
    const std::string& path = Fixture::get().dayFile();
    // Header and samples live outside the loop, so every iteration reads into the same two
    // objects.
    kalvo::SacHeader header;
    kalvo::SampleArray samples;
    warmPageCache(path);
    for (auto _ : state) {
        (void)kalvo::readWholeSacFile(path, header, samples, false, errors);
        benchmark::DoNotOptimize(samples.values().data());
        // The return value is dropped above, so the sample count is the test of success: 86,400
        // seconds at 100 Hz make 8,640,000 samples.
        if (samples.size() != 8'640'000)
            state.SkipWithError("the day trace was not read");
    }
    // Counts the whole file, header included, exactly as the reference does, so the two throughput
    // figures can be compared directly. The samples alone are 34,560,000 bytes at four bytes each.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fileSize(path)));
}
// Wall-clock time includes waiting in the kernel and work on other threads, which the CPU time of
// this thread would leave out.
BENCHMARK(BM_read_day_trace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_read_day_trace_reference(benchmark::State& state) {
    const std::string& path = Fixture::get().dayFile();
    const size_t size = fileSize(path);
    warmPageCache(path);
    // Allocated once before the loop, so the reference measures the bare system calls and no
    // allocation.
    const Buffer buffer = warmBuffer(size);
    for (auto _ : state) {
        readInto(path, buffer.get(), size);
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_read_day_trace_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_convert_day_trace(benchmark::State& state) {
    kalvo::ErrorLogReport errors;
    const Fixture& fixture = Fixture::get();
    const std::string& source = fixture.dayFile();
    const std::string target = fixture.file("day.ux");
    warmPageCache(source);
    for (auto _ : state) {
        // To a new file each time, like the reference.
        std::error_code ec;
        // The error code overload keeps the first iteration quiet, when there is no target to
        // remove yet. The removal is timed here and in the reference alike.
        fs::remove(target, ec);
        if (!kalvo::convertByteOrder(kalvo::kIntel, source, target, errors)) {
            state.SkipWithError("conversion failed");
        }
    }
    // Clears the last output outside the timed loop.
    std::error_code ec;
    fs::remove(target, ec);
}
BENCHMARK(BM_convert_day_trace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_convert_day_trace_reference(benchmark::State& state) {
    const Fixture& fixture = Fixture::get();
    const std::string& source = fixture.dayFile();
    // A name of its own keeps this output apart from the day.ux of the conversion benchmark.
    const std::string target = fixture.file("day.copy");
    const size_t size = fileSize(source);
    warmPageCache(source);
    const Buffer buffer = warmBuffer(size);
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(target, ec);
        // The bytes are copied unchanged: the reference covers moving them in and out, and the
        // conversion's extra time is what swapping adds.
        readInto(source, buffer.get(), size);
        const int fd = openOrThrow(target, O_WRONLY | O_CREAT | O_TRUNC);
        writeExactly(fd, buffer.get(), size);
        ::close(fd);
    }
    std::error_code ec;
    fs::remove(target, ec);
}
BENCHMARK(BM_convert_day_trace_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

// Converted in place, there and back each time, through the unnamed temporary file and its
// rename; against the same reference as the conversion into a new file.
void BM_convert_day_trace_in_place(benchmark::State& state) {
    kalvo::ErrorLogReport errors;
    const Fixture& fixture = Fixture::get();
    const std::string path = fixture.file("day.inplace");
    // Works on a copy because the conversion rewrites its file and day.sac is shared with the
    // other benchmarks. The library may call this function several times while it settles the
    // iteration count; a new copy each time puts the file back in the order that bigEndian = false
    // starts from.
    fs::copy_file(fixture.dayFile(), path, fs::copy_options::overwrite_existing);
    warmPageCache(path);
    bool bigEndian = false;
    for (auto _ : state) {
        // The order passed alternates from one iteration to the next, starting with kIntel, so
        // each pass converts what the previous one left behind. An odd number of passes leaves the
        // file swapped, which is harmless as it is deleted below.
        if (!kalvo::convertInPlace(bigEndian ? kalvo::kMotorola : kalvo::kIntel, path, errors))
            state.SkipWithError("conversion failed");
        bigEndian = !bigEndian;
    }
    std::error_code ec;
    fs::remove(path, ec);
}
BENCHMARK(BM_convert_day_trace_in_place)->Unit(benchmark::kMillisecond)->UseRealTime();

// The least a durable atomic replacement costs: the bytes read, written to a new file, flushed,
// renamed over the old one and the folder flushed.
void BM_convert_day_trace_in_place_reference(benchmark::State& state) {
    const Fixture& fixture = Fixture::get();
    const std::string path = fixture.file("day.replaced");
    // Kept in the same folder as the file it replaces, since rename is atomic only within one file
    // system.
    const std::string temp = fixture.file(".day.replaced.new");
    fs::copy_file(fixture.dayFile(), path, fs::copy_options::overwrite_existing);
    // Measured once: every pass puts back the same bytes, so the size holds for all iterations.
    const size_t size = fileSize(path);
    warmPageCache(path);
    const Buffer buffer = warmBuffer(size);
    for (auto _ : state) {
        readInto(path, buffer.get(), size);
        // The new file is flushed before the rename, so that after a crash the final name cannot
        // point at data that never reached the disk.
        const int fd = openOrThrow(temp, O_WRONLY | O_CREAT | O_TRUNC);
        writeExactly(fd, buffer.get(), size);
        ::fsync(fd);
        ::close(fd);
        ::rename(temp.c_str(), path.c_str());
        // A rename changes the directory and not the file, so the folder needs a flush of its own
        // before the replacement is durable.
        const int folder = ::open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(folder);
        ::close(folder);
    }
    std::error_code ec;
    // Only the final name is removed, as each rename has already consumed the temporary one.
    fs::remove(path, ec);
}
BENCHMARK(BM_convert_day_trace_in_place_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_detect_2000_files(benchmark::State& state) {
    kalvo::ErrorLogReport errors;
    const std::vector<std::string>& files = Fixture::get().smallFiles();
    for (auto _ : state) {
        int sac = 0;
        // Each comparison adds 0 or 1, so a single missed file gives 1,999 and fails the check
        // below.
        for (const std::string& path : files)
            sac += kalvo::classifySacFile(path, errors) != kalvo::kNotSac;
        if (sac != 2000)
            state.SkipWithError("a file was not detected");
        benchmark::DoNotOptimize(sac);
    }
}
BENCHMARK(BM_detect_2000_files)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_detect_2000_files_reference(benchmark::State& state) {
    const std::vector<std::string>& files = Fixture::get().smallFiles();
    // One stack buffer serves all the files. Only the header is read from each, the least a
    // detector that looks at a whole header must fetch.
    std::byte header[kalvo::kSacHeaderBytes];
    for (auto _ : state) {
        for (const std::string& path : files) {
            const int fd = openOrThrow(path, O_RDONLY);
            readExactly(fd, header, sizeof header);
            ::close(fd);
            benchmark::DoNotOptimize(header);
        }
    }
}
BENCHMARK(BM_detect_2000_files_reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

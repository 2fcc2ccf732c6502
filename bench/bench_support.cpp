/*
 * Makes the fixtures and the plain operations the benchmarks are built from. The two day-trace
 * writers generate one trace and then change the station name alone from file to file, so the cost
 * of generating or encoding is paid once. A BenchFolder gives a benchmark program its scratch
 * space, and the file helpers throw std::runtime_error when a call fails or ends early, so a
 * reference cannot go on with part of its data. runProgram reports through its return value
 * instead.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "log/error_log.h"
#include "mseed/mseed_writer.h"
#include "sac/file_layer.h"
#include "sac/sac_reader.h"
#include "synth/synth.h"

namespace kalvo::bench {

void writeDayTraces(const std::string& folder, int count) {
    std::filesystem::create_directories(folder);
    const std::string first = folder + "/KD01.HHZ.SAC";
    // KD01 is both the first file of the set and the source of the others, so it is written even
    // when `count` is 0.
    synth::writeTrace(first, synth::dayTrace());
    for (int i = 1; i <= count; ++i) {
        const std::string station = "KD" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        const std::string path = folder + "/" + station + ".HHZ.SAC";
        // File 1 is the source itself and is not copied onto itself; it still gets its station
        // below.
        if (i > 1)
            copyFile(first, path);
        BinaryFile file = BinaryFile::openExistingReadWrite(path);
        file.writeText(SacPosition::kstnm, station, 8);
        file.close();
    }
}

void writeDayTracesMseed(const std::string& folder, int count) {
    std::filesystem::create_directories(folder);
    const std::string sac = folder + "/.day.SAC";
    synth::writeTrace(sac, synth::dayTrace());
    const SacRead read = readSacFile(sac, false);
    std::filesystem::remove(sac);
    std::vector<float> samples(read.samples.values().begin(), read.samples.values().end());
    // Steim-2 stores differences between integers, so fractions have to go before encoding.
    for (float& v : samples)
        v = std::nearbyint(v);
    // 1712620800 s after 1970 is 2024-04-09 00:00:00 UTC, given here in microseconds.
    MseedStream stream{"KV", "KD01", "", "HHZ", 1712620800LL * 1000000, 100.0};
    std::vector<std::byte> bytes = encodeMseed(stream, samples, MseedEncoding::Steim2, 4096);
    // The buffer is patched in place from file to file. Numbers only go up, so a name is never
    // shorter than the one it overwrites. The field has 5 characters: `count` must not pass 999,
    // as KD1000 would run into the next field.
    for (int i = 1; i <= count; ++i) {
        const std::string station = "KD" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        // The station is bytes 8..12 of every record's fixed header.
        for (std::size_t r = 0; r + 4096 <= bytes.size(); r += 4096)
            std::memcpy(bytes.data() + r + 8, station.data(), station.size());
        writeNewFile(folder + "/" + station + ".HHZ.mseed", bytes.data(), bytes.size());
    }
}

ErrorReport& benchErrors() {
    static ErrorLogReport report;
    return report;
}

BenchFolder::BenchFolder(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's in `pattern`, which is why the string must be
    // writable and is stored only afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    setenv("KALVO_LOG_DIR", pattern.c_str(), 0);
    m_path = pattern;
}

BenchFolder::~BenchFolder() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

int runProgram(std::vector<std::string> argv, const std::string& folder) {
    // Spawned without copying this process's memory (a fork of the benchmark, whose fixtures
    // are large, would be timed with the program).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // File actions run in the order added: stdout must already be /dev/null when stderr is made a
    // copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    // The argument list must end in a null pointer. The others point into `argv`, which lives
    // until the child has been waited for.
    args.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // `failed` is tested first, so waitpid never gets a pid still at -1, which would mean any
    // child.
    if (failed != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int openOrThrow(const std::string& path, int flags, mode_t mode) {
    // O_CLOEXEC keeps the descriptor out of programs started by runProgram.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path);
    return fd;
}

void readExactly(int fd, std::byte* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        // 0 means the file ended before `size` bytes came.
        if (n <= 0)
            throw std::runtime_error("short read");
        done += static_cast<std::size_t>(n);
    }
}

void preadExactly(int fd, std::byte* out, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, offset + static_cast<off_t>(done));
        if (n <= 0)
            throw std::runtime_error("short read");
        done += static_cast<std::size_t>(n);
    }
}

void writeExactly(int fd, const std::byte* in, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, in + done, size - done);
        if (n <= 0)
            throw std::runtime_error("short write");
        done += static_cast<std::size_t>(n);
    }
}

void writeNewFile(const std::string& path, const std::byte* data, std::size_t size) {
    const int fd = openOrThrow(path, O_WRONLY | O_CREAT | O_TRUNC);
    writeExactly(fd, data, size);
    ::close(fd);
}

Buffer warmBuffer(std::size_t size) {
    // aligned_alloc wants a multiple of the alignment: 100 bytes become (100 + 63) / 64 * 64 =
    // 128.
    Buffer buffer(static_cast<std::byte*>(std::aligned_alloc(64, (size + 63) / 64 * 64)));
    if (!buffer)
        throw std::bad_alloc();
    std::memset(buffer.get(), 0, size);
    return buffer;
}

void warmPageCache(const std::string& path) {
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
    const Buffer buffer = warmBuffer(size);
    const int fd = openOrThrow(path, O_RDONLY);
    readExactly(fd, buffer.get(), size);
    ::close(fd);
}

}  // namespace kalvo::bench

/*
 * Shells out to the sac2mseed and mseed2sac programs and decodes what they write, so a test can
 * compare a SAC file with another program's reading of it. The round trip goes through a temporary
 * folder: SAC to miniSEED, then back to SAC, whose header words and samples are picked out by byte
 * offset. Commands go through one helper that reduces their outcome to success or failure, and
 * paths are quoted before they reach the shell.
 */
#include "independent_reader.h"

#include <sys/wait.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "support/test_support.h"

namespace kalvo::testing {

namespace fs = std::filesystem;

namespace {

// Wraps text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and reopens it: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// True only for a normal exit with status 0; a shell that could not start (-1) or a death by
// signal counts as failure.
bool run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Builds the value from the highest byte down, so the result does not depend on the host's byte
// order: bytes 01 02 03 04 give 0x04030201. Reading past the end throws, through at().
uint32_t word(const std::vector<unsigned char>& bytes, std::size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | bytes.at(offset + static_cast<std::size_t>(i));
    return v;
}

// The range must lie inside `bytes`, as nothing here checks it. Padding is stripped from the end
// only, so an all-blank field becomes empty.
std::string text(const std::vector<unsigned char>& bytes, std::size_t offset, std::size_t n) {
    std::string s(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                  bytes.begin() + static_cast<std::ptrdiff_t>(offset + n));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

}  // namespace

bool independentReaderAvailable() {
    return run("command -v sac2mseed") && run("command -v mseed2sac");
}

bool mseed2sacAvailable() {
    return run("command -v mseed2sac");
}

std::vector<fs::path> mseed2sac(const std::vector<fs::path>& files, const fs::path& into) {
    std::vector<fs::path> written;
    if (!mseed2sacAvailable())
        return written;
    // mseed2sac writes into its working folder, a name taken getting "-1", "-2"; it fails for
    // files it writes nothing for. One run a file: given several, it would join their records.
    for (const fs::path& file : files)
        run("cd " + quoted(into.string()) + " && mseed2sac -f 3 " +
            quoted(fs::absolute(file).string()));
    // Exit statuses were ignored above: a file that failed simply leaves nothing to collect here.
    for (const auto& entry : fs::directory_iterator(into))
        if (entry.path().extension() == ".SAC")
            written.push_back(entry.path());
    // Directory iteration has no defined order.
    std::sort(written.begin(), written.end());
    return written;
}

std::optional<IndependentRead> readIndependently(const fs::path& sacFile) {
    if (!independentReaderAvailable())
        return std::nullopt;
    TempDir work;
    const fs::path mseed = work.path() / "trace.mseed";
    if (!run("sac2mseed -e 4 -o " + quoted(mseed.string()) + " " + quoted(sacFile.string())))
        return std::nullopt;
    // mseed2sac writes little-endian SAC files named after the channel into its working folder.
    if (!run("cd " + quoted(work.path().string()) + " && mseed2sac -f 3 " + quoted(mseed.string())))
        return std::nullopt;
    fs::path written;
    for (const auto& entry : fs::directory_iterator(work.path()))
        if (entry.path().extension() == ".SAC")
            written = entry.path();
    if (written.empty())
        return std::nullopt;
    const std::vector<unsigned char> bytes = readAll(written);
    // 632 bytes is the whole SAC header: 70 floats, 40 integers and 192 bytes of text. Past this
    // check, the fixed offsets below are all in range.
    if (bytes.size() < 632)
        return std::nullopt;

    IndependentRead r;
    const float delta = std::bit_cast<float>(word(bytes, 0));
    // A zero, negative or NaN interval gives rate 0 instead of a division; 0.01 gives about 100.
    r.sampleRate = delta > 0 ? 1.0 / delta : 0.0;
    r.stla = std::bit_cast<float>(word(bytes, 124));
    r.stlo = std::bit_cast<float>(word(bytes, 128));
    const auto integer = [&](std::size_t offset) {
        return static_cast<int32_t>(word(bytes, offset));
    };
    char start[64];
    std::snprintf(start, sizeof start, "%04d,%03d,%02d:%02d:%02d.%03d", integer(280), integer(284),
                  integer(288), integer(292), integer(296), integer(300));
    r.start = start;
    const int32_t npts = integer(316);
    r.station = text(bytes, 440, 8);
    r.location = text(bytes, 464, 8);
    r.channel = text(bytes, 600, 8);
    r.network = text(bytes, 608, 8);
    // The sign is tested before the cast, which would turn a negative count into a huge one. Three
    // samples need 632 + 12 = 644 bytes.
    if (npts < 0 || bytes.size() < 632 + 4 * static_cast<std::size_t>(npts))
        return std::nullopt;
    for (int32_t i = 0; i < npts; ++i)
        r.samples.push_back(
            std::bit_cast<float>(word(bytes, 632 + 4 * static_cast<std::size_t>(i))));
    return r;
}

}  // namespace kalvo::testing

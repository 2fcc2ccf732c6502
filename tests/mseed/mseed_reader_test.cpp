// The miniSEED reader against Debian's mseed2sac on the real files of tests/data/mseeddata.
#include "mseed/mseed_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "sac/log_prefixes.h"
#include "sac/sac_header.h"
#include "support/independent_reader.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::vector<std::byte> bytesOf(const fs::path& path) {
    const std::vector<unsigned char> raw = testing::readAll(path);
    std::vector<std::byte> bytes(raw.size());
    std::memcpy(bytes.data(), raw.data(), raw.size());
    return bytes;
}

struct RealFile {
    const char* name;
    /// Parts of the lines the file gives, one per line, in order.
    std::vector<const char*> lines;
};

void PrintTo(const RealFile& file, std::ostream* out) {
    *out << file.name;
}

const RealFile kRealFiles[] = {
    {"1T_MONN_00_EDH.mseed", {}},
    {"BW.BGLD.__.EHE.D.2008.001.first_10_records", {}},
    {"CH.BALST..LHE.D.2025.314", {}},
    {"brokenlastrecord.mseed", {"bytes 4096 to 6301 are not a miniSEED record"}},
    {"corrupt_one_extra_byte_at_end.mseed", {"bytes 512 to 512 are not a miniSEED record"}},
    {"encoding_float32_Float32_bigEndian.mseed", {}},
    {"encoding_float32_Float32_littleEndian.mseed", {}},
    {"encoding_float64_Float64_bigEndian.mseed", {}},
    {"encoding_fullASCII_bigEndian.mseed", {"holds no waveform data"}},
    {"encoding_int16_INT16_bigEndian.mseed", {}},
    {"encoding_int32_INT32_littleEndian.mseed", {}},
    {"encoding_int32_Steim1_bigEndian.mseed", {}},
    {"encoding_int32_Steim2_bigEndian.mseed", {}},
    {"encoding_int32_Steim2_littleEndian.mseed", {}},
    {"encoding_nan_float32.mseed", {}},
    {"gaps.mseed", {}},
    {"not.mseed", {"is not miniSEED"}},
    {"not2.mseed", {"is not miniSEED"}},
    {"reclen_1024_without_sequence_numbers.mseed", {}},
    {"steim2.mseed", {}},
    {"test.mseed", {}},
    {"two_channels.mseed", {}},
};

class RealMseedFiles : public ::testing::TestWithParam<RealFile> {};

// Each file gives the segments mseed2sac writes: the same names (codes, quality, start), the
// same SAC header bytes, the same samples bit for bit; and exactly the lines expected of it.
TEST_P(RealMseedFiles, GiveTheTracesOfMseed2sac) {
    if (!testing::mseed2sacAvailable())
        GTEST_SKIP() << "mseed2sac is not installed";
    const RealFile& file = GetParam();
    const fs::path source = testing::mseedDataDir() / file.name;
    TempDir out;
    std::map<std::string, fs::path> written;
    for (const fs::path& p : testing::mseed2sac(source, out.path()))
        written[p.filename().string()] = p;

    ErrorLines errors;
    const MseedFile read = readMseedFile(source.string(), true, errors);
    ASSERT_EQ(read.traces.size(), written.size());
    for (const MseedTrace& trace : read.traces) {
        SCOPED_TRACE(trace.label());
        const std::string name = mseedSacFileName(trace);
        ASSERT_TRUE(written.count(name)) << name;
        const std::vector<unsigned char> theirs = testing::readAll(written[name]);
        ASSERT_GE(theirs.size(), static_cast<std::size_t>(kSacHeaderBytes));

        std::array<std::byte, kSacHeaderBytes> ours{};
        encodeSacHeader(mseedSacHeader(trace), ours);
        EXPECT_EQ(std::memcmp(ours.data(), theirs.data(), kSacHeaderBytes), 0)
            << "header differs from mseed2sac's";

        ASSERT_EQ(theirs.size(),
                  kSacHeaderBytes + 4 * static_cast<std::size_t>(trace.samples.size()));
        EXPECT_EQ(trace.sampleCount, trace.samples.size());
        std::vector<uint32_t> ourBits, theirBits(static_cast<std::size_t>(trace.samples.size()));
        for (float v : trace.samples.values())
            ourBits.push_back(std::bit_cast<uint32_t>(v));
        std::memcpy(theirBits.data(), theirs.data() + kSacHeaderBytes, 4 * theirBits.size());
        EXPECT_EQ(ourBits, theirBits);
    }

    ASSERT_EQ(errors.lines.size(), file.lines.size());
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
        EXPECT_TRUE(testing::startsWith(errors.lines[i],
                                        std::string(kLogReadMseed) + source.string() + " "))
            << errors.lines[i];
        EXPECT_NE(errors.lines[i].find(file.lines[i]), std::string::npos) << errors.lines[i];
    }
}

// Read without samples, a file gives the same segments, with their counts and times.
TEST_P(RealMseedFiles, HeadersAloneGiveTheSameSegments) {
    const RealFile& file = GetParam();
    const fs::path source = testing::mseedDataDir() / file.name;
    ErrorLines full, headers;
    const MseedFile withSamples = readMseedFile(source.string(), true, full);
    const MseedFile headerOnly = readMseedFile(source.string(), false, headers);
    ASSERT_EQ(headerOnly.traces.size(), withSamples.traces.size());
    for (std::size_t i = 0; i < headerOnly.traces.size(); ++i) {
        const MseedTrace& a = headerOnly.traces[i];
        const MseedTrace& b = withSamples.traces[i];
        EXPECT_EQ(a.label(), b.label());
        EXPECT_EQ(a.startMicroseconds, b.startMicroseconds);
        EXPECT_EQ(a.endMicroseconds, b.endMicroseconds);
        EXPECT_EQ(a.sampleCount, b.sampleCount);
        EXPECT_EQ(a.encoding, b.encoding);
        EXPECT_TRUE(a.samples.empty());
    }
    // Content that is no miniSEED at all is recognised as such from the headers.
    EXPECT_EQ(
        isMseedFile(source.string()),
        !withSamples.traces.empty() || std::string(file.name).find("ASCII") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, RealMseedFiles, ::testing::ValuesIn(kRealFiles),
                         [](const ::testing::TestParamInfo<RealFile>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// What the list and the window show of a trace: codes, microseconds, record facts.
TEST(MseedReader, KeepsCodesMicrosecondsAndRecordFacts) {
    ErrorLines errors;
    const MseedFile monn =
        readMseedFile((testing::mseedDataDir() / "1T_MONN_00_EDH.mseed").string(), true, errors);
    ASSERT_EQ(monn.traces.size(), 1u);
    EXPECT_EQ(monn.traces[0].label(), "1T.MONN.00.EDH");
    EXPECT_EQ(isoTime(monn.traces[0].startMicroseconds), "2019-04-01T18:43:00.003600");
    EXPECT_EQ(monn.traces[0].sampleRate, 125.0);

    const MseedFile two =
        readMseedFile((testing::mseedDataDir() / "two_channels.mseed").string(), true, errors);
    ASSERT_EQ(two.traces.size(), 2u);
    EXPECT_EQ(two.traces[0].label(), "BW.UH3..EHE");
    EXPECT_EQ(two.traces[1].label(), "BW.UH3..EHZ");

    const MseedFile little = readMseedFile(
        (testing::mseedDataDir() / "encoding_int32_Steim2_littleEndian.mseed").string(), true,
        errors);
    ASSERT_EQ(little.traces.size(), 1u);
    EXPECT_EQ(little.traces[0].encoding, "STEIM2");
    EXPECT_FALSE(little.traces[0].bigEndian);
    EXPECT_EQ(little.traces[0].recordLength, 256);
    EXPECT_TRUE(errors.lines.empty());
}

// Standard error of this process while `body` runs.
template <class Body>
std::string stderrOf(Body&& body) {
    std::fflush(stderr);
    TempDir dir;
    const std::string path = dir.file("stderr");
    FILE* capture = std::fopen(path.c_str(), "w+");
    const int saved = dup(2);
    dup2(fileno(capture), 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(capture);
    const std::vector<unsigned char> bytes = testing::readAll(path);
    return std::string(bytes.begin(), bytes.end());
}

// A record that cannot be decoded, and bytes that are no record between two records, are
// skipped with one line each; every other record is kept, and libmseed writes nothing to the
// terminal.
TEST(MseedReader, SkipsWhatCannotBeDecodedWithOneLineEach) {
    std::vector<std::byte> bytes = bytesOf(testing::mseedDataDir() / "test.mseed");
    ASSERT_EQ(bytes.size(), 8192u);
    // Record 1's blockette 1000 (at byte 48) names an encoding nobody knows.
    ASSERT_EQ(static_cast<int>(bytes[48]), 0x03);
    ASSERT_EQ(static_cast<int>(bytes[49]), 0xE8);
    bytes[52] = std::byte{99};
    // 200 bytes of text between the two records.
    std::vector<std::byte> junk(200, std::byte{'x'});
    bytes.insert(bytes.begin() + 4096, junk.begin(), junk.end());

    ErrorLines errors;
    MseedFile read;
    const std::string terminal =
        stderrOf([&] { read = parseMseed(bytes, "damaged.mseed", true, errors); });
    EXPECT_EQ(terminal, "");
    ASSERT_EQ(read.traces.size(), 1u);
    EXPECT_EQ(read.traces[0].sampleCount, 11947 - 5980);
    ASSERT_EQ(errors.lines.size(), 2u);
    EXPECT_TRUE(
        testing::startsWith(errors.lines[0], "ReadMiniSEED damaged.mseed record 1 at byte 0 "))
        << errors.lines[0];
    EXPECT_NE(errors.lines[0].find("skipped"), std::string::npos);
    EXPECT_NE(errors.lines[1].find("bytes 4096 to 4295 are not a miniSEED record"),
              std::string::npos)
        << errors.lines[1];
}

// A record whose header declares more samples of a fixed-width encoding than its bytes hold is
// skipped with one line (libmseed would read beyond it).
TEST(MseedReader, RefusesACountBeyondTheRecord) {
    std::vector<std::byte> bytes =
        bytesOf(testing::mseedDataDir() / "encoding_float64_Float64_bigEndian.mseed");
    // Record 1's sample count (bytes 30..31, big-endian) says 4000 samples of 8 bytes.
    bytes[30] = std::byte{0x0F};
    bytes[31] = std::byte{0xA0};
    ErrorLines errors;
    const MseedFile read = parseMseed(bytes, "count.mseed", true, errors);
    ASSERT_GE(errors.lines.size(), 1u);
    EXPECT_EQ(errors.lines[0],
              "ReadMiniSEED count.mseed record 1 at byte 0 declares 4000 samples, more than its "
              "256 bytes hold, skipped");
    for (const MseedTrace& trace : read.traces)
        EXPECT_EQ(trace.samples.size(), trace.sampleCount);
}

// A last record shorter than its blockette 1000 says is skipped with one line; the records
// before it are kept.
TEST(MseedReader, ReportsARecordCutShort) {
    std::vector<std::byte> bytes = bytesOf(testing::mseedDataDir() / "test.mseed");
    bytes.resize(6000);
    ErrorLines errors;
    const MseedFile read = parseMseed(bytes, "cut.mseed", true, errors);
    ASSERT_EQ(read.traces.size(), 1u);
    EXPECT_EQ(read.traces[0].sampleCount, 5980);
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_EQ(errors.lines[0],
              "ReadMiniSEED cut.mseed record 2 at byte 4096 is cut short (1904 of 4096 bytes), "
              "skipped");
}

// Records out of order (the second first) join into the one segment libmseed's trace list
// makes of them, with the samples in time order.
TEST(MseedReader, JoinsRecordsInTimeOrder) {
    const std::vector<std::byte> inOrder = bytesOf(testing::mseedDataDir() / "test.mseed");
    std::vector<std::byte> swapped(inOrder.begin() + 4096, inOrder.end());
    swapped.insert(swapped.end(), inOrder.begin(), inOrder.begin() + 4096);
    ErrorLines errors;
    const MseedFile a = parseMseed(inOrder, "in-order.mseed", true, errors);
    const MseedFile b = parseMseed(swapped, "swapped.mseed", true, errors);
    ASSERT_EQ(a.traces.size(), 1u);
    ASSERT_EQ(b.traces.size(), 1u);
    EXPECT_EQ(b.traces[0].startMicroseconds, a.traces[0].startMicroseconds);
    EXPECT_EQ(b.traces[0].sampleCount, 11947);
    EXPECT_TRUE(std::equal(a.traces[0].samples.values().begin(), a.traces[0].samples.values().end(),
                           b.traces[0].samples.values().begin(),
                           b.traces[0].samples.values().end()));
    EXPECT_TRUE(errors.lines.empty());
}

// A SAC file, an empty file and a short text are not miniSEED.
TEST(MseedReader, DetectsByContent) {
    EXPECT_FALSE(isMseedFile((testing::sacDataDir() / "test.sac").string()));
    EXPECT_FALSE(looksLikeMseed({}));
    const std::string text = "000001D this is a line of text that only starts like a record";
    EXPECT_FALSE(looksLikeMseed(std::as_bytes(std::span(text))));
    const std::vector<std::byte> record = bytesOf(testing::mseedDataDir() / "gaps.mseed");
    EXPECT_TRUE(looksLikeMseed(record));
}

}  // namespace
}  // namespace kalvo

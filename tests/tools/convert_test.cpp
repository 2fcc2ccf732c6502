/*
 * Runs oneColumnText and convertTraces on small SAC files built in memory and compares what comes
 * out with hand-written text, byte-swapped twins and the readings of outside programs. The fixture
 * writes each file into a temporary folder, loads it and queues it in one request; a test then
 * sets the option, calls convertTraces and looks at the written and skipped lists, the disk and
 * the captured log. Copies go into a subfolder named after the request's reference time, while
 * overwriting touches the source file alone. Since the request holds loaded samples, a test may
 * change or remove a file after queuing it.
 */
#include "tools/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "sac/byte_order.h"
#include "sac/sac_bytes.h"
#include "signal/number_text.h"
#include "support/independent_reader.h"
#include "support/test_support.h"
#include "tools/tool_fixtures.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::entriesOf;
using testing::LogCapture;
using testing::readAll;
using testing::SacBytes;
using testing::startsWith;
using testing::TempDir;
using testing::writeAll;

// Takes the bytes as they stand, so a comparison also covers the \r\n at the end of each line.
std::string textOf(const fs::path& path) {
    const std::vector<unsigned char> bytes = readAll(path);
    return std::string(bytes.begin(), bytes.end());
}

// The worked example: station ABCD, component BHZ, three samples, 2006 day 62 12:05:07.250.
SacBytes exampleBytes() {
    // The positions count bytes from 1: word w of the SAC header starts at 4w + 1, so nzyear, word
    // 70, is at 281.
    SacBytes bytes({1.5f, -0.25f, 0.0f});
    bytes.text(441, "ABCD", 8).text(601, "BHZ", 8);
    bytes.real(125, 38.5f).real(129, 27.25f).real(1, 0.01f);
    // Day 62 of 2006 is 3 March (31 + 28 + 3), the same minute as the fixture's reference time.
    bytes.integer(281, 2006).integer(285, 62).integer(289, 12).integer(293, 5);
    bytes.integer(297, 7).integer(301, 250);
    return bytes;
}

// Twelve header lines, then one line for each sample. Names keep their padding to eight
// characters, the day has three digits, and a number that is not negative starts with a blank
// where the minus sign would be, zero included.
const char* const kExampleText =
    "Station Name         : ABCD    \r\n"
    "Component Name       : BHZ     \r\n"
    "Stn Latitude         : 38.5\r\n"
    "Stn Longitude        : 27.25\r\n"
    "No. of Data Points   : 3\r\n"
    "Sampling Interval    : 0.01\r\n"
    "File Type            : 1\r\n"
    " (1) Time Sequence \r\n"
    " (2) Spectral File (Real-Imaginary) \r\n"
    " (3) Spectral File (Amplitude-Phase) \r\n"
    "Year,Julienday       : 2006,062\r\n"
    "hh:mm:ss.msec        : 12:05:07.250\r\n"
    " 1.5 \r\n"
    "-0.25 \r\n"
    " 0 \r\n";

// A folder with SAC files, loaded as the window loads them, and the request over them.
class ConvertRun : public ::testing::Test {
  protected:
    // The file is written first and loaded from disk, so header and samples in the request are
    // what the loader made of it. Later changes to the file do not reach the request.
    std::string add(const std::string& name, const std::vector<unsigned char>& bytes) {
        const std::string path = dir.file(name);
        writeAll(path, bytes);
        testing::LoadedTrace t = testing::loadTrace(path);
        request.traces.push_back({path, t.header, t.samples, true});
        return path;
    }
    // The fixed reference time makes the output folder predictable: 12:05 on 3 March 2006 gives
    // names starting with 200603031205.
    void SetUp() override {
        request.currentFolder = dir.path().string() + "/";
        request.refTime = DateTime::fromParts({2006, 3, 3, 12, 5, 0});
        request.applyToAll = true;
    }
    // The stamp stops at the minute; the suffix, txt or ux, tells the two kinds of output apart.
    fs::path folder(const std::string& suffix) const {
        return dir.path() / ("200603031205" + suffix);
    }

    LogCapture log;
    TempDir dir;
    ConvertRequest request;
};

TEST(OneColumnText, DataLinesByFileType) {
    SacHeader h;
    const SampleArray four = SampleArray::fromValues(std::vector<float>{1.5f, -1.0f, 2.5f, -2.0f});
    // Sets type and count anew on the shared header, so each call starts from four samples
    // whatever the call before left there.
    auto dataOf = [&](int32_t iftype) {
        h.iftype = iftype;
        h.npts = 4;
        return oneColumnText(h, four, false);
    };
    // Spectral: m = n / 2 lines pairing value j with value m + j, each printed number followed
    // by a blank, after the tab-separated column titles.
    EXPECT_EQ(dataOf(2), "Real\tImaginary\r\n 1.5  2.5 \r\n-1 -2 \r\n");
    // With n = 4, m is 2: the first line takes values 0 and 2 (1.5 and 2.5), the second values 1
    // and 3 (-1 and -2). Only the titles differ from type 2.
    EXPECT_EQ(dataOf(3), "Amplitude\tPhase\r\n 1.5  2.5 \r\n-1 -2 \r\n");
    EXPECT_EQ(dataOf(1), " 1.5 \r\n-1 \r\n 2.5 \r\n-2 \r\n");
    // A type other than 1, 2 or 3 gives no data lines and no titles; -12345 is the SAC mark for an
    // undefined field.
    EXPECT_EQ(dataOf(4), "");
    EXPECT_EQ(dataOf(-12345), "");

    // More samples declared than held is refused rather than read past the array.
    h.iftype = 1;
    h.npts = 5;
    EXPECT_THROW(oneColumnText(h, four, false), std::length_error);
}

TEST(OneColumnText, LongTracesKeepEveryLineInOrder) {
    // Long traces are formatted in blocks side by side; no line may be lost, doubled or moved.
    std::vector<float> values(200'003);
    // The size of each value is its index, so a moved or doubled line shows, and the alternating
    // sign exercises both line beginnings. A float holds whole numbers of this size exactly.
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = static_cast<float>(k) * (k % 2 == 0 ? 1.0f : -1.0f);
    SacHeader h;
    h.iftype = 1;
    h.npts = static_cast<int32_t>(values.size());
    const std::string text = oneColumnText(h, SampleArray::fromValues(values), false, ",");
    // Built by one plain loop in index order, which gives the blocks a sequential result to match.
    std::string expected;
    for (float v : values)
        expected += (v < 0 ? "" : " ") + shortestNumberText(v, ",") + " \r\n";
    // EXPECT_EQ would print both texts on a failure, 200,003 lines each.
    EXPECT_TRUE(text == expected);
}

TEST_F(ConvertRun, OneColumnTextOfTheWorkedExample) {
    add("abcd.bhz", exampleBytes().bytes());
    // The expected text has points in 38.5 and -0.25, so the separator is set here.
    request.decimalPoint = ".";
    const ConvertResult result = convertTraces(request, testing::errorLog());

    // The output name is the source's file name in capitals with .txt behind it.
    const fs::path text = folder("txt") / "ABCD.BHZ.txt";
    ASSERT_EQ(result.written, std::vector<std::string>{text.string()});
    EXPECT_TRUE(result.skipped.empty());
    EXPECT_EQ(textOf(text), kExampleText);
    EXPECT_TRUE(log.lines().empty());

    // A second run writes the same file anew: nothing of a longer earlier file stays.
    writeAll(text, std::vector<unsigned char>(5000, 'x'));
    convertTraces(request, testing::errorLog());
    EXPECT_EQ(textOf(text), kExampleText);
    EXPECT_EQ(entriesOf(folder("txt")), std::set<std::string>{"ABCD.BHZ.txt"});
}

TEST_F(ConvertRun, SpectralTraceShowsTheDoubledCountAndPairsTheHalves) {
    std::vector<float> values(200);
    for (int k = 0; k < 200; ++k)
        values[static_cast<size_t>(k)] = static_cast<float>(k + 1);
    // The header count is then set to 100 with 200 floats behind it, as a spectral file counts the
    // values of one half. The text must show 200.
    SacBytes bytes(values);
    bytes.integer(317, 100).integer(341, 2);
    add("spectral.sac", bytes.bytes());
    convertTraces(request, testing::errorLog());

    const std::string text = textOf(folder("txt") / "SPECTRAL.SAC.txt");
    EXPECT_NE(text.find("No. of Data Points   : 200\r\n"), std::string::npos);
    EXPECT_NE(text.find("File Type            : 2\r\n"), std::string::npos);
    const std::size_t titles = text.find("Real\tImaginary\r\n");
    ASSERT_NE(titles, std::string::npos);
    // The title line is 16 characters long: 4 + tab + 9 + \r\n.
    const std::string data = text.substr(titles + 16);
    // Here m is 100, so value 1 stands beside 101, and the last line holds 100 and 200.
    EXPECT_TRUE(startsWith(data, " 1  101 \r\n 2  102 \r\n"));
    EXPECT_TRUE(data.ends_with(" 100  200 \r\n"));
    EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 100);
}

TEST_F(ConvertRun, TheRangeIsTheCurrentTraceUnlessApplyToAll) {
    add("a.sac", SacBytes({1.0f}).bytes());
    add("b.sac", SacBytes({2.0f}).bytes());
    add("c.sac", SacBytes({3.0f}).bytes());
    request.traces[2].checked = false;

    request.applyToAll = false;
    // The index counts from 0, so 1 is b.sac.
    request.currentIndex = 1;
    EXPECT_EQ(convertTraces(request, testing::errorLog()).written.size(), 1u);
    EXPECT_EQ(entriesOf(folder("txt")), std::set<std::string>{"B.SAC.txt"});

    // The current trace unchecked: nothing happens.
    request.currentIndex = 2;
    ConvertResult none = convertTraces(request, testing::errorLog());
    EXPECT_TRUE(none.written.empty());
    ASSERT_EQ(none.skipped.size(), 1u);
    // An unchecked current trace is reported to the caller as skipped but gives no log line, as
    // the empty log at the end confirms.
    EXPECT_FALSE(none.skipped[0].logged);

    request.applyToAll = true;
    const ConvertResult all = convertTraces(request, testing::errorLog());
    // c.sac stays out because it is unchecked; B.SAC.txt exists from the first run and is written
    // again.
    EXPECT_EQ(all.written.size(), 2u);
    EXPECT_EQ(entriesOf(folder("txt")), (std::set<std::string>{"A.SAC.txt", "B.SAC.txt"}));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ConvertRun, TextLoadsAsATimeSeriesInNumpy) {
    // Debian's python3-numpy is for the system's python, which another one may shadow.
    std::string python;
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        // Only the exit status counts: the import fails with a nonzero status when python or numpy
        // is absent, and the output is thrown away.
        const std::string probe = std::string(candidate) + " -c 'import numpy' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) {
            python = candidate;
            break;
        }
    }
    if (python.empty())
        FAIL() << "numpy (python3-numpy) is not installed: scripts/setup installs it";
    std::vector<float> values;
    // Every seventh value is raised by 1e9, so the text mixes numbers below 100 with ones of ten
    // digits.
    for (int k = 0; k < 500; ++k)
        values.push_back(static_cast<float>(k) * 0.37f - 90.0f + (k % 7 == 0 ? 1e9f : 0.0f));
    add("wave.sac", SacBytes(values).bytes());
    convertTraces(request, testing::errorLog());

    const fs::path text = folder("txt") / "WAVE.SAC.txt";
    const fs::path out = dir.path() / "numpy.txt";
    // Skips the twelve header lines, parses the values as 32-bit floats and writes their bit
    // patterns as whole numbers, so the way back into this test adds no rounding of its own.
    const std::string command = python +
                                " -c \"import numpy, sys; "
                                "a = numpy.loadtxt(sys.argv[1], skiprows=12, dtype=numpy.float32); "
                                "numpy.savetxt(sys.argv[2], a.view(numpy.uint32), fmt='%d')\" '" +
                                text.string() + "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::vector<float> read;
    for (uint32_t bits; in >> bits;)
        read.push_back(std::bit_cast<float>(bits));
    // Seven significant digits: each value comes back to within a millionth of itself.
    ASSERT_EQ(read.size(), values.size());
    for (std::size_t k = 0; k < values.size(); ++k)
        EXPECT_NEAR(read[k], values[k], std::fabs(values[k]) * 1e-6) << "line " << 13 + k;
}

TEST_F(ConvertRun, PcToUnixWritesTheBigEndianTwinIntoTheUxFolder) {
    const SacBytes bytes = exampleBytes();
    const std::string source = add("abcd.bhz", bytes.bytes());
    request.option = ConvertOption::PcToUnix;
    const ConvertResult result = convertTraces(request, testing::errorLog());

    const fs::path copy = folder("ux") / "ABCD.BHZ.ux";
    ASSERT_EQ(result.written, std::vector<std::string>{copy.string()});
    EXPECT_EQ(readAll(copy), bytes.swapped());
    EXPECT_EQ(readAll(source), bytes.bytes());
    // Besides the byte comparison, the program's own classifier must take the copy for big-endian.
    EXPECT_EQ(classifySacFile(copy.string(), testing::errorLog()), kMotorola);
    EXPECT_TRUE(log.lines().empty());

    // A second run over a longer copy of that name replaces it whole; a file the tool could
    // not have written is not replaced.
    writeAll(copy, SacBytes(std::vector<float>(500, 1.0f)).swapped());
    convertTraces(request, testing::errorLog());
    EXPECT_EQ(readAll(copy), bytes.swapped());
    // 2000 equal bytes do not form a SAC file, so this content must survive the run, with one
    // skipped entry.
    const std::vector<unsigned char> other(2000, 0x11);
    writeAll(copy, other);
    EXPECT_EQ(convertTraces(request, testing::errorLog()).skipped.size(), 1u);
    EXPECT_EQ(readAll(copy), other);
    EXPECT_EQ(entriesOf(folder("ux")), std::set<std::string>{"ABCD.BHZ.ux"});
}

TEST_F(ConvertRun, PcToUnixCopyIsReadByAnIndependentReader) {
    if (!testing::independentReaderAvailable())
        FAIL() << "sac2mseed and mseed2sac are not installed: scripts/setup installs them";
    std::vector<float> values;
    // The remainders run from 0 to 2000, so the values lie between -1000.25 and 999.75 in steps
    // that a float holds exactly; the samples can be compared without a tolerance.
    for (int k = 0; k < 3000; ++k)
        values.push_back(static_cast<float>((k * 7919) % 2001) - 1000.25f);
    SacBytes bytes = exampleBytes();
    bytes.setSamples(values).integer(317, 3000).text(609, "KV", 8);
    add("abcd.bhz", bytes.bytes());
    request.option = ConvertOption::PcToUnix;
    convertTraces(request, testing::errorLog());

    const auto other = testing::readIndependently(folder("ux") / "ABCD.BHZ.ux");
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->network, "KV");
    EXPECT_EQ(other->station, "ABCD");
    EXPECT_EQ(other->channel, "BHZ");
    EXPECT_EQ(other->start, "2006,062,12:05:07.250");
    // The rate follows from the 32-bit delta in the file, which is not exactly 0.01, so the
    // expected value divides by 0.01f too.
    EXPECT_DOUBLE_EQ(other->sampleRate, 1.0 / 0.01f);
    EXPECT_EQ(other->samples, values);
}

TEST_F(ConvertRun, OverwriteReplacesTheFileByItsBigEndianForm) {
    const SacBytes bytes = exampleBytes();
    const std::string source = add("abcd.bhz", bytes.bytes());
    request.option = ConvertOption::PcToUnix;
    request.overwrite = true;
    const ConvertResult result = convertTraces(request, testing::errorLog());

    EXPECT_EQ(result.written, std::vector<std::string>{source});
    EXPECT_EQ(readAll(source), bytes.swapped());
    // Only the file itself: no temporary file, no folder.
    EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"abcd.bhz"});
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(log.lines().empty());

    // A file that is big-endian already is what was asked for: left alone, without a log line.
    const ConvertResult again = convertTraces(request, testing::errorLog());
    EXPECT_TRUE(again.written.empty());
    ASSERT_EQ(again.skipped.size(), 1u);
    EXPECT_FALSE(again.skipped[0].logged);
    EXPECT_EQ(readAll(source), bytes.swapped());

    // A file the user protects stays as it is, with one line.
    const std::string link = dir.file("link.sac");
    fs::create_symlink(source, link);
    // Little-endian again, so the link is the only thing that can stop this run.
    writeAll(source, bytes.bytes());
    request.traces[0].path = link;
    const ConvertResult refused = convertTraces(request, testing::errorLog());
    EXPECT_TRUE(refused.written.empty());
    EXPECT_EQ(readAll(source), bytes.bytes());
    // The capture spans the whole test: a count of one also shows that the runs before added
    // nothing.
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(startsWith(log.messages()[0], "Convert \"" + link + "\" is reached through"));
    fs::remove(link);
    request.traces[0].path = source;
    writeAll(source, bytes.swapped());

    // As a copy it is copied as it is.
    request.overwrite = false;
    convertTraces(request, testing::errorLog());
    EXPECT_EQ(readAll(folder("ux") / "ABCD.BHZ.ux"), bytes.swapped());
}

TEST_F(ConvertRun, AFileThatIsNotConvertedIsLoggedAndTheRunGoesOn) {
    // delta outside 0.00001 < delta <= 200, a file gone since the load, a good one.
    const std::vector<unsigned char> badDelta = exampleBytes().real(1, 0.00001f).bytes();
    const std::string refused = add("bad.sac", badDelta);
    const std::string gone = add("gone.sac", SacBytes().bytes());
    fs::remove(gone);
    add("good.sac", SacBytes().bytes());

    // The copy round leaves good.sac as it was, so the in-place round still finds a little-endian
    // file to turn.
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "in place" : "copy");
        // A capture for each round, so the two expected lines are counted afresh.
        LogCapture runLog;
        request.option = ConvertOption::PcToUnix;
        request.overwrite = overwrite;
        const ConvertResult result = convertTraces(request, testing::errorLog());

        ASSERT_EQ(result.written.size(), 1u);
        EXPECT_TRUE(result.written[0].ends_with(overwrite ? "/good.sac" : "/GOOD.SAC.ux"));
        ASSERT_EQ(result.skipped.size(), 2u);
        // Skipped entries carry the index in the request's traces, in request order.
        EXPECT_EQ(result.skipped[0].trace, 0);
        EXPECT_EQ(result.skipped[1].trace, 1);
        const std::vector<std::string> lines = runLog.messages();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(startsWith(lines[0], "Convert \"" + refused + "\" not converted: delta"));
        EXPECT_TRUE(startsWith(lines[1], "Convert ")) << lines[1];
        EXPECT_EQ(readAll(refused), badDelta);
    }
    EXPECT_EQ(entriesOf(folder("ux")), std::set<std::string>{"GOOD.SAC.ux"});

    // The text export of a missing file works from memory.
    LogCapture textLog;
    request.option = ConvertOption::OneColumnText;
    // All three are written: neither the refused delta nor the missing file stops the text export.
    EXPECT_EQ(convertTraces(request, testing::errorLog()).written.size(), 3u);
}

}  // namespace
}  // namespace kalvo

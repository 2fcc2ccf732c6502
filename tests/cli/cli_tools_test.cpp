/*
 * Runs the cut, convert, merge and header commands of the built program on small SAC files and
 * checks the written files, the status and the printed lines. The samples count 1, 2, 3 and so on,
 * so a value tells which source sample it was: sample s holds s + 1. Expected positions are worked
 * out from the start times of the traces, which begin at 12:05:37 unless a test moves them. --from
 * and --to count in seconds from 12:05:00, the full minute before the first trace.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "cli/cli_fixtures.h"
#include "sac/sac_header.h"
#include "support/kalvo_run.h"
#include "support/recorded_time.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::KalvoRun;
using testing::linesOf;
using testing::LogCapture;
using testing::runKalvo;
using testing::TempDir;
using testing::TinySac;

SacHeader headerOf(const std::string& path) {
    BinaryFile file = BinaryFile::openRead(path);
    return file.readHeader();
}

// index counts from 0, and a sample takes four bytes. The read goes straight to that position
// without looking at npts, so the caller has to stay within the file.
float sampleOf(const std::string& path, int index) {
    BinaryFile file = BinaryFile::openRead(path);
    return file.readReal(kFirstSamplePosition + 4 * index);
}

// Two ten-second traces at 100 Hz, samples 1, 2, 3, ...: STA.BHZ from 12:05:37 and STB.BHN
// from 12:05:38 (referenceTime 12:05:00, offsets 37 and 38).
void writeTwoTraces(const std::string& folder) {
    // A lasts until 12:05:46.99 and B until 12:05:47.99, so both cover 39 to 42 s, while 37 to 38
    // s is in A alone.
    TinySac().length(1000).write(folder + "/A.SAC");
    TinySac().length(1000).station("STB", "BHN").start(12, 5, 38).write(folder + "/B.SAC");
}

class CliToolsTest : public ::testing::Test {
  protected:
    // A missing program skips these tests, where the fixture CliTest fails. GTEST_SKIP in SetUp
    // also keeps the test body from running.
    void SetUp() override {
        if (testing::kalvoProgram().empty() || !fs::exists(testing::kalvoProgram()))
            GTEST_SKIP() << "KALVO_TEST_BINARY_DIR does not name a build with src/kalvo";
    }
    std::string folder(const std::string& name) {
        fs::create_directories(dir.path() / name);
        return (dir.path() / name).string();
    }
    LogCapture log;
    TempDir dir;
};

// The header has to be read first, as its npts gives the size of the vector that readSamples
// fills.
std::vector<float> samplesOf(const std::string& path) {
    BinaryFile file = BinaryFile::openRead(path);
    std::vector<float> values(static_cast<std::size_t>(file.readHeader().npts));
    file.readSamples(kFirstSamplePosition, values);
    return values;
}

// Traces whose starts have milliseconds, a sub-millisecond b and a b of seconds, with samples
// 1, 2, 3, ... (sample s holds s + 1): every sample written lies, by the header written, where
// the source's header says it was recorded.
TEST_F(CliToolsTest, CutKeepsEverySampleAtItsRecordedTime) {
    const std::string cases = folder("cases");
    TinySac a;
    a.length(1000).header.nzmsec = 250;
    a.write(cases + "/A.SAC");
    TinySac b;
    b.length(1000).station("STB", "BHN").start(12, 5, 38).header.nzmsec = 735;
    // B's first sample is at 38.735 + 0.0123 = 38.7473 s, after the start of the range, so its cut
    // begins with its own first sample.
    b.header.b = 0.0123f;
    b.header.iztype = SacZeroType::IO;
    b.write(cases + "/B.SAC");
    TinySac c;
    // b = 5 puts the first sample at 12:05:38, five seconds after the header's time of 12:05:33.
    c.length(2000).station("STC", "BHE").start(12, 5, 33).header.b = 5.0f;
    c.write(cases + "/C.SAC");
    std::map<std::string, SacHeader> sources;
    for (const char* name : {"A.SAC", "B.SAC", "C.SAC"})
        sources[name] = headerOf(cases + "/" + name);

    SacHeader reference = TinySac().start(12, 5, 0).header;  // referenceTime 12:05:00
    // The times stay long double until two of them have been subtracted; narrowing to double
    // before that could use up part of the tolerance of 1e-6.
    const long double rangeStart = testing::recordedSeconds(reference, 0) + 38.5071L;
    const long double rangeEnd = testing::recordedSeconds(reference, 0) + 41.2L;
    const KalvoRun run = runKalvo({"cut", cases, "--from", "38.5071", "--to", "41.2"});
    EXPECT_EQ(run.status, 0) << run.err;
    int written = 0;
    for (const auto& entry : fs::directory_iterator(cases + "/cut01")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        // Output names are the source name followed by the start time, so the first five
        // characters, such as A.SAC, find the source. at() throws on an unknown name.
        const SacHeader& source = sources.at(name.substr(0, 5));
        const SacHeader out = headerOf(entry.path().string());
        const std::vector<float> values = samplesOf(entry.path().string());
        ASSERT_FALSE(values.empty());
        // values[k] - 1 is the index the sample had in the source. In A.SAC the sample nearest to
        // the range start is at 37.25 + 126 * 0.01 = 38.51 s, so the first value is 127 and must
        // still be recorded at 38.51 s.
        for (std::size_t k = 0; k < values.size(); ++k)
            ASSERT_NEAR(static_cast<double>(
                            testing::recordedSeconds(out, static_cast<int64_t>(k)) -
                            testing::recordedSeconds(source, static_cast<int64_t>(values[k]) - 1)),
                        0.0, 1e-6)
                << "sample " << k;
        // The nearest samples to 12:05:38.5071 and 12:05:41.2 (or the source's own ends).
        const auto last = static_cast<int64_t>(values.size()) - 1;
        // A trace that begins after the range starts is measured against its own first sample; the
        // end is treated in the same way.
        const double first =
            static_cast<double>(testing::recordedSeconds(out, 0) -
                                std::max(rangeStart, testing::recordedSeconds(source, 0)));
        const double end = static_cast<double>(
            testing::recordedSeconds(out, last) -
            std::min(rangeEnd, testing::recordedSeconds(source, source.npts - 1)));
        // Half the sample interval of 0.01 s: a sample further off than that is not the nearest
        // one.
        EXPECT_LE(std::fabs(first), 0.005 + 1e-6);
        EXPECT_LE(std::fabs(end), 0.005 + 1e-6);
        // A start that moves past a full second has to carry into the seconds, leaving nzmsec
        // within 0 to 999.
        EXPECT_GE(out.nzmsec, 0);
        EXPECT_LE(out.nzmsec, 999);
        ++written;
    }
    // Without the count an empty cut folder would pass, as the loop checks nothing then.
    EXPECT_EQ(written, 3);
}

TEST_F(CliToolsTest, CutWritesTheRangeOfEveryTraceAndNamesEachFile) {
    const std::string seconds = folder("seconds");
    const std::string times = folder("times");
    writeTwoTraces(seconds);
    writeTwoTraces(times);

    const KalvoRun run = runKalvo({"cut", seconds, "--from", "39", "--to", "42"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{
                                    "cut folder " + seconds + "/cut01",
                                    seconds + "/cut01/A.SAC20200409120539",
                                    seconds + "/cut01/B.SAC20200409120539",
                                }));
    // A: samples 200..500 of the file (39 s is 2 s into it); B: 100..400.
    const std::string a = seconds + "/cut01/A.SAC20200409120539";
    // Both ends are included: 3 s at 100 Hz is 300 intervals and 301 samples.
    EXPECT_EQ(headerOf(a).npts, 301);
    EXPECT_EQ(sampleOf(a, 0), 201.0f);
    EXPECT_EQ(sampleOf(seconds + "/cut01/B.SAC20200409120539", 0), 101.0f);

    // The same range as ISO times gives the same files.
    const KalvoRun iso = runKalvo(
        {"cut", times, "--start", "2020-04-09T12:05:39.000", "--end", "2020-04-09 12:05:42Z"});
    // The start is written with a T, the end with a blank and a Z. Both forms are accepted and
    // read on the same clock as the trace times.
    EXPECT_EQ(iso.status, 0) << iso.err;
    EXPECT_EQ(testing::folderContents(times + "/cut01"),
              testing::folderContents(seconds + "/cut01"));

    // A second run takes the next folder; --only picks by station, either case.
    const KalvoRun only =
        runKalvo({"cut", seconds, "--from", "39.5", "--to", "40", "--only", "stb.bhn"});
    EXPECT_EQ(only.status, 0) << only.err;
    // The file name has whole seconds, so it is the same as in cut01 although this cut starts at
    // 39.5 s; the half second is in nzmsec.
    EXPECT_EQ(linesOf(only.out), (std::vector<std::string>{
                                     "cut folder " + seconds + "/cut02",
                                     seconds + "/cut02/B.SAC20200409120539",
                                 }));
    EXPECT_EQ(headerOf(seconds + "/cut02/B.SAC20200409120539").nzmsec, 500);
}

TEST_F(CliToolsTest, CutReportsTracesLeftOutAndStationsNotFound) {
    const std::string cases = folder("cases");
    writeTwoTraces(cases);
    // 37.2 to 37.9 s lies before B begins: A is cut, B is left out with a line.
    const KalvoRun run =
        runKalvo({"cut", cases, "--from", "37.2", "--to", "37.9", "--only", "STA", "STB", "STC"});
    // Something that fails gives status 1, but A is still cut: stdout has the folder and its one
    // file.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(linesOf(run.out).size(), 2u) << run.out;
    const std::vector<std::string> errors = run.errLines();
    ASSERT_EQ(errors.size(), 2u) << run.err;
    // The line for the station that was not found comes before the one for the trace left out.
    EXPECT_EQ(errors[0], "kalvo: --only STC: no such trace in " + cases + "/");
    EXPECT_TRUE(testing::startsWith(errors[1], "kalvo: saveCorpedData ")) << errors[1];
    EXPECT_NE(errors[1].find("B.SAC"), std::string::npos);
    EXPECT_EQ(log.messages().size(), 2u);
}

TEST_F(CliToolsTest, CutWithOverwriteRewritesEachFileToItsLastValue) {
    const std::string cases = folder("cases");
    writeTwoTraces(cases);
    const KalvoRun run = runKalvo({"cut", cases, "--from", "39", "--to", "42", "--overwrite"});
    EXPECT_EQ(run.status, 0) << run.err;
    // No cut folder is named, because the sources themselves are rewritten.
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{cases + "/A.SAC", cases + "/B.SAC"}));
    // 632 header bytes and 301 samples: the file has to be shortened, as the old 1000 samples
    // would leave 4632 bytes.
    EXPECT_EQ(fs::file_size(cases + "/A.SAC"), 632u + 4 * 301);
    EXPECT_EQ(headerOf(cases + "/A.SAC").npts, 301);
    EXPECT_EQ(sampleOf(cases + "/A.SAC", 0), 201.0f);
    EXPECT_EQ(testing::entriesOf(cases), (std::set<std::string>{"A.SAC", "B.SAC"}));
}

// Bytes each file was read for, by its path, from a trace of the system calls with the paths
// of their descriptors (strace -y).
std::map<std::string, int64_t> bytesReadPerFile(const std::string& trace) {
    std::map<std::string, int64_t> bytes;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        // A traced line looks like read(3</tmp/A.SAC>, "...", 4096) = 632: the path lies between <
        // and ">, ", the byte count after the last " = ". The last one is taken because the
        // printed buffer may contain the same characters.
        const auto call = line.find_first_of('(');
        const auto open = line.find('<', call);
        const auto close = line.find(">, ", open);
        const auto result = line.rfind(" = ");
        // A find that starts at npos gives npos, so one check after the four searches is enough. A
        // line without a result, such as a call that was interrupted in the trace, is left out.
        if (call == std::string::npos || open == std::string::npos || close == std::string::npos ||
            result == std::string::npos || result < close)
            continue;
        bytes[line.substr(open + 1, close - open - 1)] += std::atoll(line.c_str() + result + 3);
    }
    return bytes;
}

TEST_F(CliToolsTest, CutAndConvertOfSomeTracesReadOnlyTheBytesTheyNeed) {
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
    constexpr int64_t kSamples = 200'000;  // 800 KB a file
    // Eight headers, 5056 bytes, are the allowance for reading headers. That is small against the
    // 800000 bytes of samples, so reading a whole trace needlessly breaks the limit.
    constexpr int64_t kHeaderReads = 8 * kSacHeaderBytes;
    struct Case {
        std::vector<std::string> options;
        // Most bytes read of each of A, B and C: a few headers and what the command needs.
        std::array<int64_t, 3> most;
        const char* output;  // a file it writes
    };
    const std::vector<Case> cases{
        // The 101 samples of the range.
        {{"cut", "--from", "39", "--to", "40"},
         {kHeaderReads + 4 * 101, kHeaderReads + 4 * 101, kHeaderReads + 4 * 101},
         "cut01/C.SAC20200409120539"},
        // All samples of the one trace converted.
        {{"convert", "--to", "text", "--only", "STB"},
         {kHeaderReads, kHeaderReads + 4 * kSamples, kHeaderReads},
         "202004091205txt/B.SAC.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0]);
        const std::string where = folder(c.options[0]);
        // One has nvhdr 5, which the load corrects in the file.
        TinySac().length(kSamples).write(where + "/A.SAC");
        TinySac().length(kSamples).station("STB", "BHN").write(where + "/B.SAC");
        TinySac old;
        old.header.nvhdr = 5;
        old.length(kSamples).station("STC", "BHE").write(where + "/C.SAC");
        // Lies beside the folder under test, so the trace is not among the files the command sees.
        // The name hides the fixture's log inside this loop.
        const std::string log = dir.path() / (c.options[0] + ".calls");
        // The leak checker of the sanitizer build cannot run under a tracer.
        std::string command =
            "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -e "
            "trace=read,pread64,readv,preadv,preadv2 -o '" +
            log + "' '" + testing::kalvoProgram() + "' " + c.options[0] + " '" + where + "'";
        // The folder goes right after the subcommand and the options follow, since --only takes
        // several values and could take a path put after them for one more.
        for (std::size_t i = 1; i < c.options.size(); ++i)
            command += " " + c.options[i];
        // strace passes on the exit status of the program it runs, so 0 means the command
        // succeeded as well.
        ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
        const std::vector<unsigned char> calls = testing::readAll(log);
        const std::map<std::string, int64_t> bytes =
            bytesReadPerFile(std::string(calls.begin(), calls.end()));
        const std::array<std::string, 3> names{"A.SAC", "B.SAC", "C.SAC"};
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto found = bytes.find(where + "/" + names[i]);
            ASSERT_NE(found, bytes.end()) << names[i];
            EXPECT_LE(found->second, c.most[i]) << names[i];
            // The lower limit is one header plus the needed samples: for the cut 632 + 404 = 1036
            // bytes. It shows that the trace caught the reads that count.
            EXPECT_GE(found->second, c.most[i] - kHeaderReads + kSacHeaderBytes) << names[i];
        }
        // Browsing's correction is still made, and the output is there.
        EXPECT_EQ(headerOf(where + "/C.SAC").nvhdr, 6);
        EXPECT_TRUE(fs::exists(where + "/" + c.output)) << c.output;
    }
}

TEST_F(CliToolsTest, ConvertWritesTextOrBigEndianFiles) {
    const std::string cases = folder("cases");
    writeTwoTraces(cases);

    const KalvoRun text = runKalvo({"convert", cases, "--to", "text"});
    EXPECT_EQ(text.status, 0) << text.err;
    const std::string txt = cases + "/202004091205txt/";
    EXPECT_EQ(linesOf(text.out), (std::vector<std::string>{txt + "A.SAC.txt", txt + "B.SAC.txt"}));
    const std::vector<unsigned char> bytes = testing::readAll(txt + "A.SAC.txt");
    const std::vector<std::string> lines = linesOf(std::string(bytes.begin(), bytes.end()));
    // Twelve heading lines, then one line per sample, so sample s stands at lines[12 + s] and the
    // last one at 1011.
    ASSERT_EQ(lines.size(), 12u + 1000u);
    // linesOf splits at the line feed, so the carriage return of a CRLF ending stays in the text.
    EXPECT_EQ(lines[0], "Station Name         : STA     \r");
    EXPECT_EQ(lines[12], " 1 \r");
    EXPECT_EQ(lines[1011], " 1000 \r");

    const KalvoRun copies = runKalvo({"convert", cases, "--to", "big-endian", "--only", "STB"});
    EXPECT_EQ(copies.status, 0) << copies.err;
    EXPECT_EQ(linesOf(copies.out), (std::vector<std::string>{cases + "/202004091205ux/B.SAC.ux"}));
    const KalvoRun listed = runKalvo({"list", cases + "/202004091205ux"});
    EXPECT_NE(listed.out.find("MOTOROLA"), std::string::npos) << listed.out;

    const KalvoRun inPlace =
        runKalvo({"convert", cases, "--to", "big-endian", "--overwrite", "--only", "STA"});
    EXPECT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_EQ(linesOf(inPlace.out), (std::vector<std::string>{cases + "/A.SAC"}));
    const KalvoRun after = runKalvo({"list", cases, "--json"});
    const auto json = testing::parseJson(after.out);
    EXPECT_EQ(json.at("[0].byte_order"), "str:big");
    EXPECT_EQ(json.at("[1].byte_order"), "str:little");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(CliToolsTest, TextExportTakesTheDecimalSeparatorOfTheRegionalSettingsAsTheWindowDoes) {
    // Where the window is built, the program asks the module that asks Qt, as the window's
    // convert panel does: Finnish settings give "," whether or not the system has that locale.
    if (!fs::exists(fs::path(testing::kalvoProgram()).parent_path() / "libkalvo-regional.so"))
        GTEST_SKIP() << "built without the window";
    const std::string cases = folder("cases");
    writeTwoTraces(cases);
    const char* before = std::getenv("LC_ALL");
    // The pointer from getenv may become invalid with setenv, so the value is copied. Afterwards
    // before just tells whether the variable was set.
    const std::string saved = before ? before : "";
    ::setenv("LC_ALL", "fi_FI.UTF-8", 1);
    const KalvoRun text = runKalvo({"convert", cases, "--to", "text", "--only", "STA"});
    // Restored before the checks, because the setting belongs to the whole test process. A
    // variable that was unset is removed again and not set to an empty text.
    if (before)
        ::setenv("LC_ALL", saved.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    EXPECT_EQ(text.status, 0) << text.err;
    const std::vector<unsigned char> bytes = testing::readAll(cases + "/202004091205txt/A.SAC.txt");
    EXPECT_EQ(linesOf(std::string(bytes.begin(), bytes.end()))[5], "Sampling Interval    : 0,01\r");
}

TEST_F(CliToolsTest, MergeJoinsOverlappingPiecesAndSaysSo) {
    const std::string cases = folder("cases");
    // Two pieces of STA.BHZ overlapping by 2 s, and a trace of another station.
    TinySac().length(1000).write(cases + "/A1.SAC");
    // Starts 8 s after A1, at its index 800, so the result has 800 + 1000 = 1800 samples.
    TinySac().length(1000).start(12, 5, 45).write(cases + "/A2.SAC");
    TinySac().length(1000).station("STB", "BHZ").write(cases + "/B.SAC");

    const KalvoRun run = runKalvo({"merge", cases});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(linesOf(run.out),
              (std::vector<std::string>{cases + "/A1.SAC + " + cases + "/A2.SAC -> " + cases +
                                        "/Merge/A1.SAC (1800 samples)"}));
    // A2's first sample goes to A1's index 800: A1's last 200 give way to it.
    EXPECT_EQ(headerOf(cases + "/Merge/A1.SAC").npts, 1800);
    EXPECT_EQ(sampleOf(cases + "/Merge/A1.SAC", 799), 800.0f);
    EXPECT_EQ(sampleOf(cases + "/Merge/A1.SAC", 800), 1.0f);

    // --all joins a third piece, 3 s after A2's end, into the same file.
    TinySac().length(1000).start(12, 5, 58).write(cases + "/A3.SAC");
    const KalvoRun all = runKalvo({"merge", cases, "--all"});
    EXPECT_EQ(all.status, 0) << all.err;
    // Merge/A1.SAC of the first run is replaced and not taken as a piece. A3 starts 21 s after A1,
    // at index 2100, which makes 3100 samples.
    EXPECT_EQ(linesOf(all.out),
              (std::vector<std::string>{cases + "/A1.SAC + " + cases + "/A2.SAC + " + cases +
                                        "/A3.SAC -> " + cases + "/Merge/A1.SAC (3100 samples)"}));
    // The gap between A2 and A3 runs from index 1800 to 2099; its last sample is 0.
    EXPECT_EQ(sampleOf(cases + "/Merge/A1.SAC", 2099), 0.0f);
    EXPECT_EQ(sampleOf(cases + "/Merge/A1.SAC", 2100), 1.0f);

    const std::string single = folder("single");
    TinySac().write(single + "/A.SAC");
    const KalvoRun nothing = runKalvo({"merge", single});
    // A file without a partner is no failure, and no empty Merge folder is left. A folder with no
    // files, tested next, is one.
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.out, "nothing to merge in " + single + "/\n");
    EXPECT_FALSE(fs::exists(single + "/Merge"));

    const KalvoRun empty = runKalvo({"merge", folder("empty")});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.errLines().size(), 1u);
}

TEST_F(CliToolsTest, HeaderSetSavesTheChangedCellsAndKeepsTheRest) {
    const std::string cases = folder("cases");
    TinySac spectral;
    spectral.header.iftype = 2;
    spectral.header.stla = 10.0f;
    spectral.length(8);
    spectral.write(cases + "/S.SAC", false, 4);
    const std::vector<unsigned char> before = testing::readAll(cases + "/S.SAC");

    // Values that are no values of their fields: nothing is written, one line names them.
    const KalvoRun bad = runKalvo({"header", cases + "/S.SAC", "--set", "stla=38.25",
                                   "KSTNM=ABCDEFGHIJ", "kevnm=", "nzhour=13.5"});
    // Two good values do not help: the whole command is refused for the two bad ones. These are
    // named in header order, nzhour before kstnm, and not in the order typed.
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    ASSERT_EQ(bad.errLines().size(), 1u) << bad.err;
    EXPECT_NE(bad.err.find("nzhour: '13.5' is not a whole number; kstnm: 'ABCDEFGHIJ' is longer "
                           "than 8 characters"),
              std::string::npos)
        << bad.err;
    EXPECT_EQ(testing::readAll(cases + "/S.SAC"), before);

    const KalvoRun run = runKalvo({"header", cases + "/S.SAC", "--set", "stla=38.25",
                                   "KSTNM=ABCDEFGH", "kevnm=", "nzhour=13"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Every changed cell is named, the blank text that the save makes undefined too; the
    // blank texts nobody set stay as they are.
    const std::vector<std::string> lines = linesOf(run.out);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "stla: 10 -> 38.25",
                         "nzhour: 12 -> 13",
                         "kstnm: STA      -> ABCDEFGH",
                         "kevnm:                  -> NO VALUE",
                         "saved " + cases + "/S.SAC",
                     }));
    const SacHeader saved = headerOf(cases + "/S.SAC");
    EXPECT_EQ(saved.stla, 38.25f);
    EXPECT_EQ(saved.nzhour, 13);
    EXPECT_EQ(saved.kstnm, SacText8("ABCDEFGH"));
    // -12345 is SAC's mark for an undefined value, and an empty setting is stored as that.
    EXPECT_EQ(saved.kevnm, SacText16("-12345"));
    EXPECT_EQ(saved.khole, TinySac().header.khole);
    EXPECT_EQ(saved.npts, 4);  // the spectral file's own count, not the doubled one
    const std::vector<unsigned char> after = testing::readAll(cases + "/S.SAC");
    ASSERT_EQ(after.size(), before.size());
    // The samples behind the header are untouched. The sizes were asserted equal first, since
    // std::equal reads as many bytes from before as from after.
    EXPECT_TRUE(
        std::equal(after.begin() + kSacHeaderBytes, after.end(), before.begin() + kSacHeaderBytes));

    // Files a save must not rewrite: big-endian (browsing converts it first), no write bit.
    TinySac().write(cases + "/B.SAC", true);
    TinySac().write(cases + "/R.SAC");
    fs::permissions(cases + "/R.SAC", fs::perms::owner_read | fs::perms::group_read);
    for (const std::string name : {"B.SAC", "R.SAC"}) {
        const std::vector<unsigned char> untouched = testing::readAll(cases + "/" + name);
        const KalvoRun refused = runKalvo({"header", cases + "/" + name, "--set", "stla=1"});
        // The setting itself is valid, so this is a failure of the file, status 1, and not of the
        // command line, status 2.
        EXPECT_EQ(refused.status, 1) << name;
        EXPECT_EQ(refused.out, "");
        ASSERT_EQ(refused.errLines().size(), 1u) << refused.err;
        EXPECT_TRUE(testing::startsWith(refused.errLines()[0], "kalvo: SaveSACHeader"));
        EXPECT_EQ(testing::readAll(cases + "/" + name), untouched);
    }

    const KalvoRun unknown = runKalvo({"header", cases + "/S.SAC", "--set", "station=X"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown header field station; valid names: delta depmin"),
              std::string::npos);
    EXPECT_NE(unknown.err.find(" kdatrd kinst (see kalvo header --help)"), std::string::npos);
}

TEST_F(CliToolsTest, HeaderSetOnSeveralFilesSavesEachAsAloneAndGoesOnPastARefusedOne) {
    // The same files saved one process each, and all in one process: the same bytes.
    const std::string alone = folder("alone");
    const std::string together = folder("together");
    // The same three files go into both folders. B.SAC lies between the others, so C.SAC shows
    // whether the command goes on after a refusal.
    for (const std::string& where : {alone, together}) {
        TinySac().write(where + "/A.SAC");
        TinySac().write(where + "/B.SAC", true);  // big-endian: refused
        TinySac c;
        c.header.nvhdr = 5;
        c.header.b = 12.5f;
        c.station("STC", "BHN").write(where + "/C.SAC");
    }
    const std::vector<std::string> settings{"--set", "stla=1.5", "kevnm=QUAKE"};
    std::vector<std::string> all{"header"};
    std::string aloneOut;
    for (const std::string name : {"A.SAC", "B.SAC", "C.SAC"}) {
        std::vector<std::string> one{"header", alone + "/" + name};
        one.insert(one.end(), settings.begin(), settings.end());
        // A refused file prints nothing on stdout, so this collects the output for A.SAC and
        // C.SAC.
        aloneOut += runKalvo(one).out;
        all.push_back(together + "/" + name);
    }
    all.insert(all.end(), settings.begin(), settings.end());
    const std::vector<unsigned char> bigEndian = testing::readAll(together + "/B.SAC");

    const KalvoRun run = runKalvo(all);
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.errLines().size(), 1u) << run.err;
    EXPECT_TRUE(testing::startsWith(run.errLines()[0], "kalvo: SaveSACHeader")) << run.err;
    EXPECT_NE(run.errLines()[0].find("/B.SAC"), std::string::npos) << run.err;
    EXPECT_EQ(testing::readAll(together + "/B.SAC"), bigEndian);
    EXPECT_EQ(headerOf(together + "/C.SAC").stla, 1.5f);
    EXPECT_EQ(testing::folderContents(together), testing::folderContents(alone));
    std::string expectedOut = aloneOut;
    // The printed paths differ by folder and are rewritten before the comparison. The search
    // resumes at the replaced text, which does not contain the old path, so the loop ends.
    for (std::size_t at = 0; (at = expectedOut.find(alone, at)) != std::string::npos;)
        expectedOut.replace(at, alone.size(), together);
    EXPECT_EQ(run.out, expectedOut);
}

TEST_F(CliToolsTest, HeaderOfSeveralFilesShowsEachInOrderAndJsonAsOneArray) {
    const std::string cases = folder("cases");
    TinySac().write(cases + "/A.SAC");
    testing::writeAll(cases + "/E.txt", {'h', 'i', '\n'});
    TinySac().station("STC", "BHN").write(cases + "/C.SAC");
    const std::vector<std::string> files{cases + "/A.SAC", cases + "/E.txt", cases + "/C.SAC"};

    std::vector<std::string> show{"header"};
    show.insert(show.end(), files.begin(), files.end());
    const KalvoRun text = runKalvo(show);
    EXPECT_EQ(text.status, 1);
    ASSERT_EQ(text.errLines().size(), 1u) << text.err;
    EXPECT_NE(text.errLines()[0].find("E.txt: not a SAC file"), std::string::npos) << text.err;
    const std::vector<std::string> lines = linesOf(text.out);
    // A heading and 133 fields make 134 lines for each of the two files, with one blank line
    // between them. E.txt takes no place in the output.
    ASSERT_EQ(lines.size(), 2u * 134 + 1) << text.out;
    EXPECT_EQ(lines[0], "==> " + cases + "/A.SAC <==");
    EXPECT_EQ(lines[134], "");
    EXPECT_EQ(lines[135], "==> " + cases + "/C.SAC <==");
    // kstnm is field 110, one line further down because of the heading.
    EXPECT_EQ(lines[135 + 111], "kstnm     STC     ");
    const KalvoRun onlyC = runKalvo({"header", cases + "/C.SAC"});
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 136, lines.end()), linesOf(onlyC.out));

    show.push_back("--json");
    const KalvoRun json = runKalvo(show);
    EXPECT_EQ(json.status, 1);
    const auto parsed = testing::parseJson(json.out);
    ASSERT_EQ(parsed.count("error"), 0u) << parsed.at("error");
    EXPECT_EQ(parsed.at(".length"), "int:2");
    EXPECT_EQ(parsed.at("[0].path"), "str:" + cases + "/A.SAC");
    EXPECT_EQ(parsed.at("[1].path"), "str:" + cases + "/C.SAC");
    EXPECT_EQ(parsed.at("[1].fields[110].value"), "str:STC     ");
    // One file stays one object.
    const auto single = testing::parseJson(runKalvo({"header", cases + "/C.SAC", "--json"}).out);
    EXPECT_EQ(single.at("path"), "str:" + cases + "/C.SAC");

    // A name that is not a file stops the command before anything is shown.
    const KalvoRun missing = runKalvo({"header", cases + "/A.SAC", cases + "/missing"});
    // E.txt exists and fails with status 1 while the other files are shown. A missing name is
    // found before any output, so it counts as a usage error.
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace kalvo

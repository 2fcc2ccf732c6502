/*
 * Runs cutRange on SAC files in a temporary folder and checks which samples, times and header
 * values reach the disk, both for cuts in new folders and for files overwritten in place.
 * CutFolder writes a source and queues its header in the request, range() turns typed texts into
 * the range, and readCutFile reads the result back from disk. Generated samples encode their own
 * index, so a shifted or truncated cut shows in the values. A trace that cannot be cut must give a
 * skipped entry and a log line while the others go on. The last test compares a real recording
 * with an independent trim.
 */
#include "tools/cut.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include "sac/file_layer.h"
#include "sac/sac_writer.h"
#include "signal/statistics.h"
#include "support/independent_reader.h"
#include "support/recorded_time.h"
#include "support/test_support.h"
#include "support/trim_merge_oracle.h"
#include "synth/synth.h"
#include "tools/header_fixtures.h"
#include "trace/sample_time.h"
#include "trace/selection_texts.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::readAll;
using testing::startsWith;
using testing::TempDir;

/// Samples 0, 1, 2, ...: each sample's value is its index, so every copied sample names the
/// time it was recorded at.
std::vector<float> indexSamples(int count) {
    // A float holds whole numbers exactly up to 2^24, far above the counts used here, so the value
    // can be turned back into the index without loss.
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int s = 0; s < count; ++s)
        samples[static_cast<std::size_t>(s)] = static_cast<float>(s);
    return samples;
}

/// Every sample of a file cut from index samples was recorded, by the file's header, when the
/// source header says its index was recorded.
void expectSamplesKeepTheirTimes(const SacHeader& source, const SacHeader& written,
                                 const std::vector<float>& samples) {
    // The loop relies on index samples: the value of written sample k is its index in the source.
    // If a cut starts with the value 198, the source header must place sample 198 at the time the
    // written header gives sample 0.
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(written.npts));
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const long double was = testing::recordedSeconds(source, static_cast<int64_t>(samples[k]));
        const long double is = testing::recordedSeconds(written, static_cast<int64_t>(k));
        // The difference is taken first and narrowed to double afterwards, so the precision goes
        // to the small remainder and not to a large count of seconds.
        ASSERT_NEAR(static_cast<double>(is - was), 0.0, 1e-6) << "sample " << k;
    }
    // e is the time of the last sample, to the precision of a 32-bit number.
    const double last = written.b + static_cast<double>(written.delta) * (written.npts - 1);
    // 1.2e-7 is about the relative spacing of 32-bit floats, so the allowance grows with the
    // length of the cut.
    EXPECT_NEAR(written.e, last, 1e-6 + 1.2e-7 * std::fabs(last));
}

/// Samples 0.5, 1.5, 2.5, ... : sample index s holds s + 0.5, so every copied index shows.
std::vector<float> rampSamples(int count) {
    // The half keeps every value apart from a bare index and makes the statistics easy to work
    // out: indices 100 to 599 have the minimum 100.5 and the maximum 599.5.
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int s = 0; s < count; ++s)
        samples[static_cast<std::size_t>(s)] = static_cast<float>(s) + 0.5f;
    return samples;
}

/// A time series starting 3 March 2006 (day 62) at 12:05:00 plus `startSec`, 100 samples a
/// second, with picks and labels set so that the cut's undefined markers show.
SacHeader traceHeader(int count, int startSec = 0, int nzmsec = 0) {
    SacHeader h = testing::timeSeriesHeader();
    h.nzyear = 2006;
    h.nzjday = 62;
    h.nzhour = 12;
    // Whole minutes go into nzmin and the rest into nzsec: 30 gives 12:05:30. There is no carry
    // into the hour, so startSec must stay below 3300.
    h.nzmin = 5 + startSec / 60;
    h.nzsec = startSec % 60;
    h.nzmsec = nzmsec;
    h.npts = count;
    h.e = 0.01f * static_cast<float>(count);
    // Picks are seconds after the header's reference time. A cut moves that reference, so these
    // values must shift with it to keep naming the same moment.
    h.a = 1.5f;
    h.t0 = 2.5f;
    h.f = 3.5f;
    // This value and the two Unused fields below are set because a cut has to replace them with
    // -12345; a header that was undefined already could not show it.
    h.user9 = 4.5f;
    h.stla = 61.25f;
    h.Unused16 = 7;
    h.Unused17 = 8;
    h.ka.assign("ABCDEFGH");
    h.kt0.assign("P");
    h.knetwk.assign("KV");
    return h;
}

/// A folder of trace files and the request that cuts them.
class CutFolder {
  public:
    // The reference time is the start of a traceHeader with startSec 0, so a range second is also
    // a second into such a trace: with delta 0.01, second 2 is sample 200.
    CutFolder() {
        request.currentFolder = dir.path().string() + "/";
        request.referenceTime = DateTime::fromParts({2006, 3, 3, 12, 5, 0});
    }

    /// Writes a trace file and adds it to the request; gives its path.
    std::string add(const std::string& name, const SacHeader& header,
                    const std::vector<float>& samples) {
        // File and request get the same header. Overwriting depends on that, as a file that
        // differs from the loaded header is refused as changed.
        const std::string path = dir.file(name);
        writeSacFile(path, header, samples, ByteOrder::Little);
        request.traces.push_back(CutTrace{path, header, true});
        return path;
    }

    /// The range of a start and an end typed into the boxes.
    void range(const std::string& start, const std::string& end) {
        // The third text only has to be a number above zero for a range to exist; the cut itself
        // runs from the first text to the second, so "1" serves for ranges of other lengths as
        // well.
        request.range = selectionOf({start, end, "1"}).selectedRange();
    }

    std::string path(const std::string& relative) const { return dir.file(relative); }

    TempDir dir;
    CutRequest request;
};

// bytes is the whole file and samples only the npts values, so data left behind the last sample
// shows in bytes alone.
struct CutFile {
    SacHeader header;
    std::vector<unsigned char> bytes;
    std::vector<float> samples;  ///< the npts samples behind the header
};

// The header is read first because its npts sizes the sample buffer. The size of samples therefore
// proves nothing about the length of the file; tests that care about it check bytes.
CutFile readCutFile(const std::string& path) {
    CutFile f;
    f.bytes = readAll(path);
    BinaryFile file = BinaryFile::openRead(path);
    f.header = file.readHeader();
    f.samples.resize(static_cast<std::size_t>(f.header.npts));
    file.readSamples(kFirstSamplePosition, f.samples);
    return f;
}

// Looks into subfolders too, so a leftover in a cut folder would be found. Temporary files are
// known by .kalvo- in their name.
std::set<std::string> temporaryFiles(const fs::path& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(".kalvo-") != std::string::npos)
            found.insert(entry.path().string());
    return found;
}

TEST(CutFolderName, TwoDigitsBelowTenPlainFromTen) {
    EXPECT_EQ(cutFolderName(1), "cut01");
    EXPECT_EQ(cutFolderName(9), "cut09");
    EXPECT_EQ(cutFolderName(10), "cut10");
    // The highest number that is tried as a folder name before the files go into the folder
    // itself.
    EXPECT_EQ(cutFolderName(499), "cut499");
}

TEST(CutRange, WithoutARangeOnlyReportsNoSelection) {
    LogCapture log;
    CutFolder folder;
    folder.add("abcd.bhz", traceHeader(1000), rampSamples(1000));
    // Zero, empty, no number, negative, and zero with blanks before it: each means no selection
    // although start 1 and end 2 are valid.
    for (const char* length : {"0", "", "abc", "-3", "  0.0"}) {
        SCOPED_TRACE(length);
        folder.request.range = selectionOf({"1", "2", length}).selectedRange();
        const CutResult result = cutRange(folder.request, testing::errorLog());
        EXPECT_TRUE(result.noSelection);
        EXPECT_TRUE(result.written.empty());
    }
    // A run without a selection leaves neither a folder nor a log line.
    EXPECT_EQ(testing::entriesOf(folder.dir.path()), std::set<std::string>{"abcd.bhz"});
    EXPECT_TRUE(log.lines().empty());
}

// The start time and name of a cut are those of its first sample, the one nearest to the range
// start typed (seconds after a referenceTime of 2006-03-03 12:05:00), 16 samples a second.
TEST(CutRange, StartTimeAndNameAreThoseOfTheFirstSample) {
    struct Case {
        const char* start;
        int nzmin, nzsec, nzmsec;
        float b;
        const char* stamp;
    };
    // nzmsec holds whole milliseconds and b takes the rest: sample 1 at 0.0625 s becomes 62 ms
    // with b = 0.0005. The start 12.3456 x 16 = 197.5 goes up to sample 198. Blanks before a
    // number and letters behind it do not matter, as "  65.25xyz" shows.
    const Case cases[] = {
        {"12.3456", 5, 12, 375, 0.0f, "20060303120512"},    // sample 198 at 12.375
        {"5.9996", 5, 6, 0, 0.0f, "20060303120506"},        // sample 96 at 6.0
        {"  65.25xyz", 6, 5, 250, 0.0f, "20060303120605"},  // sample 1044 at 65.25
        {"0.05", 5, 0, 62, 0.0005f, "20060303120500"},      // sample 1 at 0.0625
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        LogCapture log;
        CutFolder folder;
        SacHeader source = traceHeader(20000);
        // 1/16 is exact in binary, so the sample times carry no rounding error and the expected
        // milliseconds are exact.
        source.delta = 0.0625f;
        folder.add("abcd.bhz", source, indexSamples(20000));
        folder.range(c.start, "100");
        const CutResult result = cutRange(folder.request, testing::errorLog());
        ASSERT_TRUE(result.ok()) << result.failure;
        // The source's file name in capitals, then the first sample's time cut to the whole
        // second, with no separator between: 12.375 s gives the ending 120512.
        const std::string expected = folder.path(std::string("cut01/ABCD.BHZ") + c.stamp);
        ASSERT_EQ(result.written, std::vector<std::string>{expected});
        EXPECT_EQ(result.cutFolder, folder.path("cut01"));
        const CutFile out = readCutFile(expected);
        const SacHeader& h = out.header;
        EXPECT_EQ(h.nzyear, 2006);
        EXPECT_EQ(h.nzjday, 62);
        EXPECT_EQ(h.nzhour, 12);
        EXPECT_EQ(h.nzmin, c.nzmin);
        EXPECT_EQ(h.nzsec, c.nzsec);
        EXPECT_EQ(h.nzmsec, c.nzmsec);
        EXPECT_FLOAT_EQ(h.b, c.b);
        expectSamplesKeepTheirTimes(source, h, out.samples);
        EXPECT_TRUE(log.lines().empty());
    }
}

// Which samples a range copies: from the one nearest to the range's start to the one nearest
// to its end, by their recorded times (reference time + b + s x delta), sample 0 included,
// never beyond the last sample; a range edge half way between two samples takes the inner one.
TEST(CutRange, SampleIndicesOfTheRange) {
    // g and l are the first and last source index expected in the cut, both included. Rows that
    // leave out delta and b use 100 samples a second from b = 0.
    struct Case {
        const char* what;
        int startSec, nzmsec;
        const char* t1;
        const char* t2;
        int g, l;
        float delta = 0.01f;
        float b = 0.0f;
    };
    // The index is (range time - start - b) / delta. A trace starting at 30.25 s with a range end
    // of 31 gives 75; b = -1.5 with a range start of 0 gives 150. In the row of ties, 1.25 / 0.5 =
    // 2.5 goes up to 3 and 1.75 / 0.5 = 3.5 goes down to 3, which leaves one sample.
    const Case cases[] = {
        {"500 samples", 0, 0, "1", "5.99", 100, 599},
        {"ties take the inner samples", 0, 0, "1.25", "1.75", 3, 3, 0.5f},
        {"start before the trace", 30, 250, "10", "31", 0, 75},
        {"sample 0 included", 0, 0, "0", "0.5", 0, 50},
        {"milliseconds of the start", 0, 500, "1", "2", 50, 150},
        {"b of 5 s", 0, 0, "6", "7", 100, 200, 0.01f, 5.0f},
        {"negative b", 0, 0, "0", "1", 150, 250, 0.01f, -1.5f},
        {"nearest, not truncated", 0, 0, "1.006", "1.994", 101, 199},
        {"end beyond the trace", 0, 0, "9", "1000", 900, 999},
        {"one sample", 0, 0, "2", "2", 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        CutFolder folder;
        const std::vector<float> samples = indexSamples(1000);
        SacHeader header = traceHeader(1000, c.startSec, c.nzmsec);
        header.delta = c.delta;
        header.b = c.b;
        folder.add("x.sac", header, samples);
        folder.range(c.t1, c.t2);
        const CutResult result = cutRange(folder.request, testing::errorLog());
        ASSERT_TRUE(result.ok()) << result.failure;
        ASSERT_EQ(result.written.size(), 1u);
        const CutFile out = readCutFile(result.written[0]);
        // Both ends belong to the cut, hence the added 1: 100 to 599 is 500 samples.
        const int n = c.l - c.g + 1;
        EXPECT_EQ(out.header.npts, n);
        ASSERT_EQ(out.samples.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(out.samples.front(), samples[static_cast<std::size_t>(c.g)]);
        EXPECT_EQ(out.samples.back(), samples[static_cast<std::size_t>(c.l)]);
        // A SAC header is 632 bytes and a sample 4, so this also rules out anything behind the
        // last sample.
        EXPECT_EQ(out.bytes.size(), 632u + 4u * static_cast<unsigned>(n));
        expectSamplesKeepTheirTimes(header, out.header, out.samples);
    }
}

TEST(CutRange, HeaderFieldsOfTheCutFile) {
    LogCapture log;
    CutFolder folder;
    SacHeader source = traceHeader(1000);
    source.kf.assign("AB");
    const std::vector<float> samples = rampSamples(1000);
    folder.add("abcd.bhz", source, samples);
    folder.range("1", "5.99");
    const CutResult result = cutRange(folder.request, testing::errorLog());
    ASSERT_EQ(result.written.size(), 1u);
    const CutFile out = readCutFile(result.written[0]);

    // Starting from a copy of the source makes the comparison cover all fields: whatever is not
    // changed below must come through the cut untouched.
    SacHeader expected = source;
    expected.nzsec = 1;
    expected.npts = 500;
    expected.b = 0.0f;
    // Multiplied in double and narrowed once, as the exact header comparison below needs the same
    // last bit.
    expected.e = static_cast<float>(0.01f * 499.0);
    // The picks and their labels stay, at their times: 1 s earlier after the new reference.
    expected.a = 0.5f;
    expected.t0 = 1.5f;
    expected.f = 2.5f;
    expected.user9 = -12345.0f;
    expected.Unused16 = expected.Unused17 = -12345;
    expected.depmin = 100.5f;
    expected.depmax = 599.5f;
    // The mean of an even ramp is the middle of its ends: (100.5 + 599.5) / 2.
    expected.depmen = 350.0f;
    EXPECT_EQ(out.header, expected);
    EXPECT_FLOAT_EQ(out.header.e, 4.99f);
    // The samples are the source's bytes of indices 100..599.
    const std::vector<unsigned char> sourceBytes = readAll(folder.request.traces[0].path);
    // Index 100 starts 400 bytes behind the 632-byte header. Comparing bytes shows that the
    // samples were copied without any change of their bit patterns.
    EXPECT_TRUE(
        std::equal(out.bytes.begin() + 632, out.bytes.end(), sourceBytes.begin() + 632 + 4 * 100));
    // The result also hands back header and samples of the last file written, which must agree
    // with the disk.
    EXPECT_EQ(result.lastHeader, expected);
    EXPECT_EQ(result.lastSamples.size(), 500);

    // Another SAC reader sees the same start, rate, names and samples.
    const auto other = testing::readIndependently(result.written[0]);
    ASSERT_TRUE(other) << "sac2mseed / mseed2sac not installed: scripts/setup installs them";
    EXPECT_EQ(other->start, "2006,062,12:05:01.000");
    EXPECT_DOUBLE_EQ(other->sampleRate, 1.0 / 0.01f);
    // traceHeader sets no station, so ABC comes from the base header and not from the file name
    // abcd.bhz.
    EXPECT_EQ(other->station, "ABC");
    EXPECT_EQ(other->channel, "BHZ");
    EXPECT_EQ(other->network, "KV");
    EXPECT_EQ(other->samples, out.samples);
}

TEST(CutRange, ApplyToAllTakesTheCheckedTracesIntoOneFolder) {
    LogCapture log;
    CutFolder folder;
    folder.add("a.bhz", traceHeader(1000), rampSamples(1000));
    folder.add("b.bhn", traceHeader(1000), rampSamples(1000));
    // Starts 3 s later, so second 4 is its sample 100 while it is sample 400 of the others. Both
    // cuts still get the stamp 120504, because the name follows the time and not the index.
    folder.add("Cc.bhe", traceHeader(1000, 3), rampSamples(1000));
    folder.request.traces[0].checked = false;
    folder.range("4", "6");
    CutResult result = cutRange(folder.request, testing::errorLog());
    ASSERT_TRUE(result.ok()) << result.failure;
    // The files are listed in the order of the request, without the unchecked first trace.
    EXPECT_EQ(result.written,
              (std::vector<std::string>{folder.path("cut01/B.BHN20060303120504"),
                                        folder.path("cut01/CC.BHE20060303120504")}));

    // Without "Apply to All" only the current trace, into the next folder.
    folder.request.applyToAll = false;
    // The index counts all traces from 0, unchecked ones included, so 2 is Cc.bhe.
    folder.request.currentIndex = 2;
    result = cutRange(folder.request, testing::errorLog());
    EXPECT_EQ(result.written, std::vector<std::string>{folder.path("cut02/CC.BHE20060303120504")});
    EXPECT_TRUE(log.lines().empty());
}

TEST(CutRange, EachRunTakesTheFirstFreeFolderName) {
    LogCapture log;
    CutFolder folder;
    folder.add("a.bhz", traceHeader(1000), rampSamples(1000));
    folder.range("1", "2");
    fs::create_directory(folder.path("cut02"));                        // made by hand
    // fs::exists follows links and would report this name as free; the search has to look at the
    // entry itself.
    fs::create_symlink(folder.path("nowhere"), folder.path("cut03"));  // dangling link: taken
    testing::writeAll(folder.path("cut04"), {1});                      // a file: taken
    std::vector<std::string> folders;
    for (int run = 0; run < 3; ++run)
        folders.push_back(
            fs::path(cutRange(folder.request, testing::errorLog()).cutFolder).filename());
    // The first run takes cut01. The second finds 02, 03 and 04 occupied and moves on to 05, the
    // third to 06.
    EXPECT_EQ(folders, (std::vector<std::string>{"cut01", "cut05", "cut06"}));
    // An existing folder is passed over even when it is empty, so cuts never mix with what a user
    // put there.
    EXPECT_TRUE(fs::is_empty(folder.path("cut02")));
}

TEST(CutRange, WhenEveryFolderNameIsTakenTheFilesGoIntoTheFolderItself) {
    LogCapture log;
    CutFolder folder;
    folder.add("abcd.bhz", traceHeader(1000), rampSamples(1000));
    // Empty files are enough to occupy the names, since any entry counts as taken.
    for (int n = 1; n <= 499; ++n)
        testing::writeAll(folder.path(cutFolderName(n)), {});
    folder.range("1", "2");
    const CutResult result = cutRange(folder.request, testing::errorLog());
    ASSERT_TRUE(result.ok()) << result.failure;
    // cutFolder is now only the beginning of a file name: cut500 stands directly before ABCD.BHZ,
    // and no folder of that name is made.
    EXPECT_EQ(result.cutFolder, folder.path("cut500"));
    EXPECT_EQ(result.written,
              std::vector<std::string>{folder.path("cut500ABCD.BHZ20060303120501")});
    EXPECT_FALSE(fs::exists(folder.path("cut500")));
}

TEST(CutRange, ATraceWithoutSamplesInTheRangeIsSkippedBeforeAnyFileIsMade) {
    LogCapture log;
    CutFolder folder;
    // The first trace ends at 10 s; the second starts at 30 s.
    folder.add("early.sac", traceHeader(1000), rampSamples(1000));
    const std::string late = folder.add("late.sac", traceHeader(1000, 30), rampSamples(1000));
    // Falls into the gap between the traces: the first has its last sample at 9.99 s, the second
    // its first at 30 s.
    folder.range("20", "25");
    CutResult result = cutRange(folder.request, testing::errorLog());
    // Having no samples in the range counts as a skip and not as a failure, so the run stays ok,
    // unlike one with an unreadable file.
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(result.written.empty());
    ASSERT_EQ(result.skipped.size(), 2u);
    EXPECT_EQ(result.skipped[1].trace, 1);
    EXPECT_EQ(result.skipped[1].path, late);
    ASSERT_EQ(log.messages().size(), 2u);
    EXPECT_TRUE(startsWith(log.messages()[0], "saveCorpedData no sample"));
    // The line says when the trace's samples were recorded, so the user can choose a range.
    EXPECT_NE(log.messages()[1].find("its samples 0 to 999 lie from 2006-03-03T12:05:30.000000 "
                                     "to 2006-03-03T12:05:39.990000"),
              std::string::npos)
        << log.messages()[1];
    // The cut folder is made only when there is something to put into it; no empty cut01 may
    // appear.
    EXPECT_EQ(testing::entriesOf(folder.dir.path()),
              (std::set<std::string>{"early.sac", "late.sac"}));

    // With Overwrite the file keeps its bytes; the run goes on with the next trace.
    const std::vector<unsigned char> before = readAll(late);
    folder.request.overwrite = true;
    // Now the range meets the first trace from 5 s to its end and still misses the second.
    folder.range("5", "25");
    result = cutRange(folder.request, testing::errorLog());
    EXPECT_EQ(result.written, std::vector<std::string>{folder.request.traces[0].path});
    EXPECT_EQ(readAll(late), before);
}

TEST(CutRange, ATraceThatFailsIsOneLogLineAndTheOthersAreCut) {
    LogCapture log;
    CutFolder folder;
    folder.add("a.sac", traceHeader(1000), rampSamples(1000));
    const std::string gone = folder.add("b.sac", traceHeader(1000), rampSamples(1000));
    folder.add("c.sac", traceHeader(1000), rampSamples(1000));
    // Removed after it was queued, so the header in the request is good and the trouble only
    // appears when the samples are to be read.
    fs::remove(gone);
    folder.range("1", "2");
    CutResult result = cutRange(folder.request, testing::errorLog());
    // One failed trace makes the whole result not ok, even though the other two files are written
    // and listed.
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.written, (std::vector<std::string>{folder.path("cut01/A.SAC20060303120501"),
                                                        folder.path("cut01/C.SAC20060303120501")}));
    // The failed trace leaves no empty or partial file between the good ones.
    EXPECT_EQ(testing::entriesOf(folder.path("cut01")),
              (std::set<std::string>{"A.SAC20060303120501", "C.SAC20060303120501"}));
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].trace, 1);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(startsWith(log.messages()[0], "saveCorpedData ")) << log.messages()[0];
    EXPECT_NE(log.messages()[0].find("b.sac"), std::string::npos);

    // No reference time (no time axis yet): nothing is cut.
    folder.request.referenceTime.reset();
    result = cutRange(folder.request, testing::errorLog());
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.written.empty());
    // One more line for the whole run, not one for each of the three traces.
    EXPECT_EQ(log.messages().size(), 2u);
}

// Long cuts take their statistics on a second thread while the blocks are copied.
TEST(CutRange, ALongCutHasTheStatisticsOfTheRoutines) {
    LogCapture log;
    CutFolder folder;
    std::vector<float> samples(600'000);
    // A fixed start value makes the pseudo-random samples the same on every run. The unsigned
    // arithmetic wraps around by definition.
    uint32_t state = 12345;
    for (float& v : samples) {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits less 2^23 lie between -8388608 and 8388607. Divided by 4096 they give
        // values from -2048 to just under 2048, each exact in a float.
        v = static_cast<float>(static_cast<int32_t>(state >> 8) - (1 << 23)) / 4096.0f;
    }
    folder.add("long.sac", traceHeader(600'000), samples);
    folder.range("0.5", "5999.99");
    const CutResult result = cutRange(folder.request, testing::errorLog());
    ASSERT_EQ(result.written.size(), 1u);
    const CutFile out = readCutFile(result.written[0]);
    // 0.5 s is index 50 and 5999.99 s the last index, 599,999, so 599,950 samples remain.
    ASSERT_EQ(out.samples.size(), 599'950u);
    EXPECT_TRUE(std::equal(out.samples.begin(), out.samples.end(), samples.begin() + 50));
    const SampleArray back = SampleArray::fromValues(out.samples);
    float mean = 0.0f;
    float variance = 0.0f;
    meanAndVariance(back, back.size(), mean, variance, testing::errorLog());
    // Compared as bit patterns: the mean must be the very one the routine gives. Adding the same
    // samples in another order or in separate parts could change the last bits.
    EXPECT_EQ(std::bit_cast<uint32_t>(out.header.depmen), std::bit_cast<uint32_t>(mean));
    EXPECT_EQ(out.header.depmin, minOfSamples(back, 1, back.size(), testing::errorLog()));
    EXPECT_EQ(out.header.depmax, maxOfSamples(back, 1, back.size(), testing::errorLog()));
    EXPECT_TRUE(log.lines().empty());
}

TEST(CutRange, ASingleSampleCutHasEndZeroAndLogsTheVariance) {
    LogCapture log;
    CutFolder folder;
    folder.add("a.sac", traceHeader(1000), rampSamples(1000));
    // Equal start and end select the one sample at index 300, whose value is 300.5.
    folder.range("3", "3");
    const CutResult result = cutRange(folder.request, testing::errorLog());
    ASSERT_EQ(result.written.size(), 1u);
    const SacHeader h = readCutFile(result.written[0]).header;
    EXPECT_EQ(h.npts, 1);
    EXPECT_EQ(h.e, 0.0f);
    EXPECT_EQ(h.depmen, 300.5f);
    // A variance needs at least two samples. The routine reports that with one line, yet the cut
    // is written with its mean.
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(startsWith(log.messages()[0], "MeanValueAndVarians "));
}

TEST(CutRange, OverwriteEndsTheFileAtItsLastValue) {
    LogCapture log;
    CutFolder folder;
    const std::vector<float> samples = rampSamples(1000);
    const std::string path = folder.add("own.sac", traceHeader(1000), samples);
    ::chmod(path.c_str(), 0640);
    const std::vector<unsigned char> before = readAll(path);
    folder.request.overwrite = true;
    folder.range("2", "3.99");  // indices 200..399
    const CutResult result = cutRange(folder.request, testing::errorLog());
    ASSERT_TRUE(result.ok()) << result.failure;
    EXPECT_EQ(result.written, std::vector<std::string>{path});
    // No folder is made when a file is replaced in place, and the empty text tells the caller so.
    EXPECT_TRUE(result.cutFolder.empty());

    // Nothing of the old samples stays behind the new ones: other readers refuse such a file.
    const CutFile out = readCutFile(path);
    // 1432 bytes instead of the 4632 before the cut.
    EXPECT_EQ(out.bytes.size(), 632u + 4 * 200);
    EXPECT_EQ(out.header.npts, 200);
    EXPECT_EQ(out.samples.front(), samples[200]);
    EXPECT_EQ(out.samples.back(), samples[399]);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The content is replaced through a temporary file, which would bring its own permissions
    // unless those of the original are carried over.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(testing::entriesOf(folder.dir.path()), std::set<std::string>{"own.sac"});
    EXPECT_TRUE(log.lines().empty());
}

TEST(CutRange, OverwriteTakesTheHeaderOnDiskAndNeverCutsTwice) {
    LogCapture log;
    CutFolder folder;
    const std::string path = folder.add("own.sac", traceHeader(1000), rampSamples(1000));
    // Saved since the load: kept by the cut.
    {
        BinaryFile file = BinaryFile::openReadWrite(path);
        file.writeReal(SacPosition::stla, 61.25f);
        file.close();
    }
    folder.request.overwrite = true;
    folder.range("2", "3.99");
    const CutResult first = cutRange(folder.request, testing::errorLog());
    ASSERT_EQ(first.written, std::vector<std::string>{path});
    EXPECT_EQ(readCutFile(path).header.stla, 61.25f);
    const std::vector<unsigned char> once = readAll(path);

    // The same request again (a second run, or a second process with the old load): the file
    // no longer holds what the range was planned on, and is not cut again.
    const CutResult second = cutRange(folder.request, testing::errorLog());
    EXPECT_TRUE(second.written.empty());
    ASSERT_EQ(second.skipped.size(), 1u);
    EXPECT_NE(second.skipped[0].why.find("has changed on disk since it was loaded"),
              std::string::npos)
        << second.skipped[0].why;
    EXPECT_EQ(readAll(path), once);
    EXPECT_EQ(log.messages().size(), 1u);
}

TEST(CutRange, ARangeEndFarBeyondTheDataIsTheEndOfTheData) {
    LogCapture log;
    CutFolder folder;
    folder.add("a.sac", traceHeader(1000), rampSamples(1000));
    // 1e300 s divided by 0.01 fits no integer type, and converting such a double to one is
    // undefined. The end has to be limited to the last sample, index 999, before it becomes an
    // index; 200 to 999 is 800 samples.
    folder.range("2", "1e300");
    const CutResult result = cutRange(folder.request, testing::errorLog());
    ASSERT_TRUE(result.ok()) << result.failure;
    ASSERT_EQ(result.written.size(), 1u);
    EXPECT_EQ(readCutFile(result.written[0]).header.npts, 800);
    EXPECT_TRUE(log.lines().empty());
}

TEST(CutRange, OnlyEvenlySampledTimeSeriesAreCut) {
    LogCapture log;
    CutFolder folder;
    // npts is 500 with 1000 values behind the header, because a spectral file holds two values for
    // each point. Its positions are not times, so a range in seconds selects nothing meaningful.
    SacHeader spectral = traceHeader(500);
    spectral.iftype = SacFileType::IRLIM;
    const std::string a = folder.add("spectral.sac", spectral, rampSamples(1000));
    SacHeader uneven = traceHeader(500);
    // With leven 0 the times of the samples are stored and not given by b and delta, so the index
    // formula does not hold.
    uneven.leven = 0;
    const std::string b = folder.add("uneven.sac", uneven, rampSamples(1000));
    folder.add("plain.sac", traceHeader(1000), rampSamples(1000));
    folder.range("1", "2");
    const CutResult result = cutRange(folder.request, testing::errorLog());
    EXPECT_EQ(result.written.size(), 1u);
    ASSERT_EQ(result.skipped.size(), 2u);
    EXPECT_NE(result.skipped[0].why.find("not an evenly sampled time series"), std::string::npos);
    EXPECT_EQ(log.messages().size(), 2u);
}

TEST(CutRange, AFailureAfterTheTemporaryFileIsWrittenLeavesTheOriginal) {
    LogCapture log;
    CutFolder folder;
    const std::string path = folder.add("own.sac", traceHeader(1000), rampSamples(1000));
    const std::vector<unsigned char> before = readAll(path);
    folder.request.overwrite = true;
    folder.range("2", "3");
    bool filled = false;
    const CutResult result =
        detail::cutRange(folder.request, testing::errorLog(), [&](const std::string& name) {
            // The new content is complete, and the name still holds the old one.
            filled = true;
            EXPECT_EQ(name, path);
            EXPECT_EQ(readAll(path), before);
            throw FileError("write", name, "disk full");
        });
    EXPECT_FALSE(result.ok());
    // Shows that the callback ran; without it the checks below would also pass if the cut had
    // stopped earlier.
    EXPECT_TRUE(filled);
    EXPECT_EQ(readAll(path), before);
    EXPECT_TRUE(temporaryFiles(folder.dir.path()).empty());
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(startsWith(log.messages()[0], "saveCorpedData write"));

    // A new file that cannot be finished leaves no trace, not even an empty cut folder.
    folder.request.overwrite = false;
    // The same failure for a new file: the cut folder made for it has to go again, and the result
    // must not name it.
    const CutResult second = detail::cutRange(
        folder.request, testing::errorLog(),
        [](const std::string& out) { throw FileError("write", out, "disk full"); });
    EXPECT_FALSE(second.ok());
    EXPECT_TRUE(second.cutFolder.empty());
    EXPECT_FALSE(entryExists(folder.path("cut01")));
}

TEST(CutRange, ASourceLeftBigEndianGivesALittleEndianCutAndIsNotOverwritten) {
    LogCapture log;
    CutFolder folder;
    const std::vector<float> samples = rampSamples(1000);
    const std::string path = folder.add("big.sac", traceHeader(1000), samples);
    // Replaces the file that add() wrote. The header in the request stays valid, as only the byte
    // order on disk differs and not the values.
    writeSacFile(path, traceHeader(1000), samples, ByteOrder::Big);
    const std::vector<unsigned char> before = readAll(path);
    folder.range("2", "3");
    CutResult result = cutRange(folder.request, testing::errorLog());
    ASSERT_EQ(result.written.size(), 1u);
    const CutFile out = readCutFile(result.written[0]);
    // Read as little-endian, a year left in the source's order would come out as a different
    // number.
    EXPECT_EQ(out.header.nzyear, 2006);
    // The end of the iterator range is exclusive, so +301 makes index 300 the last one: 301
    // samples for 2 s to 3 s.
    EXPECT_EQ(out.samples, std::vector<float>(samples.begin() + 200, samples.begin() + 301));

    folder.request.overwrite = true;
    result = cutRange(folder.request, testing::errorLog());
    // The same source that can be cut into a new file is refused in place, so a big-endian file
    // never changes its byte order through a cut.
    EXPECT_TRUE(result.written.empty());
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_NE(result.skipped[0].why.find("big-endian"), std::string::npos);
    EXPECT_EQ(readAll(path), before);
}

TEST(CutRange, OverwriteRefusesFilesTheUserProtects) {
    LogCapture log;
    CutFolder folder;
    const std::string locked = folder.add("locked.sac", traceHeader(1000), rampSamples(1000));
    const std::string target = folder.path("target.sac");
    writeSacFile(target, traceHeader(1000), rampSamples(1000), ByteOrder::Little);
    const std::string link = folder.path("link.sac");
    fs::create_symlink(target, link);
    // Only the link is queued, not its target. A rename onto the link would replace the link
    // itself and leave the target behind.
    folder.request.traces.push_back(CutTrace{link, traceHeader(1000), true});
    folder.add("free.sac", traceHeader(1000), rampSamples(1000));
    ::chmod(locked.c_str(), 0444);
    // A rename needs write permission for the folder and not for the file, so the read-only mode
    // would not stop a replacement by itself; the cut has to check it.
    const std::vector<unsigned char> lockedBefore = readAll(locked);
    const std::vector<unsigned char> targetBefore = readAll(target);

    folder.request.overwrite = true;
    folder.range("2", "3");
    const CutResult result = cutRange(folder.request, testing::errorLog());
    // Refusing a protected file is a skip, so the run still counts as ok and goes on to free.sac.
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.written, std::vector<std::string>{folder.path("free.sac")});
    ASSERT_EQ(result.skipped.size(), 2u);
    EXPECT_EQ(readAll(locked), lockedBefore);
    EXPECT_EQ(readAll(target), targetBefore);
    EXPECT_TRUE(fs::is_symlink(link));
    ASSERT_EQ(log.messages().size(), 2u);
    for (const std::string& m : log.messages())
        EXPECT_TRUE(startsWith(m, "saveCorpedData not rewritten")) << m;
}

// A cut of the real recording in four pieces across the turn of the year, against an oracle
// that trims as seismology libraries do (ObsPy's Trace.trim with nearest_sample).
TEST(CutRangeRealRecording, ACutAcrossFourPiecesHoldsTheSamplesAtTheirTimes) {
    LogCapture log;
    CutFolder folder;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(testing::realDataDir()))
        if (entry.path().extension() == ".SAC")
            names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order. Sorting fixes the order of the request, and
    // with it the pairing of written files and expected traces by index below.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 4u);
    ASSERT_TRUE(testing::copyFixtures(testing::realDataDir(), names, folder.dir.path()));
    std::vector<std::string> sources;
    for (const std::string& name : names) {
        sources.push_back(folder.path(name));
        BinaryFile file = BinaryFile::openRead(folder.path(name));
        // The header comes from the file, as it would after a load, so that plan and disk agree.
        folder.request.traces.push_back(CutTrace{folder.path(name), file.readHeader(), true});
    }
    // 59.9913 s to 80.3021 s after 2007-12-31 23:59:00: from within the first piece to within
    // the last.
    folder.request.referenceTime = DateTime::fromParts({2007, 12, 31, 23, 59, 0});
    // The range goes from 23:59:59.9913 on 31 December to 00:00:20.3021 on 1 January, so year and
    // day number change inside it.
    folder.range("59.9913", "80.3021");
    const CutResult result = cutRange(folder.request, testing::errorLog());
    ASSERT_TRUE(result.ok()) << result.failure;
    ASSERT_EQ(result.written.size(), 4u);
    EXPECT_TRUE(log.lines().empty());

    // The reference is made a second time from text, and the oracle gets absolute nanoseconds, so
    // it shares neither the selection texts nor the index arithmetic with the cut.
    const TimePoint ref = TimePoint::fromDateTime(readDisplayTime("2007.12.31 23:59:00"));
    const std::vector<testing::OracleTrace> expected =
        testing::oracleTrim(sources, ref.plusSeconds(59.9913).unixNanoseconds(),
                            ref.plusSeconds(80.3021).unixNanoseconds());
    ASSERT_EQ(expected.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(result.written[k]);
        const CutFile out = readCutFile(result.written[k]);
        EXPECT_EQ(out.samples, expected[k].samples);
        const TimePoint start = sampleTime(out.header, 0, testing::errorLog());
        // The allowance is 1000 ns, one microsecond, far below one sample interval, so a cut that
        // starts one sample off cannot pass.
        EXPECT_NEAR(static_cast<double>(start.unixNanoseconds() - expected[k].startNs), 0.0,
                    1000.0);
        // The name must carry the second of the sample actually written first, which need not be
        // the second of the range start: a start at 59.9913 s can have its nearest sample in the
        // next minute.
        EXPECT_TRUE(result.written[k].ends_with(start.wholeSecond().format(kCutFilePattern)));
    }
}

}  // namespace
}  // namespace kalvo

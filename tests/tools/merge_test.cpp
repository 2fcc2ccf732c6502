#include "tools/merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "sac/sac_bytes.h"
#include "sac/sac_markers.h"
#include "signal/statistics.h"
#include "support/independent_reader.h"
#include "support/recorded_time.h"
#include "support/test_support.h"
#include "support/trim_merge_oracle.h"
#include "tools/tool_fixtures.h"
#include "trace/sample_time.h"

#ifndef KALVO_REALDATA_DIR
#error "KALVO_REALDATA_DIR names the folder of the real four-piece recording"
#endif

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

std::vector<float> ramp(int count, float first) {
    std::vector<float> values(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        values[static_cast<size_t>(k)] = first + static_cast<float>(k);
    return values;
}

std::vector<float> valuesOf(const SampleArray& samples) {
    return {samples.values().begin(), samples.values().end()};
}

// A folder of SAC files, loaded as the window loads them.
class MergeRun : public ::testing::Test {
  protected:
    void SetUp() override { request.currentFolder = dir.path().string() + "/"; }

    // A trace of `npts` samples at 100 Hz starting at 2024/100 hh:mm:ss.msec.
    std::string add(const std::string& name, const std::vector<float>& samples, int hour,
                    int minute, int second, int msec = 0, const char* station = "ABCD",
                    const char* component = "BHZ") {
        SacBytes bytes(samples);
        bytes.integer(281, 2024).integer(285, 100).integer(289, hour).integer(293, minute);
        bytes.integer(297, second).integer(301, msec);
        bytes.text(441, station, 8).text(601, component, 8);
        const std::string path = dir.file(name);
        writeAll(path, bytes.bytes());
        testing::LoadedTrace t = testing::loadTrace(path);
        request.traces.push_back({path, t.header, t.samples});
        return path;
    }
    fs::path merged(const std::string& name) const { return dir.path() / "Merge" / name; }

    LogCapture log;
    TempDir dir;
    MergeRequest request;
};

// Every sample of a merged file lies, by its header, where it was recorded: the pieces' samples
// carry their piece's number and index (piece p's sample s holds p x 100000 + s + 1), zeros are
// the gap.
void expectSamplesKeepTheirTimes(const SacHeader& out, const std::vector<float>& merged,
                                 const std::vector<SacHeader>& pieces) {
    for (std::size_t k = 0; k < merged.size(); ++k) {
        if (merged[k] == 0.0f)
            continue;
        const auto value = static_cast<int64_t>(merged[k]) - 1;
        const SacHeader& piece = pieces.at(static_cast<std::size_t>(value / 100000));
        const long double was = testing::recordedSeconds(piece, value % 100000);
        const long double is = testing::recordedSeconds(out, static_cast<int64_t>(k));
        // To a microsecond, and to what a 32-bit delta can tell on a grid this long: 0.01f is
        // 0.0099999998, so sample 5900 of a grid from 0 lies 1.3 us before 59 s.
        const double grid = static_cast<double>(k) * out.delta * 1.2e-7;
        ASSERT_NEAR(static_cast<double>(is - was), 0.0, 1e-6 + grid) << "sample " << k;
    }
}

// Two traces at 100 Hz of the same station and component, the first 6000 samples from
// 12:00:00.400: where the second's first sample lies decides, on the first one's grid, what
// the merged file holds.
TEST_F(MergeRun, TheSecondPieceGoesToItsPlaceOnTheFirstPiecesGrid) {
    struct Case {
        const char* what;
        int minute, second, msec;
        float b;
        int npts;
        int64_t kept;   // samples of the first piece before the second's first one
        int64_t zeros;  // samples of the gap
        int64_t tail;   // samples of the first piece after the second's last one
    };
    const Case cases[] = {
        {"overlap 1 s", 0, 59, 400, 0.0f, 6000, 5900, 0, 0},
        {"abutting", 1, 0, 400, 0.0f, 6000, 6000, 0, 0},
        {"gap 5 s", 1, 5, 400, 0.0f, 6000, 6000, 500, 0},
        {"gap 0.5 s", 1, 0, 900, 0.0f, 6000, 6000, 50, 0},
        {"overlap 0.8 s", 0, 59, 600, 0.0f, 6000, 5920, 0, 0},
        {"gap 29 s: still merged", 1, 29, 400, 0.0f, 6000, 6000, 2900, 0},
        {"abutting by b and nzmsec", 1, 0, 150, 0.25f, 6000, 6000, 0, 0},
        {"inside the first piece", 0, 10, 400, 0.0f, 1000, 1000, 0, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir caseDir;
        MergeRequest r;
        r.currentFolder = caseDir.path().string() + "/";
        std::vector<SacHeader> pieces;
        for (int piece = 0; piece < 2; ++piece) {
            SacBytes bytes(ramp(piece == 0 ? 6000 : c.npts, 1.0f + 100000.0f * piece));
            bytes.integer(281, 2024).integer(285, 100).integer(289, 12);
            bytes.integer(293, piece == 0 ? 0 : c.minute).integer(297, piece == 0 ? 0 : c.second);
            bytes.integer(301, piece == 0 ? 400 : c.msec).real(21, piece == 0 ? 0.0f : c.b);
            const std::string path = caseDir.file(piece == 0 ? "abcd.1" : "abcd.2");
            writeAll(path, bytes.bytes());
            testing::LoadedTrace t = testing::loadTrace(path);
            r.traces.push_back({path, t.header, t.samples});
            pieces.push_back(t.header);
        }
        const MergeResult result = mergeTraces(r, testing::errorLog());
        ASSERT_EQ(result.written.size(), 1u);
        const int64_t R = c.kept + c.zeros + c.npts + c.tail;
        EXPECT_EQ(result.written[0].path, (caseDir.path() / "Merge" / "ABCD.1").string());
        EXPECT_EQ(result.written[0].npts, R);
        EXPECT_EQ(result.openFolder, (caseDir.path() / "Merge").string());

        std::vector<float> expected = ramp(static_cast<int>(c.kept), 1.0f);
        expected.resize(static_cast<std::size_t>(c.kept + c.zeros), 0.0f);
        const std::vector<float> second = ramp(c.npts, 100001.0f);
        expected.insert(expected.end(), second.begin(), second.end());
        const std::vector<float> tail =
            ramp(static_cast<int>(c.tail), 1.0f + static_cast<float>(c.kept + c.npts));
        expected.insert(expected.end(), tail.begin(), tail.end());

        // Read back by the core reader and compared field by field with trace i's header.
        const testing::LoadedTrace out = testing::loadTrace(result.written[0].path);
        ASSERT_EQ(valuesOf(out.samples), expected);
        expectSamplesKeepTheirTimes(out.header, expected, pieces);
        const SampleArray array = SampleArray::fromValues(expected);
        SacHeader header = r.traces[0].header;
        header.npts = static_cast<int32_t>(R);
        header.depmax = maxOfSamples(array, 1, static_cast<int32_t>(R), testing::errorLog());
        header.depmin = minOfSamples(array, 1, static_cast<int32_t>(R), testing::errorLog());
        float variance = 0;
        meanAndVariance(array, static_cast<int32_t>(R), header.depmen, variance,
                        testing::errorLog());
        // The first piece's start, nzmsec included; e is the time of the last sample.
        header.nzmsec = 400;
        header.e = static_cast<float>(0.01f * static_cast<double>(R - 1));
        EXPECT_EQ(out.header, header);
        EXPECT_EQ(fs::file_size(result.written[0].path), 632 + 4 * static_cast<size_t>(R));
    }
}

TEST_F(MergeRun, PairsNeedTheSameNamesAndAGapOfAtMost29Seconds) {
    const std::vector<float> minute = ramp(6000, 1.0f);
    add("a", minute, 12, 0, 0);
    add("b", minute, 12, 1, 29, 500);              // gap 29.5 s after a
    add("c", minute, 12, 2, 0, 0, "ABCD", "BHN");  // other component
    add("d", minute, 12, 2, 0, 0, "abcd", "BHZ");  // other case
    add("e", minute, 12, 2, 0, 0, "ABCDE", "BHZ");
    const MergeResult result = mergeTraces(request, testing::errorLog());
    EXPECT_TRUE(result.written.empty());
    EXPECT_TRUE(result.openFolder.empty());
    EXPECT_FALSE(fs::exists(dir.path() / "Merge"));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(MergeRun, ThreePiecesGiveTwoFilesAndTheFirstMatchWins) {
    const std::vector<float> minute = ramp(6000, 1.0f);
    add("a", minute, 12, 0, 0);
    add("x", minute, 13, 0, 0, 0, "WXYZ");
    add("b", minute, 12, 0, 50);  // overlaps a by 10 s
    add("c", minute, 12, 1, 40);  // overlaps b by 10 s, and a's end lies 40 s before it
    add("d", minute, 12, 1, 45);  // overlaps b too, but c comes first
    const MergeResult result = mergeTraces(request, testing::errorLog());
    ASSERT_EQ(result.written.size(), 3u);
    EXPECT_EQ(result.written[0].first, 0);
    EXPECT_EQ(result.written[0].second, 2);
    EXPECT_EQ(result.written[1].first, 2);
    EXPECT_EQ(result.written[1].second, 3);
    EXPECT_EQ(result.written[2].first, 3);
    EXPECT_EQ(result.written[2].second, 4);
    EXPECT_EQ(entriesOf(dir.path() / "Merge"), (std::set<std::string>{"A", "B", "C"}));
}

TEST_F(MergeRun, PiecesOfAnotherSampleIntervalAreNotPairedWithOneLine) {
    add("a", ramp(6000, 1.0f), 12, 0, 0);
    const std::string other = add("b", ramp(3000, 1.0f), 12, 0, 50);
    request.traces.back().header.delta = 0.02f;
    add("c", ramp(6000, 1.0f), 12, 0, 55);
    const MergeResult result = mergeTraces(request, testing::errorLog());
    ASSERT_EQ(result.written.size(), 1u);
    EXPECT_EQ(result.written[0].pieces, (std::vector<int32_t>{0, 2}));
    const std::vector<std::string> lines = log.messages();
    ASSERT_EQ(lines.size(), 2u);  // a with b, b with c
    EXPECT_TRUE(startsWith(lines[0], "MergeFiles ")) << lines[0];
    EXPECT_NE(lines[0].find(other), std::string::npos);
    EXPECT_NE(lines[0].find("sample intervals differ"), std::string::npos);
    // A difference below a millionth is the same interval.
    EXPECT_TRUE(sameSampleInterval(0.01f, 0.01f * (1.0f + 5e-7f)));
    EXPECT_FALSE(sameSampleInterval(0.01f, 0.01f * (1.0f + 2e-6f)));
}

// "Join all pieces": the pieces of each station and component, in the order of their start
// times, become one file on the first piece's grid.
TEST_F(MergeRun, JoinAllPiecesMakesOneFilePerRunOfPieces) {
    std::vector<SacHeader> pieces;
    // Listed out of time order; piece p's sample s holds p x 100000 + s + 1.
    add("c", ramp(3000, 200001.0f), 12, 1, 10, 250);  // 2 s after b's end, its own ms
    add("a", ramp(6000, 1.0f), 12, 0, 0);
    add("x", ramp(6000, 1.0f), 12, 0, 0, 0, "WXYZ");  // alone: nothing to join
    add("b", ramp(1000, 100001.0f), 12, 0, 58);       // overlaps a by 2 s
    add("d", ramp(500, 300001.0f), 12, 2, 10);        // 29.75 s after c: a run of its own
    add("e", ramp(500, 1.0f), 12, 2, 12);             // overlaps d
    request.joinAll = true;
    const MergeResult result = mergeTraces(request, testing::errorLog());
    EXPECT_TRUE(log.lines().empty());
    ASSERT_EQ(result.written.size(), 2u);
    EXPECT_EQ(result.written[0].path, merged("A").string());
    EXPECT_EQ(result.written[0].pieces, (std::vector<int32_t>{1, 3, 0}));
    EXPECT_EQ(result.written[1].pieces, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(entriesOf(dir.path() / "Merge"), (std::set<std::string>{"A", "D"}));

    const testing::LoadedTrace out = testing::loadTrace(merged("A"));
    // a's 5800 samples up to b, b's 1000 (to 12:01:08), 200 zeros, c's 3000 from 12:01:10.25
    // on a's grid at 12:01:10.25 (index 7025): 25 more zeros.
    EXPECT_EQ(out.header.npts, 5800 + 1000 + 225 + 3000);
    for (const int32_t i : {2, 4, 1})
        pieces.push_back(request.traces[static_cast<std::size_t>(i - 1)].header);
    expectSamplesKeepTheirTimes(out.header, valuesOf(out.samples), pieces);
    EXPECT_EQ(valuesOf(out.samples)[7024], 0.0f);
    EXPECT_EQ(valuesOf(out.samples)[7025], 200001.0f);
    EXPECT_FLOAT_EQ(out.header.e, 0.01f * static_cast<float>(out.header.npts - 1));
}

TEST_F(MergeRun, TheMergedFileKeepsTheMarkersOfBothPiecesThatFallInIt) {
    add("a", ramp(6000, 1.0f), 12, 0, 0);        // 12:00:00 .. 12:00:59.99
    add("b", ramp(1000, 100001.0f), 12, 0, 58);  // 12:00:58 .. 12:01:07.99
    SacHeader& first = request.traces[0].header;
    first.o = -5.0f;  // before the samples: the first piece's markers all stay
    first.ko = SacText8("ORIGIN");
    first.a = 10.0f;
    first.ka = SacText8("P");
    first.t3 = 59.0f;
    first.kt3 = SacText8("S");
    SacHeader& second = request.traces[1].header;
    second.a = 2.0f;  // 12:01:00: the field is taken, so into the first free pick, t0
    second.ka = SacText8("Pn");
    second.t1 = 5.0f;    // 12:01:03, without a label
    second.t3 = 1.004f;  // 12:00:59.004: the same pick as the first piece's, within half a sample
    second.kt3 = SacText8("S");
    second.t2 = 10.5f;    // 12:01:08.5: after the last merged sample
    second.f = -58.004f;  // 11:59:59.996: just within half a sample of the first sample
    second.kf = SacText8("EARLY");

    const MergeResult result = mergeTraces(request, testing::errorLog());
    ASSERT_EQ(result.written.size(), 1u);
    const SacHeader out = testing::loadTrace(merged("A")).header;
    EXPECT_EQ(out.o, -5.0f);
    EXPECT_EQ(out.ko, SacText8("ORIGIN"));
    EXPECT_EQ(out.a, 10.0f);
    EXPECT_EQ(out.ka, SacText8("P"));
    EXPECT_EQ(out.t3, 59.0f);
    EXPECT_FLOAT_EQ(out.t0, 60.0f);
    EXPECT_EQ(out.kt0, SacText8("Pn"));
    EXPECT_FLOAT_EQ(out.t1, 63.0f);
    EXPECT_EQ(out.kt1, SacText8(kUndefinedText8));
    EXPECT_EQ(out.t2, kUndefinedReal);
    EXPECT_NEAR(out.f, -0.004, 1e-5);  // as far as the float -58.004 tells
    EXPECT_EQ(out.kf, SacText8("EARLY"));
    for (const char* free : {"t4", "t5", "t6", "t7", "t8", "t9"}) {
        SCOPED_TRACE(free);
        EXPECT_EQ(out.*sacMarkerFields()[static_cast<std::size_t>(sacMarkerIndex(free))].value,
                  kUndefinedReal);
    }
    EXPECT_TRUE(log.lines().empty());

    // Every pick taken: a marker whose field is taken at another time has nowhere to go.
    SacHeader full = out;
    for (int t = sacMarkerIndex("t0"); t <= sacMarkerIndex("t9"); ++t)
        full.*sacMarkerFields()[static_cast<std::size_t>(t)].value = 1.0f;
    SacHeader piece = second;
    piece.t1 = kUndefinedReal;
    piece.f = kUndefinedReal;
    piece.t3 = kUndefinedReal;
    addMarkersOfPiece(full, piece, testing::errorLog());
    EXPECT_EQ(full.a, 10.0f);
    EXPECT_EQ(full.ka, SacText8("P"));
}

TEST_F(MergeRun, APairThatFailsIsOneLineAndTheOthersGoOn) {
    const std::vector<float> minute = ramp(6000, 1.0f);
    add("a", minute, 12, 0, 0);
    add("b", minute, 12, 0, 30);
    add("c", minute, 11, 0, 0, 0, "WXYZ");
    add("d", minute, 10, 0, 0, 0, "WXYZ");  // begins before c: N would be below 1
    add("e", minute, 12, 0, 0, 0, "QQQQ");
    add("f", minute, 12, 0, 30, 0, "QQQQ");
    const MergeResult result = mergeTraces(request, testing::errorLog());
    ASSERT_EQ(result.written.size(), 2u);
    EXPECT_FALSE(result.failure.empty());
    EXPECT_EQ(result.openFolder, dir.path().string() + "/Merge");
    const std::vector<std::string> lines = log.messages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(startsWith(lines[0], "MergeFiles ")) << lines[0];
    EXPECT_EQ(entriesOf(dir.path() / "Merge"), (std::set<std::string>{"A", "E"}));
}

TEST_F(MergeRun, OnlyEvenlySampledTimeSeriesAreMerged) {
    const std::vector<float> minute = ramp(6000, 1.0f);
    add("a", minute, 12, 0, 0);
    add("b", minute, 12, 0, 30);
    request.traces[1].header.leven = 0;  // x values behind the samples: no time series
    add("c", minute, 12, 0, 0, 0, "QQQQ");
    add("d", minute, 12, 0, 30, 0, "QQQQ");
    const MergeResult result = mergeTraces(request, testing::errorLog());
    ASSERT_EQ(result.written.size(), 1u);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("is not an evenly sampled time series"), std::string::npos)
        << log.messages()[0];
    EXPECT_EQ(entriesOf(dir.path() / "Merge"), std::set<std::string>{"C"});
}

TEST_F(MergeRun, AnInvalidStartDateIsAFailure) {
    const std::vector<float> minute = ramp(100, 1.0f);
    add("a", minute, 12, 0, 0);
    add("b", minute, 24, 0, 0);  // hour 24 is no time of day
    const MergeResult result = mergeTraces(request, testing::errorLog());
    EXPECT_TRUE(result.written.empty());
    ASSERT_FALSE(log.messages().empty());
    EXPECT_TRUE(startsWith(log.messages().back(), "MergeFiles "));
}

TEST_F(MergeRun, ASecondRunEndsAtItsLastValueAndKeepsWhatItDidNotWrite) {
    add("a", ramp(6000, 1.0f), 12, 0, 0);
    add("b", ramp(6000, 7.0f), 12, 0, 30);
    mergeTraces(request, testing::errorLog());
    const std::vector<unsigned char> first = readAll(merged("A"));
    // An older, longer merged file: replaced whole, nothing of its tail stays.
    std::vector<unsigned char> longer = first;
    longer.resize(first.size() + 400, 0x5A);
    writeAll(merged("A"), longer);
    mergeTraces(request, testing::errorLog());
    EXPECT_EQ(readAll(merged("A")), first);
    // Something else under that name is left as it is, with one line.
    const std::vector<unsigned char> other(first.size(), 0x5A);
    writeAll(merged("A"), other);
    EXPECT_TRUE(mergeTraces(request, testing::errorLog()).written.empty());
    EXPECT_EQ(readAll(merged("A")), other);
    EXPECT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(entriesOf(dir.path() / "Merge"), std::set<std::string>{"A"});
}

TEST_F(MergeRun, StatisticsFollowTheRoutinesToTheBit) {
    // Values whose single-precision sum depends on the order, a NaN-free mix of magnitudes,
    // and a gap of zeros between them.
    std::vector<float> a, b;
    for (int k = 0; k < 3000; ++k) {
        a.push_back(static_cast<float>((k * 7919) % 1000) * 1.0001e3f - 4e5f);
        b.push_back(1.0f / static_cast<float>(k + 1) - 0.3f);
    }
    add("a", a, 12, 0, 0);
    add("b", b, 12, 0, 40);  // gap 10 s
    const MergeResult result = mergeTraces(request, testing::errorLog());
    ASSERT_EQ(result.written.size(), 1u);
    const testing::LoadedTrace out = testing::loadTrace(result.written[0].path);
    const int32_t R = out.header.npts;
    float mean = 0, variance = 0;
    meanAndVariance(out.samples, R, mean, variance, testing::errorLog());
    EXPECT_EQ(std::bit_cast<uint32_t>(out.header.depmen), std::bit_cast<uint32_t>(mean));
    EXPECT_EQ(out.header.depmax, maxOfSamples(out.samples, 1, R, testing::errorLog()));
    EXPECT_EQ(out.header.depmin, minOfSamples(out.samples, 1, R, testing::errorLog()));
}

// The real recording in four pieces, merged pairwise and joined as one, against an oracle that
// merges as seismology libraries do (ObsPy's Stream.merge, method 1, gaps filled with 0).
TEST(MergeRealRecording, FourPiecesAcrossTheTurnOfTheYear) {
    LogCapture log;
    TempDir dir;
    MergeRequest request;
    request.currentFolder = dir.path().string() + "/";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(KALVO_REALDATA_DIR)) {
        if (entry.path().extension() == ".SAC")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 4u);
    std::vector<std::string> sources;
    for (const std::string& name : names) {
        fs::copy_file(fs::path(KALVO_REALDATA_DIR) / name, dir.path() / name);
        fs::permissions(dir.path() / name, fs::perms::owner_write, fs::perm_options::add);
        testing::LoadedTrace t = testing::loadTrace(dir.file(name));
        request.traces.push_back({t.path, t.header, t.samples});
        sources.push_back((fs::path(KALVO_REALDATA_DIR) / name).string());
    }
    const auto expectLikeTheOracle = [](const std::string& file, const testing::OracleTrace& o) {
        const testing::LoadedTrace core = testing::loadTrace(file);
        ASSERT_FALSE(o.samples.empty());
        EXPECT_EQ(valuesOf(core.samples), o.samples);
        const TimePoint start = sampleTime(core.header, 0, testing::errorLog());
        EXPECT_NEAR(static_cast<double>(start.unixNanoseconds() - o.startNs), 0.0, 1000.0);
        EXPECT_EQ(core.header.delta, static_cast<float>(o.delta));
    };

    const MergeResult result = mergeTraces(request, testing::errorLog());
    ASSERT_EQ(result.written.size(), 3u);
    EXPECT_TRUE(log.lines().empty());
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(names[static_cast<size_t>(p)]);
        const MergeTrace& ti = request.traces[static_cast<size_t>(p)];
        const MergedFile& file = result.written[static_cast<size_t>(p)];
        EXPECT_EQ(file.path, (dir.path() / "Merge" / names[static_cast<size_t>(p)]).string());
        EXPECT_EQ(file.second, p + 1);
        expectLikeTheOracle(file.path, testing::oracleMerge({sources[static_cast<size_t>(p)],
                                                             sources[static_cast<size_t>(p + 1)]}));

        if (!testing::independentReaderAvailable())
            continue;
        const auto other = testing::readIndependently(file.path);
        ASSERT_TRUE(other.has_value());
        EXPECT_EQ(other->samples, valuesOf(testing::loadTrace(file.path).samples));
        EXPECT_EQ(other->network, "BW");
        EXPECT_EQ(other->station, "BGLD");
        EXPECT_EQ(other->channel, "EHE");
        EXPECT_DOUBLE_EQ(other->sampleRate, 1.0 / 0.005f);
        // The other program's first sample lies where trace i's does (b is 0 in these files).
        ASSERT_EQ(ti.header.b, 0.0f);
        char start[32];
        std::snprintf(start, sizeof start, "%04d,%03d,%02d:%02d:%02d.%03d", ti.header.nzyear,
                      ti.header.nzjday, ti.header.nzhour, ti.header.nzmin, ti.header.nzsec,
                      ti.header.nzmsec);
        EXPECT_EQ(other->start, start);
    }

    // "Join all pieces": one continuous file A+B+C+D.
    TempDir joined;
    request.currentFolder = joined.path().string() + "/";
    request.joinAll = true;
    const MergeResult all = mergeTraces(request, testing::errorLog());
    ASSERT_EQ(all.written.size(), 1u);
    EXPECT_EQ(all.written[0].pieces, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(log.lines().empty());
    expectLikeTheOracle(all.written[0].path, testing::oracleMerge(sources));
}

}  // namespace
}  // namespace kalvo

#include "tools/merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "sac/sac_bytes.h"
#include "signal/statistics.h"
#include "support/independent_reader.h"
#include "support/test_support.h"
#include "tools/tool_fixtures.h"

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

// The merged samples as the steps describe them, on plain arrays: trace i's samples resized
// to N, then to R, trace j's copied into elements N + k ... R.
std::vector<float> mergedByTheSteps(const std::vector<float>& first,
                                    const std::vector<float>& second, int64_t N, int k) {
    std::vector<float> out = first;
    out.resize(static_cast<size_t>(N), 0.0f);
    const int64_t R = k == 1 ? N + static_cast<int64_t>(second.size())
                             : N + static_cast<int64_t>(second.size()) - 1;
    out.resize(static_cast<size_t>(R), 0.0f);
    for (size_t m = 0; m < second.size(); ++m)
        out[static_cast<size_t>(N + k - 1) + m] = second[m];
    return out;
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

TEST_F(MergeRun, TheFourStartsOfTheWorkedExample) {
    struct Case {
        int minute, second;
        int64_t N, R;
        int k;
    };
    // Two 60 s traces at 100 Hz, the first at 12:00:00.
    const Case cases[] = {
        {0, 59, 5900, 11899, 0},  // overlap 1 s
        {1, 0, 6000, 12000, 1},   // abutting
        {1, 5, 6500, 12499, 0},   // gap 5 s, zeros 6001..6499
        {1, 29, 8900, 14899, 0},  // gap 29 s: still merged
    };
    const std::vector<float> first = ramp(6000, 1.0f);
    const std::vector<float> second = ramp(6000, -20000.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE("second start 12:0" + std::to_string(c.minute) + ":" +
                     std::to_string(c.second));
        TempDir caseDir;
        MergeRequest r;
        r.currentFolder = caseDir.path().string() + "/";
        for (int piece = 0; piece < 2; ++piece) {
            SacBytes bytes(piece == 0 ? first : second);
            bytes.integer(281, 2024).integer(285, 100).integer(289, 12);
            bytes.integer(293, piece == 0 ? 0 : c.minute).integer(297, piece == 0 ? 0 : c.second);
            bytes.integer(301, piece == 0 ? 400 : 900);
            const std::string path = caseDir.file(piece == 0 ? "abcd.1" : "abcd.2");
            writeAll(path, bytes.bytes());
            testing::LoadedTrace t = testing::loadTrace(path);
            r.traces.push_back({path, t.header, t.samples});
        }
        const MergeResult result = MergeFiles(r, testing::errorLog());
        ASSERT_EQ(result.written.size(), 1u);
        EXPECT_EQ(result.written[0].path, (caseDir.path() / "Merge" / "ABCD.1").string());
        EXPECT_EQ(result.written[0].npts, c.R);
        EXPECT_EQ(result.openFolder, (caseDir.path() / "Merge").string());

        // Read back by the core reader and compared field by field with trace i's header.
        const testing::LoadedTrace out = testing::loadTrace(result.written[0].path);
        const std::vector<float> expected = mergedByTheSteps(first, second, c.N, c.k);
        ASSERT_EQ(valuesOf(out.samples), expected);
        const SampleArray array = SampleArray::fromValues(expected);
        SacHeader header = r.traces[0].header;
        header.npts = static_cast<int32_t>(c.R);
        header.depmax = MaxOfArray(array, 1, static_cast<int32_t>(c.R), testing::errorLog());
        header.depmin = MinOfArray(array, 1, static_cast<int32_t>(c.R), testing::errorLog());
        float variance = 0;
        MeanValueAndVarians(array, static_cast<int32_t>(c.R), header.depmen, variance,
                            testing::errorLog());
        header.nzmsec = 400;  // trace i's, not the sum of both
        header.e = static_cast<float>(0.01f * static_cast<double>(c.R) + 0.4);
        // The file's e is what the merge wrote; the reader keeps it (only the load recomputes).
        EXPECT_EQ(out.header, header);
        EXPECT_EQ(fs::file_size(result.written[0].path), 632 + 4 * static_cast<size_t>(c.R));
    }
}

TEST_F(MergeRun, PairsNeedTheSameNamesAndAGapOfAtMost29Seconds) {
    const std::vector<float> minute = ramp(6000, 1.0f);
    add("a", minute, 12, 0, 0);
    add("b", minute, 12, 1, 30);                   // gap 30 s after a
    add("c", minute, 12, 2, 0, 0, "ABCD", "BHN");  // other component
    add("d", minute, 12, 2, 0, 0, "abcd", "BHZ");  // other case
    add("e", minute, 12, 2, 0, 0, "ABCDE", "BHZ");
    const MergeResult result = MergeFiles(request, testing::errorLog());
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
    const MergeResult result = MergeFiles(request, testing::errorLog());
    ASSERT_EQ(result.written.size(), 3u);
    EXPECT_EQ(result.written[0].first, 1);
    EXPECT_EQ(result.written[0].second, 3);
    EXPECT_EQ(result.written[1].first, 3);
    EXPECT_EQ(result.written[1].second, 4);
    EXPECT_EQ(result.written[2].first, 4);
    EXPECT_EQ(result.written[2].second, 5);
    EXPECT_EQ(entriesOf(dir.path() / "Merge"), (std::set<std::string>{"A", "B", "C"}));
}

TEST_F(MergeRun, AFailureStopsTheRunWithOneLineAndKeepsWhatWasWritten) {
    const std::vector<float> minute = ramp(6000, 1.0f);
    add("a", minute, 12, 0, 0);
    add("b", minute, 12, 0, 30);
    add("c", minute, 11, 0, 0, 0, "WXYZ");
    add("d", minute, 10, 0, 0, 0, "WXYZ");  // begins before c: N would be below 1
    add("e", minute, 12, 0, 0, 0, "QQQQ");
    add("f", minute, 12, 0, 30, 0, "QQQQ");
    const MergeResult result = MergeFiles(request, testing::errorLog());
    ASSERT_EQ(result.written.size(), 1u);
    EXPECT_FALSE(result.failure.empty());
    EXPECT_TRUE(result.openFolder.empty());
    const std::vector<std::string> lines = log.messages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(startsWith(lines[0], "MergeFiles ")) << lines[0];
    EXPECT_EQ(entriesOf(dir.path() / "Merge"), std::set<std::string>{"A"});
}

TEST_F(MergeRun, AnInvalidStartDateIsAFailure) {
    const std::vector<float> minute = ramp(100, 1.0f);
    add("a", minute, 12, 0, 0);
    add("b", minute, 24, 0, 0);  // hour 24 is no time of day
    const MergeResult result = MergeFiles(request, testing::errorLog());
    EXPECT_TRUE(result.written.empty());
    ASSERT_FALSE(log.messages().empty());
    EXPECT_TRUE(startsWith(log.messages().back(), "MergeFiles "));
}

TEST_F(MergeRun, ASecondRunKeepsTheSurplusBytesOfALongerFile) {
    add("a", ramp(6000, 1.0f), 12, 0, 0);
    add("b", ramp(6000, 7.0f), 12, 0, 30);
    MergeFiles(request, testing::errorLog());
    const std::vector<unsigned char> first = readAll(merged("A"));
    std::vector<unsigned char> longer = first;
    longer.resize(first.size() + 100, 0x5A);
    writeAll(merged("A"), std::vector<unsigned char>(longer.size(), 0x5A));
    MergeFiles(request, testing::errorLog());
    EXPECT_EQ(readAll(merged("A")), longer);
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
    const MergeResult result = MergeFiles(request, testing::errorLog());
    ASSERT_EQ(result.written.size(), 1u);
    const testing::LoadedTrace out = testing::loadTrace(result.written[0].path);
    const int32_t R = out.header.npts;
    float mean = 0, variance = 0;
    MeanValueAndVarians(out.samples, R, mean, variance, testing::errorLog());
    EXPECT_EQ(std::bit_cast<uint32_t>(out.header.depmen), std::bit_cast<uint32_t>(mean));
    EXPECT_EQ(out.header.depmax, MaxOfArray(out.samples, 1, R, testing::errorLog()));
    EXPECT_EQ(out.header.depmin, MinOfArray(out.samples, 1, R, testing::errorLog()));
}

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
    for (const std::string& name : names) {
        fs::copy_file(fs::path(KALVO_REALDATA_DIR) / name, dir.path() / name);
        fs::permissions(dir.path() / name, fs::perms::owner_write, fs::perm_options::add);
        testing::LoadedTrace t = testing::loadTrace(dir.file(name));
        request.traces.push_back({t.path, t.header, t.samples});
    }
    const MergeResult result = MergeFiles(request, testing::errorLog());
    ASSERT_EQ(result.written.size(), 3u);
    EXPECT_TRUE(log.lines().empty());

    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(names[static_cast<size_t>(p)]);
        const MergeTrace& ti = request.traces[static_cast<size_t>(p)];
        const MergeTrace& tj = request.traces[static_cast<size_t>(p + 1)];
        const MergedFile& file = result.written[static_cast<size_t>(p)];
        EXPECT_EQ(file.path, (dir.path() / "Merge" / names[static_cast<size_t>(p)]).string());
        EXPECT_EQ(file.second, p + 2);
        // Each piece ends a few whole seconds before the next begins: a zero-filled gap.
        const int64_t overlap = mergeOverlap(ti.header, tj.header, testing::errorLog());
        EXPECT_LT(overlap, 0);
        EXPECT_GE(overlap, -29);
        const int64_t N = ti.header.npts - overlap * 200;
        const std::vector<float> expected =
            mergedByTheSteps(valuesOf(ti.samples), valuesOf(tj.samples), N, 0);

        const testing::LoadedTrace core = testing::loadTrace(file.path);
        EXPECT_EQ(valuesOf(core.samples), expected);
        EXPECT_EQ(core.header.kstnm, ti.header.kstnm);
        EXPECT_EQ(core.header.nzyear, ti.header.nzyear);
        EXPECT_EQ(core.header.nzjday, ti.header.nzjday);
        EXPECT_EQ(core.header.nzmsec, ti.header.nzmsec);
        EXPECT_EQ(core.header.npts, static_cast<int32_t>(expected.size()));

        if (!testing::independentReaderAvailable())
            continue;
        const auto other = testing::readIndependently(file.path);
        ASSERT_TRUE(other.has_value());
        EXPECT_EQ(other->samples, expected);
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
}

}  // namespace
}  // namespace kalvo

// The real SAC files written by other programs (tests/data), always copied into a temporary
// folder first.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <tuple>

#include "sac/byte_order.h"
#include "sac/file_layer.h"
#include "sac/sac_reader.h"
#include "sac_bytes.h"
#include "signal/statistics.h"
#include "support/test_support.h"
#include "trace/sample_time.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::readAll;
using testing::TempDir;

// Gives each test its own folder of copies, so a test that converts a file or cleans its names
// cannot disturb another test or the distributed data.
class SacData : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::copyFixtures(testing::sacDataDir(),
                              {"test.sac", "test.sac.swap", "seism.sac", "seism-longer.sac",
                               "seism-shorter.sac", "non_ascii.sac", "null_terminated.sac",
                               "test_encode.sac", "LMOW.BHE.SAC", "dis.G.SCZ.__.BHE_short"},
                              m_dir.path());
    }
    std::string file(const std::string& name) const { return m_dir.file(name); }
    // Path of the distributed file itself. It serves only as the reference for byte comparisons
    // and must not be handed to a function that may write.
    std::string original(const std::string& name) const {
        return (testing::sacDataDir() / name).string();
    }

    // What one read left behind: the header, the samples and the messages logged meanwhile.
    struct Read {
        SacHeader header;
        SampleArray samples;
        std::vector<std::string> messages;
    };
    // Expects an empty return value even for files whose samples cannot be read. Such failures
    // show up as a logged message and an empty sample array, so callers have to check those two.
    // The capture is created before the read and its messages are copied out before it ends.
    Read read(const std::string& name) {
        LogCapture log;
        Read r;
        EXPECT_EQ(readWholeSacFile(file(name), r.header, r.samples, false, testing::errorLog()),
                  "");
        r.messages = log.messages();
        return r;
    }

    TempDir m_dir;
};

TEST_F(SacData, EveryFileIsClassified) {
    LogCapture log;
    const std::pair<const char*, std::string_view> cases[] = {
        {"test.sac", kIntel},
        {"test.sac.swap", kMotorola},
        {"seism.sac", kIntel},
        {"seism-longer.sac", kIntel},
        {"seism-shorter.sac", kIntel},
        {"non_ascii.sac", kIntel},
        {"null_terminated.sac", kIntel},
        {"test_encode.sac", kIntel},
        {"LMOW.BHE.SAC", kIntel},
        {"dis.G.SCZ.__.BHE_short", kIntel},
    };
    for (const auto& [name, order] : cases) {
        // The byte comparison after this call shows that classifying a file does not alter it.
        EXPECT_EQ(classifySacFile(file(name), testing::errorLog()), order) << name;
        EXPECT_EQ(readAll(file(name)), readAll(original(name))) << name;
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SacData, SwappedTwinConvertsToTheLittleEndianFile) {
    LogCapture log;
    // The first argument is the order the file has now, not the one wanted. The steps below depend
    // on the conversion, so a failure ends the test here.
    ASSERT_TRUE(convertInPlace(kMotorola, file("test.sac.swap"), testing::errorLog()));
    EXPECT_EQ(classifySacFile(file("test.sac.swap"), testing::errorLog()), kIntel);
    auto converted = readAll(file("test.sac.swap"));
    auto little = readAll(file("test.sac"));
    // The sizes must agree before bytes are copied by index from one vector to the other.
    ASSERT_EQ(converted.size(), little.size());
    // depmen (positions 225-228) differs between the two files as distributed.
    EXPECT_NEAR(testing::realAt(converted, 225), 8.753946e-08f, 1e-13f);
    EXPECT_NEAR(testing::realAt(little, 225), 8.344650e-08f, 1e-13f);
    // Positions count from 1, so 225-228 are indexes 224-227. Levelling these four bytes lets the
    // whole files be compared. It has to follow the two checks of depmen, which would otherwise
    // read the same value twice.
    for (size_t i = 224; i < 228; ++i)
        converted[i] = little[i];
    EXPECT_EQ(converted, little);
    // And back again: the big-endian bytes as distributed.
    ASSERT_TRUE(
        convertByteOrder(kIntel, file("test.sac.swap"), file("again.swap"), testing::errorLog()));
    // Only the vector in memory was levelled. The file on disk kept its own depmen, so the round
    // trip can match the distributed bytes exactly.
    EXPECT_EQ(readAll(file("again.swap")), readAll(original("test.sac.swap")));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SacData, PlainFileReads) {
    const Read r = read("test.sac");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.header.npts, 100);
    EXPECT_EQ(r.samples.size(), 100);
    EXPECT_EQ(r.header.delta, 1.0f);
    EXPECT_EQ(r.header.b, 10.0f);
    // Consistent with the other fields: 10 + (100 - 1) * 1 = 109.
    EXPECT_EQ(r.header.e, 109.0f);
    EXPECT_EQ(r.header.nzyear, 1978);
    EXPECT_EQ(r.header.nzjday, 199);
    EXPECT_EQ(r.header.nzhour, 8);
    // Texts keep their blank padding: 16 characters here, 8 for kstnm.
    EXPECT_EQ(r.header.kevnm.str(), "FUNCGEN: SINE   ");
    EXPECT_EQ(r.header.kstnm.str(), "STA     ");
    EXPECT_EQ(readAll(file("test.sac")), readAll(original("test.sac")));
}

// iztype 9 with b = 9.46 (as cuts by other programs leave it): b stays, so that every sample
// and every pick keeps its time, and the file keeps every byte.
TEST_F(SacData, BeginTimeOfIztypeIBStays) {
    const Read r = read("seism.sac");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.header.iztype, SacZeroType::IB);
    EXPECT_NEAR(r.header.b, 9.46f, 1e-5f);
    EXPECT_EQ(r.samples.size(), 1000);
    EXPECT_EQ(r.header.delta, 0.01f);
    EXPECT_EQ(readAll(file("seism.sac")), readAll(original("seism.sac")));
    // Sample 0 was recorded at 10:38:23.46, the first arrival (a = 10.47) at 10:38:24.47.
    const TimePoint first = sampleTime(r.header, 0, testing::errorLog());
    // b counts from the reference time, so 10:38:14.00 + 9.46 s gives 10:38:23.46. Had b been set
    // to zero without moving the reference time, this would be 9.46 s too early.
    EXPECT_EQ(first.wholeSecond().format(kDisplayPattern), "1981.03.29 10:38:23");
    // b is a float, and near 9.46 neighbouring floats lie about 1e-6 apart, so the nanoseconds
    // cannot be expected to be exactly 460000000.
    EXPECT_NEAR(static_cast<double>(first.nanosecondsOfSecond()) * 1e-9, 0.46, 1e-6);
    EXPECT_NEAR(r.header.a - r.header.b, 1.01f, 1e-5f);
}

TEST_F(SacData, LongerAndShorterFiles) {
    const Read longer = read("seism-longer.sac");
    EXPECT_TRUE(longer.messages.empty());
    EXPECT_EQ(longer.samples.size(), 998);

    const Read shorter = read("seism-shorter.sac");
    // Asserted, not expected, because the next lines index the first message.
    ASSERT_EQ(shorter.messages.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(shorter.messages[0].rfind("ReadFullSACFile ", 0), 0u);
    EXPECT_NE(shorter.messages[0].find("declares 1000 values"), std::string::npos);
    EXPECT_TRUE(shorter.samples.empty());
    // The header is filled in although the samples are missing. Code that loops over samples must
    // therefore use samples.size(), not npts.
    EXPECT_EQ(shorter.header.npts, 1000);
    // The read failed before any correction: the file is as distributed.
    EXPECT_EQ(readAll(file("seism-shorter.sac")), readAll(original("seism-shorter.sac")));
}

TEST_F(SacData, NamesAreCleaned) {
    // File, then the station and component names expected after cleaning, blank-padded to 8
    // characters. Names may also come out entirely blank, as for test_encode.sac.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"non_ascii.sac", "ALS     ", "HHE     "},
        {"null_terminated.sac", "PIN1    ", "LYE     "},
        {"test_encode.sac", "        ", "        "},
        {"test.sac", "STA     ", "Q       "},
        {"LMOW.BHE.SAC", "LMOW    ", "BHE     "},
        {"dis.G.SCZ.__.BHE_short", "SCZ     ", "BHE     "},
    };
    for (const auto& [name, station, component] : cases) {
        SCOPED_TRACE(name);
        // Taken before the names are read, because that call may write the cleaned names back into
        // the file.
        const auto before = readAll(file(name));
        const StationComponent names = readStationAndComponent(file(name));
        EXPECT_EQ(names.station.str(), station);
        EXPECT_EQ(names.component.str(), component);
        // A header without samples is no SAC file the reader accepts: its names stay.
        const bool headerOnly = before.size() == 632;
        // Checked both ways: a header-only file must report why it was not corrected, and a file
        // with samples must report nothing.
        EXPECT_EQ(names.correctionFailure.empty(), !headerOnly) << names.correctionFailure;
        auto expected = before;
        // Indexes 440 and 600 are positions 441 (kstnm) and 601 (kcmpnm). For a header-only file
        // the loop does not run and the old bytes remain the expectation.
        for (size_t i = 0; i < 8 && !headerOnly; ++i) {
            expected[440 + i] = static_cast<unsigned char>(station[i]);
            expected[600 + i] = static_cast<unsigned char>(component[i]);
        }
        // Comparing whole files shows that cleaning touches at most these 16 bytes and leaves the
        // rest of the header and the samples alone.
        EXPECT_EQ(readAll(file(name)), expected);
    }
}

TEST_F(SacData, HeaderOnlyFileIsAReadFailure) {
    const Read r = read("non_ascii.sac");
    ASSERT_EQ(r.messages.size(), 1u);
    // A count of zero is reported as a failure, not returned as a successful read of nothing.
    EXPECT_NE(r.messages[0].find("npts 0"), std::string::npos) << r.messages[0];
    EXPECT_TRUE(r.samples.empty());
    // The header fields are still delivered after the failure.
    EXPECT_EQ(r.header.nzyear, 2011);
}

TEST_F(SacData, RealRecordings) {
    const Read lmow = read("LMOW.BHE.SAC");
    EXPECT_TRUE(lmow.messages.empty());
    EXPECT_EQ(lmow.header.nzmsec, 465);
    EXPECT_EQ(lmow.header.iztype, SacZeroType::IB);
    EXPECT_EQ(lmow.header.b, 0.0f);
    // b was already 0: nothing written.
    EXPECT_EQ(readAll(file("LMOW.BHE.SAC")), readAll(original("LMOW.BHE.SAC")));

    const Read scz = read("dis.G.SCZ.__.BHE_short");
    EXPECT_TRUE(scz.messages.empty());
    EXPECT_EQ(scz.samples.size(), 300);
    EXPECT_EQ(scz.header.iztype, SacZeroType::IO);
    EXPECT_NEAR(scz.header.b, 426.67f, 1e-3f);
    // The stored e disagrees with b + (npts - 1) delta; the reader keeps it as stored.
    EXPECT_NEAR(scz.header.e, 3987.05f, 1e-2f);
    // 299 is npts - 1. The wide margin shows a real contradiction in the file, not rounding, so
    // code that needs the end time cannot rely on e matching the samples.
    EXPECT_GT(std::fabs(scz.header.e - (scz.header.b + 299 * scz.header.delta)), 1000.0f);
    EXPECT_EQ(scz.header.knetwk.str(), "G       ");
    EXPECT_EQ(readAll(file("dis.G.SCZ.__.BHE_short")), readAll(original("dis.G.SCZ.__.BHE_short")));
}

/// One recording in four pieces, written by an independent SAC writer: its conventions (iztype
/// and most fields undefined, knetwk set) read as they stand and nothing is written back.
TEST(RealData, PiecesReadAsWritten) {
    // Expected values for one file: the sample count, the six reference-time fields in header
    // order, and the extreme samples.
    struct Piece {
        const char* name;
        int32_t npts;
        int32_t year, jday, hour, minute, second, msec;
        float min, max;
    };
    const Piece pieces[] = {
        {"BW.BGLD..EHE.D.2007.365.235959.SAC", 412, 2007, 365, 23, 59, 59, 915, -475, -353},
        {"BW.BGLD..EHE.D.2008.001.000004.SAC", 824, 2008, 1, 0, 0, 4, 35, -536, -260},
        {"BW.BGLD..EHE.D.2008.001.000010.SAC", 824, 2008, 1, 0, 0, 10, 215, -447, -330},
        {"BW.BGLD..EHE.D.2008.001.000018.SAC", 50668, 2008, 1, 0, 0, 18, 455, -608, -129},
    };
    TempDir dir;
    for (const Piece& p : pieces)
        testing::copyFixtures(testing::realDataDir(), {p.name}, dir.path());
    // One capture spans the whole loop, so the check at the end covers every piece.
    LogCapture log;
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.name);
        const std::string path = dir.file(p.name);
        const auto before = readAll(path);
        EXPECT_EQ(classifySacFile(path, testing::errorLog()), kIntel);
        SacHeader h;
        SampleArray samples;
        EXPECT_EQ(readWholeSacFile(path, h, samples, false, testing::errorLog()), "");
        EXPECT_EQ(h.npts, p.npts);
        // The range 1 to npts used below must lie within the samples, so a wrong size ends the
        // test before the extremes are computed.
        ASSERT_EQ(samples.size(), p.npts);
        // Exact comparison works because the stored value and the literal are the same nearest
        // float to 0.005.
        EXPECT_EQ(h.delta, 0.005f);
        EXPECT_EQ(h.b, 0.0f);
        EXPECT_EQ(std::tuple(h.nzyear, h.nzjday, h.nzhour, h.nzmin, h.nzsec, h.nzmsec),
                  std::tuple(p.year, p.jday, p.hour, p.minute, p.second, p.msec));
        // The range counts samples from 1 and includes the last one. The extremes are whole
        // numbers small enough for a float to hold exactly, so no tolerance is needed.
        EXPECT_EQ(minOfSamples(samples, 1, p.npts, testing::errorLog()), p.min);
        EXPECT_EQ(maxOfSamples(samples, 1, p.npts, testing::errorLog()), p.max);
        const StationComponent names = readStationAndComponent(path);
        EXPECT_EQ(names.station.str(), "BGLD    ");
        EXPECT_EQ(names.component.str(), "EHE     ");
        EXPECT_EQ(h.knetwk.str(), "BW      ");
        // Placed after the last reader, since readStationAndComponent is the call that could have
        // rewritten the names. Unchanged bytes mean that they needed no cleaning.
        EXPECT_EQ(readAll(path), before);
    }
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace kalvo

/*
 * Tests the generator of synthetic SAC recordings from single header fields up to whole folders
 * and the command-line program. Most tests fill a SynthTrace, generate a recording and compare its
 * header and samples with values worked out by hand. The split tests cut such a recording in two
 * and check that both pieces still agree with the whole in samples and in time. The folder tests
 * write files and read them back through the SAC file layer, and the program test does the same
 * with the output of the built executable.
 */
#include "synth/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "sac/byte_order.h"
#include "sac/file_layer.h"
#include "support/recorded_time.h"
#include "support/test_support.h"

namespace kalvo::synth {
namespace {

using kalvo::testing::readAll;
using kalvo::testing::TempDir;

// Largest absolute sample from `from` up to, but not including, `to`, both in seconds from the
// first sample. With delta 0.01, 30 to 31 covers samples 3000 to 3099. The end is clipped to the
// trace, and a range without samples gives 0.
float peakAbs(const std::vector<float>& y, double from, double to, double delta) {
    float peak = 0;
    const auto first = static_cast<std::size_t>(std::max(0.0, from / delta));
    const auto last = std::min(y.size(), static_cast<std::size_t>(to / delta));
    for (std::size_t i = first; i < last; ++i)
        peak = std::max(peak, std::fabs(y[i]));
    return peak;
}

TEST(SynthHeaderTest, PlausibleHeaderWithUndefinedRest) {
    SynthTrace t;
    t.station = "ABC";
    t.component = "HHN";
    t.network = "XY";
    t.year = 2004;
    t.month = 3;
    t.day = 15;
    t.hour = 10;
    t.minute = 5;
    t.second = 7;
    t.millisecond = 250;
    t.delta = 0.02;
    t.duration = 60.0;
    t.stla = 12.5f;
    t.stlo = -3.25f;
    const SynthRecording r = generate(t);
    const SacHeader& h = r.header;

    EXPECT_EQ(h.delta, 0.02f);
    // 60 s / 0.02 s = 3000 samples.
    EXPECT_EQ(h.npts, 3000);
    EXPECT_EQ(r.samples.size(), 3000u);
    EXPECT_EQ(h.b, 0.0f);
    // The end is the time of the last sample, 2999 x 0.02 = 59.98 s, one interval short of the
    // duration.
    EXPECT_FLOAT_EQ(h.e, 2999 * 0.02f);
    EXPECT_EQ(h.nzyear, 2004);
    // 2004 is a leap year: 31 + 29 + 15 = 75.
    EXPECT_EQ(h.nzjday, 75);
    EXPECT_EQ(h.nzhour, 10);
    EXPECT_EQ(h.nzmin, 5);
    EXPECT_EQ(h.nzsec, 7);
    EXPECT_EQ(h.nzmsec, 250);
    EXPECT_EQ(h.nvhdr, 6);
    EXPECT_EQ(h.iftype, SacFileType::ITIME);
    EXPECT_EQ(h.iztype, SacZeroType::IB);
    EXPECT_EQ(h.leven, 1);
    EXPECT_EQ(h.stla, 12.5f);
    EXPECT_EQ(h.stlo, -3.25f);
    // Text fields have a fixed width of 8 characters and are padded with spaces.
    EXPECT_EQ(h.kstnm.str(), "ABC     ");
    EXPECT_EQ(h.kcmpnm.str(), "HHN     ");
    EXPECT_EQ(h.knetwk.str(), "XY      ");
    // No arrivals were given, so they fall at half and three quarters of the 60 s.
    EXPECT_EQ(h.a, 30.0f);
    EXPECT_EQ(h.t0, 45.0f);

    EXPECT_EQ(h.depmin, *std::min_element(r.samples.begin(), r.samples.end()));
    EXPECT_EQ(h.depmax, *std::max_element(r.samples.begin(), r.samples.end()));
    double sum = 0;
    for (float v : r.samples)
        sum += v;
    // The mean is stored in 32 bits while the sum here is in double precision, hence the
    // tolerance.
    EXPECT_NEAR(h.depmen, sum / 3000, 1e-3);

    // Fields the trace does not describe must keep the undefined marker, in the number fields and
    // in the text fields at their full width.
    EXPECT_EQ(h.scale0, kUndefinedReal);
    EXPECT_EQ(h.user0, kUndefinedReal);
    EXPECT_EQ(h.evla, kUndefinedReal);
    EXPECT_EQ(h.norid, kUndefinedInteger);
    EXPECT_EQ(h.iinst, kUndefinedInteger);
    EXPECT_EQ(h.khole.str(), "-12345  ");
    EXPECT_EQ(h.kevnm.str(), "-12345          ");
    EXPECT_EQ(h.kinst.str(), "-12345  ");
}

TEST(SynthHeaderTest, DayOfYearStartAndSampleCount) {
    SynthTrace t;
    t.year = 2003;
    // The last day of 2003, which is not a leap year; day 366 must then be refused below.
    t.jday = 365;
    t.npts = 17;
    EXPECT_EQ(sampleCount(t), 17);
    const SacHeader h = generate(t).header;
    EXPECT_EQ(h.nzyear, 2003);
    EXPECT_EQ(h.nzjday, 365);
    EXPECT_EQ(h.npts, 17);

    t.jday = 366;
    EXPECT_THROW(generate(t), std::invalid_argument);
    // Each wrong setting is put right before the next one is tried, so every throw has a single
    // cause.
    t.jday = 1;
    t.iftype = SacFileType::IXY;
    EXPECT_THROW(generate(t), std::invalid_argument);
    t.iftype = SacFileType::ITIME;
    // With npts at 0 the count comes from the duration, and a duration of 0 leaves no samples to
    // generate.
    t.npts = 0;
    t.duration = 0.0;
    EXPECT_THROW(generate(t), std::invalid_argument);
}

TEST(SynthSignalTest, LooksLikeALocalEarthquake) {
    SynthTrace t;
    t.duration = 120.0;
    t.pArrival = 30.0;
    t.sArrival = 42.0;
    t.amplitude = 1000.0f;
    t.component = "Z";
    const SynthRecording z = generate(t);
    t.component = "N";
    const SynthRecording n = generate(t);
    const double d = t.delta;

    for (const SynthRecording* r : {&z, &n}) {
        // Stops just short of the P arrival at 30 s, so that the onset cannot raise the noise
        // level.
        const float noise = peakAbs(r->samples, 0, 29.9, d);
        const float p = peakAbs(r->samples, 30, 41.9, d);
        EXPECT_GT(p, 5 * noise) << "a clear P onset";
        // The onset is sharp: most of the P peak within the first second.
        EXPECT_GT(peakAbs(r->samples, 30, 31, d), 0.5f * p);
        // The coda decays: the last part is back near the noise.
        EXPECT_LT(peakAbs(r->samples, 110, 120, d), 0.25f * peakAbs(r->samples, 42, 50, d));
    }
    // Compares the P to S ratio of each component, so a difference in overall size between the two
    // does not matter.
    EXPECT_GT(peakAbs(z.samples, 30, 41.9, d) / peakAbs(z.samples, 42, 60, d),
              peakAbs(n.samples, 30, 41.9, d) / peakAbs(n.samples, 42, 60, d))
        << "P stronger on the vertical, S on the horizontals";
    EXPECT_GT(peakAbs(n.samples, 42, 60, d), 2 * peakAbs(n.samples, 30, 41.9, d));
    // The peak depends on the random signal, so anything from 400 to 1600 is accepted for an
    // amplitude of 1000.
    EXPECT_NEAR(peakAbs(n.samples, 42, 60, d), 1000.0f, 600.0f);
}

TEST(SynthSignalTest, DeterministicForASeed) {
    SynthTrace t;
    t.duration = 20.0;
    t.seed = 42;
    const SynthRecording a = generate(t);
    const SynthRecording b = generate(t);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_EQ(a.header, b.header);
    // Another seed must change the samples; otherwise the equality above would also hold for a
    // generator that ignores it.
    t.seed = 43;
    EXPECT_NE(generate(t).samples, a.samples);
    t.seed = 42;
    t.component = "E";
    EXPECT_NE(generate(t).samples, a.samples) << "each component has its own noise";
}

TEST(SynthSignalTest, GapsHoldTheGapValueAndStayOutOfTheStatistics) {
    SynthTrace t;
    t.duration = 10.0;
    t.delta = 0.01;
    t.gaps = {{2.0, 2.5}};
    const SynthRecording r = generate(t);
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        // 2.0 s to 2.5 s at 0.01 s are samples 200 to 249; the end of a gap is exclusive.
        // Comparing the two truth values checks both directions: the gap value fills the gap and
        // occurs nowhere else.
        const bool inGap = i >= 200 && i < 250;
        ASSERT_EQ(r.samples[i] == kGapValue, inGap) << "sample " << i;
    }
    // A gap value counted as a sample would show up in the minimum.
    EXPECT_GT(r.header.depmin, -5000.0f);
}

TEST(SynthSignalTest, SpectralFilesHoldTwiceTheCount) {
    for (int32_t iftype : {2, 3}) {
        SynthTrace t;
        t.iftype = iftype;
        t.npts = 64;
        const SynthRecording r = generate(t);
        // The header counts points while the data holds two values for each, so 64 points are 128
        // samples.
        EXPECT_EQ(r.header.npts, 64);
        EXPECT_EQ(r.header.iftype, iftype);
        EXPECT_EQ(r.samples.size(), 128u);
    }
}

TEST(SynthSplitTest, OverlappingPiecesLineUp) {
    SynthTrace t;
    t.duration = 60.0;
    t.delta = 0.01;
    // The recording starts 9.01 s before midnight, so each second piece below, starting 16 s or
    // more into it, falls on the next day.
    t.hour = 23;
    t.minute = 59;
    t.second = 50;
    t.millisecond = 990;
    const SynthRecording whole = generate(t);
    // A positive overlap repeats samples in both pieces, 0 makes them adjoin, and a negative one
    // leaves a gap.
    for (double overlap : {4.0, 0.0, -1.5}) {
        SCOPED_TRACE(overlap);
        const auto [first, second] = splitRecording(whole, 20.0, overlap);
        // The second piece starts at split time minus overlap: samples 1600, 2000 and 2150 for the
        // three overlaps. Rounding guards against a product just below a whole number.
        const int64_t secondStart = 2000 - static_cast<int64_t>(std::lround(overlap * 100));
        ASSERT_EQ(first.samples.size(), 2000u);
        ASSERT_EQ(second.samples.size(), whole.samples.size() - secondStart);
        EXPECT_TRUE(std::equal(first.samples.begin(), first.samples.end(), whole.samples.begin()));
        EXPECT_TRUE(std::equal(second.samples.begin(), second.samples.end(),
                               whole.samples.begin() + static_cast<std::ptrdiff_t>(secondStart)));
        EXPECT_EQ(first.header.npts, 2000);
        EXPECT_EQ(second.header.npts, static_cast<int32_t>(second.samples.size()));
        EXPECT_EQ(referenceMilliseconds(first.header), referenceMilliseconds(whole.header));
        // One sample lasts 10 ms, so an overlap of 4 s puts the second reference time 16000 ms
        // after the first.
        EXPECT_EQ(referenceMilliseconds(second.header) - referenceMilliseconds(whole.header),
                  secondStart * 10);
        EXPECT_FLOAT_EQ(second.header.e, static_cast<float>(second.samples.size() - 1) * 0.01f);
        // The second piece starts on the next day.
        EXPECT_EQ(second.header.nzjday, whole.header.nzjday + 1);
    }
    // Splitting at 0 s would leave the first piece without samples.
    EXPECT_THROW(splitRecording(whole, 0.0, 0.0), std::invalid_argument);
    // An overlap longer than the first piece would start the second one 10 s before the recording.
    EXPECT_THROW(splitRecording(whole, 20.0, 30.0), std::invalid_argument);
}

// A piece far into a recording starts when its first sample was generated, in double precision:
// 90000 samples of 0.7 s (0.699999988 as a 32-bit number) are 63000 s, not 62999.999 s.
TEST(SynthSplitTest, ALatePieceStartsOnItsSampleTime) {
    SynthTrace t;
    t.delta = 0.7;
    t.npts = 100'000;
    t.hour = 0;
    const SynthRecording whole = generate(t);
    // 63000 s / 0.7 s = 90000, so the second piece holds the last 10000 of the 100000 samples.
    const auto [first, second] = splitRecording(whole, 63'000.0, 0.0);
    // Compares full recording times, which include b, so the result does not depend on how a start
    // is shared between the reference time and b.
    EXPECT_NEAR(static_cast<double>(testing::recordedSeconds(second.header, 0) -
                                    testing::recordedSeconds(whole.header, 0)),
                63'000.0, 1e-6);
    // 63000 s after midnight is 17:30:00.000.
    EXPECT_EQ(second.header.nzhour, 17);
    EXPECT_EQ(second.header.nzmin, 30);
    EXPECT_EQ(second.header.nzsec, 0);
    EXPECT_EQ(second.header.nzmsec, 0);
    // The arrivals stay at their times in the piece that holds them.
    EXPECT_NEAR(first.header.a, whole.header.a, 1e-4);
    // The P arrival lies in the first piece, so the second must not carry it.
    EXPECT_EQ(second.header.a, kUndefinedReal);
}

// --day honours the options given with it.
TEST(SynthProgramTest, ADayTakesTheOptionsGiven) {
    // The program can only be found through this variable, so the test is skipped without it.
    const char* dir = std::getenv("KALVO_TEST_BINARY_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "KALVO_TEST_BINARY_DIR does not name a build";
    TempDir out;
    const std::string file = out.file("day.sac");
    const std::string command = std::string(dir) + "/src/kalvo-synth --day '" + file +
                                "' --station ABCD --start 2023/001T06:30:00.250 --npts 5000 " +
                                "--split 20:-2 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // With --split the two pieces are written under numbered names made from the file name given.
    const SacHeader h = BinaryFile::openRead(out.file("day.1.sac")).readHeader();
    EXPECT_EQ(h.kstnm.str(), "ABCD    ");
    EXPECT_EQ(h.kcmpnm.str(), "HHZ     ");  // the day's own, not given
    EXPECT_EQ(h.nzyear, 2023);
    EXPECT_EQ(h.nzjday, 1);
    EXPECT_EQ(h.nzhour, 6);
    EXPECT_EQ(h.nzmin, 30);
    EXPECT_EQ(h.nzmsec, 250);
    // The split at 20 s gives the first piece 2000 samples of 0.01 s.
    EXPECT_EQ(h.npts, 2000);
    const SacHeader later = BinaryFile::openRead(out.file("day.2.sac")).readHeader();
    // The overlap of -2 s is a gap, so the second piece starts 20 + 2 = 22 s after the first.
    EXPECT_NEAR(
        static_cast<double>(testing::recordedSeconds(later, 0) - testing::recordedSeconds(h, 0)),
        22.0, 1e-6);
}

// The number goes in front of the extension. A dot in a folder name or at the start of a file name
// does not begin an extension, so there the number goes at the end.
TEST(SynthSplitTest, PiecePaths) {
    EXPECT_EQ(piecePath("/d/KLV5.Z.SAC", 1), "/d/KLV5.Z.1.SAC");
    EXPECT_EQ(piecePath("/d.x/trace", 2), "/d.x/trace.2");
    EXPECT_EQ(piecePath(".hidden", 1), ".hidden.1");
}

TEST(SynthFolderTest, DemoFolder) {
    TempDir dir;
    const std::vector<std::string> files = writeDemoFolder(dir.path().string());
    EXPECT_EQ(files.size(), 16u);
    int big = 0, gaps = 0;
    std::set<int32_t> minutes;
    std::set<std::string> components;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const std::string order = classifySacFile(path, testing::errorLog());
        ASSERT_NE(order, kNotSac);
        // Files in Motorola order are only counted; the header and sample checks below are for the
        // Intel ones.
        if (order == kMotorola) {
            ++big;
            continue;
        }
        BinaryFile file = BinaryFile::openRead(path);
        const SacHeader h = file.readHeader();
        // The header takes 632 bytes and each sample 4, so the size must match npts exactly.
        ASSERT_EQ(file.size(), 632 + 4 * int64_t{h.npts});
        std::vector<float> samples(static_cast<std::size_t>(h.npts));
        file.readSamples(kFirstSamplePosition, samples);
        if (std::count(samples.begin(), samples.end(), kGapValue) > 0)
            ++gaps;
        minutes.insert(h.nzmin);
        components.insert(h.kcmpnm.str());
        EXPECT_EQ(h.delta, 0.01f);
    }
    EXPECT_EQ(big, 1);
    EXPECT_EQ(gaps, 1);
    // The files must not all start in the same minute.
    EXPECT_GE(minutes.size(), 3u);
    for (const char* code :
         {"1       ", "2       ", "3       ", "UD      ", "NS      ", "EW      "}) {
        // In a set a count of 1 means that the code occurs in at least one file.
        EXPECT_EQ(components.count(code), 1u) << code;
    }
}

TEST(SynthFolderTest, SeedCorpusHasBothOrdersAndBrokenFiles) {
    TempDir dir;
    const std::vector<std::string> files = writeSeedCorpus(dir.path().string());
    EXPECT_GE(files.size(), 15u);
    std::set<std::string> orders;
    for (const std::string& path : files) {
        orders.insert(classifySacFile(path, testing::errorLog()));
        EXPECT_LT(std::filesystem::file_size(path), 4096u) << path;
    }
    // Comparing whole sets demands that all three answers occur and that no other does.
    EXPECT_EQ(orders, (std::set<std::string>{std::string(kIntel), std::string(kMotorola),
                                             std::string(kNotSac)}));
}

}  // namespace
}  // namespace kalvo::synth

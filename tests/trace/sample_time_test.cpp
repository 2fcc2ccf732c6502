/*
 * Tests the arithmetic between sample indexes and absolute time. sampleTime is compared with
 * testing::recordedSeconds, a separate calculation from the same header; the grid is checked by
 * converting indexes to times and back. The rounding helpers are tested at ties and extremes. The
 * last test moves the reference time of a header and proves that samples and markers keep their
 * absolute times.
 */
#include "trace/sample_time.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/recorded_time.h"
#include "support/reference_header.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

SacHeader headerAt(int year, int jday, int hour, int minute, int second, int msec, float b,
                   float delta) {
    SacHeader h = testing::headerWithReference(year, jday, hour, minute, second, msec);
    h.b = b;
    h.delta = delta;
    // The cases below ask for indexes far past these 1000 samples, so sampleTime must not limit
    // the index to npts.
    h.npts = 1000;
    return h;
}

// Seconds since 1970 of a time point (DateTime counts from 30 December 1899).
long double unixSeconds(TimePoint t) {
    constexpr int64_t kEpochGap = 25569LL * 86400;  // days from 1899-12-30 to 1970-01-01
    // A double near 3.3e9 seconds steps by about 4.8e-7, coarser than the 1e-7 tolerance below, so
    // the subtraction is done in long double and only the small difference is narrowed.
    return static_cast<long double>(t.nanoseconds()) / 1e9L - static_cast<long double>(kEpochGap);
}

TEST(SampleTime, IsReferencePlusBeginPlusIndexTimesDelta) {
    struct Case {
        const char* what;
        SacHeader header;
        int64_t s;
    };
    // Long indexes magnify small errors: at sample 8'639'999 an error of 1e-10 s in delta already
    // moves the time by 0.86 ms. The case across the year starts at 23:59:59.915 and adds 412 *
    // 0.005 = 2.06 s, ending in 2008. An nzmsec of 1000 is accepted here and carries into the next
    // second.
    const Case cases[] = {
        {"plain", headerAt(2006, 62, 12, 5, 0, 0, 0.0f, 0.01f), 0},
        {"milliseconds", headerAt(2006, 62, 12, 5, 0, 500, 0.0f, 0.01f), 100},
        {"b of 9.46", headerAt(1981, 88, 10, 38, 14, 0, 9.46f, 0.01f), 999},
        {"negative b", headerAt(2011, 65, 7, 35, 52, 0, -16.3f, 0.1f), 250},
        {"day-long at 100 Hz", headerAt(2008, 1, 0, 0, 0, 0, 0.0f, 0.01f), 8'639'999},
        {"across the year", headerAt(2007, 365, 23, 59, 59, 915, 0.0f, 0.005f), 412},
        {"nzmsec of 1000", headerAt(2006, 62, 12, 5, 5, 1000, 0.0f, 0.01f), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TimePoint t = sampleTime(c.header, c.s, testing::errorLog());
        EXPECT_NEAR(static_cast<double>(unixSeconds(t) - testing::recordedSeconds(c.header, c.s)),
                    0.0, 1e-7);
    }
}

TEST(SampleTime, GridAndIndexAreInverse) {
    const SacHeader h = headerAt(2008, 1, 0, 0, 18, 455, 0.000123f, 0.005f);
    const SampleGrid grid = sampleGrid(h, testing::errorLog());
    // The last index is a whole day at 0.005 s. The tolerance of 1e-6 samples equals 5 ns at this
    // spacing.
    for (int64_t s : {int64_t{0}, int64_t{1}, int64_t{50'667}, int64_t{17'280'000}})
        EXPECT_NEAR(grid.indexAt(grid.at(s)), static_cast<double>(s), 1e-6);
    SacHeader zero = h;
    zero.delta = 0.0f;
    EXPECT_THROW(sampleGrid(zero, testing::errorLog()), std::domain_error);
    SacHeader badDay = h;
    badDay.nzhour = 24;
    EXPECT_THROW(sampleGrid(badDay, testing::errorLog()), std::invalid_argument);
}

// At 2.5 the first sample rounds up to 3 and the last down to 2, so a tie never widens the range.
// Negative positions go to the nearest index too: -0.7 gives -1, where plain truncation would give
// 0.
TEST(SampleTime, NearestSamplesOfARangeTakeTheInsideOnATie) {
    EXPECT_EQ(firstSampleFrom(2.4), 2);
    EXPECT_EQ(firstSampleFrom(2.5), 3);
    EXPECT_EQ(firstSampleFrom(-0.7), -1);
    EXPECT_EQ(lastSampleTo(2.5), 2);
    EXPECT_EQ(lastSampleTo(2.6), 3);
    EXPECT_EQ(lastSampleTo(-0.2), 0);
    EXPECT_GT(firstSampleFrom(1e300), int64_t{1} << 60);
    EXPECT_THROW(firstSampleFrom(std::nan("")), std::domain_error);
}

// Moving the reference time keeps every sample and every defined marker at its absolute time.
TEST(SampleTime, SetStartTimeKeepsSamplesAndMarkersWhereTheyWere) {
    SacHeader h = headerAt(1981, 88, 10, 38, 14, 0, 9.46f, 0.01f);
    h.e = 19.45f;
    h.o = 0.0f;
    h.a = 10.47f;
    h.t1 = 20.0f;
    h.f = 17.78f;
    h.t0 = kUndefinedReal;
    h.iztype = SacZeroType::IO;
    const SacHeader before = h;
    // Sample 237 lies 9.46 + 2.37 = 11.83 s after 10:38:14. The new reference takes the whole
    // milliseconds of that time and b keeps the remainder, which is why b must end up in [0,
    // 0.001).
    const TimePoint start = sampleTime(h, 237, testing::errorLog());
    setStartTime(h, start, testing::errorLog());
    EXPECT_GE(h.nzmsec, 0);
    EXPECT_LE(h.nzmsec, 999);
    EXPECT_GE(h.b, 0.0f);
    EXPECT_LT(h.b, 0.001f);
    // The undefined value is a sentinel, so it must not be shifted like a time.
    EXPECT_EQ(h.t0, kUndefinedReal);
    EXPECT_EQ(h.iztype, SacZeroType::IB);  // the origin no longer lies at the reference time
    // The old sample 237 is sample 0 of the moved header.
    EXPECT_NEAR(
        static_cast<double>(testing::recordedSeconds(h, 0) - testing::recordedSeconds(before, 237)),
        0.0, 1e-6);
    const auto absolute = [](const SacHeader& x, float marker) {
        return testing::recordedSeconds(x, 0) - static_cast<long double>(x.b) +
               static_cast<long double>(marker);
    };
    // Markers are stored as floats, which step by about 1e-6 near 12, so a shifted marker cannot
    // be exact; 2e-6 leaves room for that rounding.
    for (auto [moved, kept] :
         {std::pair{h.o, before.o}, std::pair{h.a, before.a}, std::pair{h.t1, before.t1},
          std::pair{h.f, before.f}, std::pair{h.e, before.e}})
        EXPECT_NEAR(static_cast<double>(absolute(h, moved) - absolute(before, kept)), 0.0, 2e-6);
}

}  // namespace
}  // namespace kalvo

/*
 * Tests how sacTraceMeta turns a SAC header into stream codes, spacing, sample count and an
 * optional start time. headerAt builds a complete header, and the cases vary only its reference
 * time and b. A header whose time cannot be used yields an empty start instead of an exception.
 */
#include "trace/trace_record.h"
#include "support/reference_header.h"

#include <gtest/gtest.h>

namespace kalvo {
namespace {

SacHeader headerAt(int32_t year, int32_t jday, int32_t hour, int32_t minute, int32_t second,
                   int32_t msec, float b) {
    SacHeader h = testing::headerWithReference(year, jday, hour, minute, second, msec);
    h.b = b;
    h.delta = 0.01f;
    h.npts = 1000;
    h.knetwk.assign("XX");
    h.kstnm.assign("ABCD");
    h.khole.assign(kUndefinedText8);
    h.kcmpnm.assign("HHZ");
    return h;
}

TEST(SacTraceMeta, StreamCodesSpacingAndCount) {
    const TraceMeta meta = sacTraceMeta(headerAt(2020, 100, 12, 5, 37, 250, 1.5f));
    EXPECT_EQ(meta.network, "XX");
    EXPECT_EQ(meta.station, "ABCD") << "blank padding is not part of the code";
    EXPECT_EQ(meta.location, "") << "an undefined text is no location";
    EXPECT_EQ(meta.channel, "HHZ");
    // The literal is a float on purpose: the header's value widened to double is 0.00999999977...,
    // which a comparison with the double 0.01 would reject.
    EXPECT_DOUBLE_EQ(meta.delta, 0.01f);
    EXPECT_EQ(meta.count, 1000);
}

TEST(SacTraceMeta, StartIsTheReferenceTimePlusB) {
    // Expected values from Python's datetime: 2020 day 100 is 9 April.
    const struct {
        const char* what;
        SacHeader header;
        // Empty where no start can be given. In the first case 12:05:37.250 plus 1.5 s is
        // 12:05:38.750, hence the ending 938.75 s.
        std::optional<int64_t> nanoseconds;
    } cases[] = {
        {"milliseconds and b", headerAt(2020, 100, 12, 5, 37, 250, 1.5f), 1586433938750000000},
        {"negative b", headerAt(2020, 100, 12, 5, 37, 0, -2.0f), 1586433935000000000},
        {"a second after the epoch", headerAt(1970, 1, 0, 0, 1, 0, 0.0f), 1000000000},
        {"b before the epoch", headerAt(1970, 1, 0, 0, 0, 0, -1.0f), -1000000000},
        {"two-digit year as SAC readers take it", headerAt(20, 100, 12, 5, 37, 250, 1.5f),
         1586433938750000000},
        {"undefined b", headerAt(2020, 100, 12, 5, 37, 0, kUndefinedReal), std::nullopt},
        {"impossible hour", headerAt(2020, 100, 24, 0, 0, 0, 0.0f), std::nullopt},
        {"milliseconds beyond a second", headerAt(2020, 100, 12, 0, 0, 1000, 0.0f), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TraceTime> start = sacTraceMeta(c.header).start;
        // This must stop the test on a mismatch, since the expected value is dereferenced below
        // whenever a start exists.
        ASSERT_EQ(start.has_value(), c.nanoseconds.has_value());
        if (start) {
            EXPECT_EQ(start->nanoseconds, *c.nanoseconds);
        }
    }
}

}  // namespace
}  // namespace kalvo

/*
 * Checks the conversions between day of year, calendar date, second count and the reference time
 * in a SAC header. Two layers behave differently: convertJulianDay accepts odd input, counts on
 * past the year's ends and reports trouble through the log it is given, while DateTime throws on
 * parts that are no real date or time. The header functions join the two, so a day the first layer
 * lets through can still be refused by the second. Most tests run a table of cases under
 * SCOPED_TRACE, so a failure names its row. Where messages matter, a LogCapture is set up before
 * the call and read after it.
 */
#include "signal/calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "support/reference_header.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

using testing::startsWith;

using kalvo::testing::LogCapture;

// One row for direction 0. The year goes in as `year` and is expected back as `normalisedYear`;
// jday is input only.
struct ToDayCase {
    int32_t year, jday;
    int32_t day, month, normalisedYear;
};

// Days outside the year are not errors here. What is left after December lands in month 13, so day
// 400 of 2004 gives 400 - 366 = 34 in month 13, and zero or negative days stay in month 1
// unchanged. Leap years go by divisibility by four alone, so 2100 has a 29 February. The year is
// normalised first: 1900 turns into 2000 and is then a leap year. The last two rows are the ends
// of the 16-bit range, which still convert silently.
TEST(ConvertJulianDay, DayOfYearToMonthAndDay) {
    const ToDayCase cases[] = {
        {2004, 60, 29, 2, 2004},
        {2003, 60, 1, 3, 2003},
        {2004, 366, 31, 12, 2004},
        {2003, 1, 1, 1, 2003},
        {2003, 0, 0, 1, 2003},
        {2003, 366, 1, 13, 2003},
        {2003, -5, -5, 1, 2003},
        {2004, 400, 34, 13, 2004},
        {2100, 60, 29, 2, 2100},
        {1900, 60, 29, 2, 2000},
        {99, 60, 1, 3, 1999},
        {4, 60, 29, 2, 2004},
        {2003, 32767, 32767 - 365, 13, 2003},
        {2003, -32768, -32768, 1, 2003},
    };
    for (const ToDayCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.year << " day " << c.jday);
        // No row expects -99, so an output that was never written shows up as a mismatch.
        int32_t day = -99, month = -99, year = c.year, jday = c.jday;
        LogCapture log;
        convertJulianDay(day, month, year, jday, 0, testing::errorLog());
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(year, c.normalisedYear);
        EXPECT_EQ(jday, c.jday);
        EXPECT_TRUE(log.messages().empty());
    }
}

// One row for a non-zero direction; day and month are inputs that must come back unchanged.
struct ToJdayCase {
    int32_t day, month, year;
    int16_t direction;
    int32_t jday;
};

// The result is the sum of the full months before `month` plus the day, without a check on either.
// Month 13 of 2003 adds all twelve months, 365 + 1 = 366; month 0 or below adds none, so the day
// itself comes back; day -4 of February gives 31 - 4 = 27. The row with direction 5 shows that the
// value 1 is not required for this direction.
TEST(ConvertJulianDay, MonthAndDayToDayOfYear) {
    const ToJdayCase cases[] = {
        {31, 12, 2004, 1, 366}, {31, 12, 2003, 1, 365}, {1, 3, 2004, 1, 61},
        {1, 3, 2003, 5, 60},    {17, 1, 2003, 1, 17},   {17, 0, 2003, 1, 17},
        {17, -3, 2003, 1, 17},  {1, 13, 2003, 1, 366},  {1, 3, 2100, 1, 61},
        {-4, 2, 2003, 1, 27},   {0, 1, 2003, 1, 0},
    };
    for (const ToJdayCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.day << "." << c.month << "." << c.year);
        int32_t day = c.day, month = c.month, year = c.year, jday = -99;
        LogCapture log;
        convertJulianDay(day, month, year, jday, c.direction, testing::errorLog());
        EXPECT_EQ(jday, c.jday);
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(month, c.month);
        EXPECT_TRUE(log.messages().empty());
    }
}

// Years below 70 move up by 2000, which takes -50 to 1950, and 70 to 99 move up by 1900. Years
// 1900 to 1969 are treated like their last two digits, so 1969 becomes 2069, while 1970 and 2024
// stay. Both directions must write the result back to the caller's variable.
TEST(ConvertJulianDay, YearIsAlwaysNormalisedAndWrittenBack) {
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 2000},    {4, 2004},    {69, 2069},   {70, 1970},   {99, 1999},
        {1900, 2000}, {1969, 2069}, {1970, 1970}, {2024, 2024}, {-50, 1950}};
    for (const auto& [given, normalised] : cases) {
        SCOPED_TRACE(given);
        EXPECT_EQ(normaliseYear(given), normalised);
        for (int16_t direction : {int16_t{1}, int16_t{0}}) {
            int32_t day = 1, month = 1, year = given, jday = 1;
            convertJulianDay(day, month, year, jday, direction, testing::errorLog());
            EXPECT_EQ(year, normalised);
        }
    }
}

// Thirteen is the last month taken silently. From 14 on the call logs one message and leaves jday
// at 365, the length of 2003, so a caller who ignores the log gets a plausible but incomplete
// number.
TEST(ConvertJulianDay, MonthPastThirteenKeepsThePartialSum) {
    for (int32_t month : {14, 20, std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(month);
        int32_t day = 5, m = month, year = 2003, jday = -1;
        LogCapture log;
        convertJulianDay(day, m, year, jday, 1, testing::errorLog());
        EXPECT_EQ(jday, 365) << "all twelve months, the day not added";
        EXPECT_EQ(year, 2003);
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_TRUE(startsWith(log.messages()[0], "JULIEN ")) << log.messages()[0];
    }
}

// The first values past either end of the 16-bit range, and far larger ones, leave day and month
// at the caller's 7 and 8. The year is still normalised, 99 to 1999, so a failed call does change
// one argument.
TEST(ConvertJulianDay, DayOfYearBeyondSixteenBitsWritesNoDayOrMonth) {
    for (int32_t jday : {32768, -32769, 100000, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(jday);
        int32_t day = 7, month = 8, year = 99, j = jday;
        LogCapture log;
        convertJulianDay(day, month, year, j, 0, testing::errorLog());
        EXPECT_EQ(day, 7);
        EXPECT_EQ(month, 8);
        EXPECT_EQ(year, 1999);
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_TRUE(startsWith(log.messages()[0], "JULIEN ")) << log.messages()[0];
    }
}

// 31 + 28 = 59 is summed before the day is added, and adding the largest int32_t to it would not
// fit. The partial sum stays in jday and one message is logged.
TEST(ConvertJulianDay, AbsurdDayOverflowsTheSum) {
    int32_t day = std::numeric_limits<int32_t>::max(), month = 3, year = 2003, jday = 0;
    LogCapture log;
    convertJulianDay(day, month, year, jday, 1, testing::errorLog());
    EXPECT_EQ(jday, 59) << "the months before March";
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(startsWith(log.messages()[0], "JULIEN "));
}

// Shorthand for a DateTime with the time defaulting to midnight. It goes through fromParts, so
// impossible parts throw here too.
DateTime at(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0,
            int32_t second = 0) {
    return DateTime::fromParts({year, month, day, hour, minute, second});
}

// Zero is midnight of 30 December 1899 and earlier times count below zero. 1 January 1970 lies
// 25569 days later.
TEST(DateTimeTest, CountsSecondsFromTheEndOf1899) {
    EXPECT_EQ(at(1899, 12, 30).secondsSinceEpoch(), 0);
    EXPECT_EQ(at(1899, 12, 31, 0, 0, 1).secondsSinceEpoch(), 86401);
    EXPECT_EQ(at(1970, 1, 1).secondsSinceEpoch(), 25569LL * 86400);
    EXPECT_EQ(at(1899, 12, 29, 23, 59, 59).secondsSinceEpoch(), -1);
}

// The rows before 30 December 1899 have negative counts, where splitting into days and time must
// round down to give the right parts. 1 March 1800 and 2100 follow a February of 28 days, unlike
// the divide-by-four rule of convertJulianDay.
TEST(DateTimeTest, PartsRoundTripAcrossTheCalendar) {
    const DateTimeParts cases[] = {{2004, 2, 29, 23, 59, 59}, {2000, 2, 29, 0, 0, 0},
                                   {1899, 12, 30, 12, 0, 0},  {1800, 3, 1, 1, 2, 3},
                                   {2100, 3, 1, 0, 0, 0},     {9999, 12, 31, 23, 59, 59},
                                   {1, 1, 1, 0, 0, 0}};
    for (const DateTimeParts& p : cases) {
        SCOPED_TRACE(::testing::Message() << p.year << "-" << p.month << "-" << p.day);
        const DateTimeParts back = DateTime::fromParts(p).parts();
        EXPECT_EQ(back.year, p.year);
        EXPECT_EQ(back.month, p.month);
        EXPECT_EQ(back.day, p.day);
        EXPECT_EQ(back.hour, p.hour);
        EXPECT_EQ(back.minute, p.minute);
        EXPECT_EQ(back.second, p.second);
    }
}

TEST(DateTimeTest, FromPartsRejectsWhatIsNoDateOrTime) {
    const DateTimeParts invalid[] = {
        {2100, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2003, 2, 29, 0, 0, 0},
        {2003, 13, 1, 0, 0, 0}, {2003, 0, 1, 0, 0, 0},  {2003, 4, 31, 0, 0, 0},
        {2003, 1, 0, 0, 0, 0},  {2003, 1, 1, 24, 0, 0}, {2003, 1, 1, 0, 60, 0},
        {2003, 1, 1, 0, 0, 60}, {2003, 1, 1, -1, 0, 0},
    };
    for (const DateTimeParts& p : invalid) {
        SCOPED_TRACE(::testing::Message() << p.year << "-" << p.month << "-" << p.day << " "
                                          << p.hour << ":" << p.minute << ":" << p.second);
        EXPECT_THROW(DateTime::fromParts(p), std::invalid_argument);
    }
    // 2000 divides by 400 and so keeps its 29 February, unlike 1900 and 2100 above.
    EXPECT_NO_THROW(at(2000, 2, 29));
}

// 2004 has 366 days, so going back that many from its last day reaches the last day of 2003.
// startOfMinute must round down before the epoch as well: a count of -1 belongs to the minute
// starting at -60, and truncating toward zero would give 0.
TEST(DateTimeTest, ArithmeticInWholeSeconds) {
    const DateTime t = at(2004, 12, 31, 23, 59, 30);
    EXPECT_EQ(t.addSeconds(45), at(2005, 1, 1, 0, 0, 15));
    EXPECT_EQ(t.addSeconds(-86400 * 366), at(2003, 12, 31, 23, 59, 30));
    EXPECT_EQ(at(2005, 1, 1, 0, 0, 15).secondsSince(t), 45);
    EXPECT_EQ(t.secondsSince(at(2005, 1, 1)), -30);
    EXPECT_EQ(t.startOfMinute(), at(2004, 12, 31, 23, 59, 0));
    EXPECT_EQ(at(1899, 12, 29, 23, 59, 59).startOfMinute(), at(1899, 12, 29, 23, 59, 0));
    EXPECT_LT(t, t.addSeconds(1));
    // A day of recording in seconds, far from the epoch, stays exact.
    EXPECT_EQ(t.addSeconds(8'640'000).secondsSince(t), 8'640'000);
}

// Fields are padded with zeros, the year to four digits. In the pattern text `mm` is the month and
// `nn` the minute. A pattern spelled out as a literal works too, but a layout that is not
// supported throws.
TEST(DateTimeTest, FormatsTheThreePatterns) {
    const DateTime t = at(2004, 3, 15, 10, 5, 7);
    EXPECT_EQ(t.format(kDisplayPattern), "2004.03.15 10:05:07");
    EXPECT_EQ(t.format(kCutFilePattern), "20040315100507");
    EXPECT_EQ(t.format(kFolderPattern), "200403151005");
    EXPECT_EQ(at(2005, 1, 1).format("yyyymmddhhnnss"), "20050101000000");
    EXPECT_EQ(at(987, 6, 5, 4, 3, 2).format(kDisplayPattern), "0987.06.05 04:03:02");
    EXPECT_THROW(t.format("dd.mm.yyyy"), std::invalid_argument);
}

SacHeader headerAt(int32_t year, int32_t jday, int32_t hour, int32_t minute, int32_t second,
                   int32_t msec) {
    SacHeader h = testing::headerWithReference(year, jday, hour, minute, second, msec);
    return h;
}

// Two-digit and one-digit years are normalised as in convertJulianDay, 81 to 1981 and 3 to 2003.
// Milliseconds are dropped, not rounded: 999 leaves the second at 59.
TEST(HeaderTimeTest, ReadsTheReferenceTime) {
    EXPECT_EQ(headerReferenceTime(headerAt(2004, 60, 8, 9, 10, 465), testing::errorLog()),
              at(2004, 2, 29, 8, 9, 10));
    EXPECT_EQ(headerReferenceTime(headerAt(81, 88, 10, 38, 14, 0), testing::errorLog()),
              at(1981, 3, 29, 10, 38, 14));
    EXPECT_EQ(headerReferenceTime(headerAt(3, 365, 23, 59, 59, 999), testing::errorLog()),
              at(2003, 12, 31, 23, 59, 59));
}

// Day 366 of 2003 converts to day 1 of month 13, and day 0 to day 0 of January, so both fail as
// dates. Day 40000 is past the 16-bit range, where convertJulianDay writes no day or month, and
// must throw as well.
TEST(HeaderTimeTest, InvalidReferenceTimesThrow) {
    // convertJulianDay's leap rule gives 29 February 2100, which the calendar does not have.
    const SacHeader invalid[] = {
        headerAt(2100, 60, 0, 0, 0, 0),   headerAt(2003, 366, 0, 0, 0, 0),
        headerAt(2003, 0, 0, 0, 0, 0),    headerAt(2003, 10, 24, 0, 0, 0),
        headerAt(2003, 10, 0, 0, 60, 0),  headerAt(2003, -12345, 0, 0, 0, 0),
        headerAt(2003, 40000, 0, 0, 0, 0)};
    for (const SacHeader& h : invalid) {
        SCOPED_TRACE(::testing::Message() << h.nzyear << " day " << h.nzjday);
        LogCapture log;
        EXPECT_THROW(headerReferenceTime(h, testing::errorLog()), std::invalid_argument);
    }
}

// Starting with -12345, the SAC mark for an undefined value, in every reference field shows that
// each one gets written. Day 75 is 31 + 29 + 15 in a leap year.
TEST(HeaderTimeTest, WritesTheReferenceTimeBack) {
    SacHeader h = headerAt(-12345, -12345, -12345, -12345, -12345, -12345);
    setHeaderReferenceTime(h, at(2004, 3, 15, 10, 5, 7), 250, testing::errorLog());
    EXPECT_EQ(h.nzyear, 2004);
    EXPECT_EQ(h.nzjday, 75);
    EXPECT_EQ(h.nzhour, 10);
    EXPECT_EQ(h.nzmin, 5);
    EXPECT_EQ(h.nzsec, 7);
    EXPECT_EQ(h.nzmsec, 250);
    EXPECT_EQ(headerReferenceTime(h, testing::errorLog()), at(2004, 3, 15, 10, 5, 7));
}

// The seconds are floored, so the milliseconds are never negative: -0.25 becomes -1 s and 750 ms.
// 3.0625 leaves 62.5 ms, a tie that goes to 62. When rounding reaches 1000 ms it carries into the
// seconds: 7.9996 gives 8 and 0, and -0.0001 goes from -1 s and 999.9 ms to 0 and 0.
TEST(SplitStartTimeTest, WholeSecondsDownAndMillisecondsRoundedHalfEven) {
    const DateTime base = at(2004, 3, 15, 10, 0, 0);
    struct Case {
        double seconds;
        int64_t wholeSeconds;
        int32_t milliseconds;
    };
    const Case cases[] = {
        {12.25, 12, 250}, {0.0, 0, 0},    {59.999, 59, 999}, {-0.25, -1, 750},
        {3.0625, 3, 62},  {7.9996, 8, 0}, {-0.0001, 0, 0},   {86400.5, 86400, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const auto [value, ms] = splitStartTime(base, c.seconds);
        EXPECT_EQ(value.secondsSince(base), c.wholeSeconds);
        EXPECT_EQ(ms, c.milliseconds);
    }
    EXPECT_THROW(splitStartTime(base, std::nan("")), std::overflow_error);
    EXPECT_THROW(splitStartTime(base, 1e300), std::overflow_error);
}

// 0.49999999999999994 is the largest double below one half; adding 0.5 and flooring would give 1,
// because the sum itself rounds up to 1.0. 1e15 + 0.5 is still exact in a double, so it is a true
// tie.
TEST(RoundHalfEvenTest, HalvesGoToTheEvenNeighbour) {
    const std::pair<double, int64_t> cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {2.4, 2},
        {2.6, 3},
        {-2.6, -3},
        {0.0, 0},
        {1e15 + 0.5, 1000000000000000},
        {7.0, 7},
        {-7.0, -7},
        {0.49999999999999994, 0},
    };
    for (const auto& [value, rounded] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(roundHalfEven(value), rounded);
    }
    EXPECT_THROW(roundHalfEven(std::nan("")), std::overflow_error);
    // int64_t ends near 9.22e18, so 1e19 does not fit in either sign and must throw instead of
    // being converted.
    EXPECT_THROW(roundHalfEven(1e19), std::overflow_error);
    EXPECT_THROW(roundHalfEven(-1e19), std::overflow_error);
}

// The reading is checked through a different pattern, so each field must have been understood and
// not just copied. A leading space, other separators, 30 February and hour 24 are all refused.
TEST(ReadDisplayTime, ReadsTheLabelPatternOnly) {
    EXPECT_EQ(readDisplayTime("2006.03.03 12:05:00").format(kCutFilePattern), "20060303120500");
    for (const char* bad : {"", "2006-03-03 12:05:00", "2006.02.30 12:05:00",
                            " 2006.03.03 12:05:00", "2006.03.03 24:00:00"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(readDisplayTime(bad), std::invalid_argument);
    }
}

}  // namespace
}  // namespace kalvo

/*
 * Converts between SAC header date fields, calendar dates, display text and a count of whole
 * seconds from 30 December 1899. Header reads go through convertJulianDay to get month and day,
 * then through DateTime::fromParts, which does the strict validation; writes take the reverse
 * path. Milliseconds travel separately, because DateTime holds whole seconds only.
 * convertJulianDay hands its failures to the ErrorReport and returns, whereas fromParts throws.
 * Its simpler leap rule agrees with the Gregorian one used by DateTime from 1970 through 2099.
 */
#include "signal/calendar.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "sac/log_prefixes.h"

namespace kalvo {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

/// Days from 1 January 1970 to 30 December 1899 in the proleptic Gregorian calendar.
constexpr int64_t kEpochFromUnixDays = -25569;

// Rounds the quotient down for either sign, where plain division truncates toward zero. With a =
// -1 and b = 86400 it gives -1, so a moment before the epoch falls on the previous day with a
// non-negative remainder.
int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

/// Days since 1 January 1970 of a proleptic Gregorian date (month 1..12).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // therefore belong to the year before.
    year -= month <= 2;
    const int64_t era = floorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    // Here March is month 0, and (153 * m + 2) / 5 gives the days before month m in the 31, 30,
    // 31, 30, 31 rhythm. January is m = 10, giving 1532 / 5 = 306.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // A 400-year era has 146097 days, and 719468 is the distance from 1 March of year 0 to 1
    // January 1970. For that last date: 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    int64_t year, month, day;
};

// Inverse of daysFromCivil: the same shift to an era starting in March, undone step by step. The
// two must keep the same constants, or dates stop surviving a round trip.
CivilDate civilFromDays(int64_t days) {
    days += 719468;
    const int64_t era = floorDiv(days, 146097);
    const int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days passed so far before dividing by 365; without the corrections the
    // last days of a leap cycle would spill into the next year.
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February were counted with the preceding March-based year, so they get one year
    // back.
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

bool gregorianLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Needs month in 1..12, as it indexes the table directly; fromParts tests the month first and
// relies on short-circuit evaluation.
int gregorianMonthLength(int64_t year, int64_t month) {
    static constexpr std::array<int, 12> lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && gregorianLeapYear(year))
        return 29;
    return lengths[static_cast<std::size_t>(month - 1)];
}

std::string describe(const DateTimeParts& p) {
    return std::to_string(p.year) + "-" + std::to_string(p.month) + "-" + std::to_string(p.day) +
           " " + std::to_string(p.hour) + ":" + std::to_string(p.minute) + ":" +
           std::to_string(p.second);
}

}  // namespace

// Maps short years into a window starting at 1970: 70 becomes 1970, while 24 becomes 1924 and then
// 2024. Both steps can apply to one value, and a year passed as 1900..1969 also moves up a
// century.
int32_t normaliseYear(int32_t year) {
    if (year < 1900)
        year += 1900;
    if (year < 1970)
        year += 100;
    return year;
}

// With direction >= 1, turns month and day into jday; otherwise turns jday into month and day. The
// year is normalised in place either way, so callers needing the original must pass a copy. On
// failure the outputs may be partly updated: year is already changed, and jday may hold a partial
// sum.
void convertJulianDay(int32_t& day, int32_t& month, int32_t& year, int32_t& jday, int16_t direction,
                      ErrorReport& errors) {
    try {
        // Every fourth year is a leap year here, 1900 and 2100 included; the test is made on
        // the year as passed, which has the same remainder as the normalised one.
        std::array<int32_t, 12> lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (year % 4 == 0)
            lengths[1] = 29;
        year = normaliseYear(year);

        if (direction >= 1) {
            jday = 0;
            for (int64_t i = 1; i <= int64_t{month} - 1; ++i) {
                if (i > 12) {
                    throw std::out_of_range("Subscript out of range: month " +
                                            std::to_string(month) + " runs past December");
                }
                jday += lengths[static_cast<std::size_t>(i - 1)];
            }
            // Summed in 64 bits so that an extreme day is caught by the range test instead of
            // overflowing.
            const int64_t sum = int64_t{jday} + day;
            if (sum < std::numeric_limits<int32_t>::min() ||
                sum > std::numeric_limits<int32_t>::max()) {
                throw std::overflow_error("Overflow: day " + std::to_string(day) +
                                          " does not fit the day of the year");
            }
            jday = static_cast<int32_t>(sum);
        } else {
            // The day count is worked on in a 16-bit variable.
            if (jday < std::numeric_limits<int16_t>::min() ||
                jday > std::numeric_limits<int16_t>::max()) {
                throw std::overflow_error("Overflow: day of the year " + std::to_string(jday) +
                                          " does not fit 16 bits");
            }
            // Subtracts whole months until the rest fits one. Day 60 leaves 29 after January: 29
            // February in a leap year, otherwise 1 March after taking off another 28.
            int32_t d = jday;
            int32_t i = 1;
            for (; i <= 12; ++i) {
                if (d <= lengths[static_cast<std::size_t>(i - 1)])
                    break;
                d -= lengths[static_cast<std::size_t>(i - 1)];
            }
            // A count past the year's end leaves month 13, and one of zero or less stays in month
            // 1 with that day. Neither is reported here; fromParts rejects both.
            day = d;
            month = i;
        }
    } catch (const std::exception& error) {
        errors.failed(std::string(kLogCalendar) + error.what());
    }
}

DateTime DateTime::fromParts(const DateTimeParts& p) {
    const bool valid = p.month >= 1 && p.month <= 12 && p.day >= 1 &&
                       p.day <= gregorianMonthLength(p.year, p.month) && p.hour >= 0 &&
                       p.hour <= 23 && p.minute >= 0 && p.minute <= 59 && p.second >= 0 &&
                       p.second <= 59;
    if (!valid)
        throw std::invalid_argument("not a valid date and time: " + describe(p));
    const int64_t days = daysFromCivil(p.year, p.month, p.day) - kEpochFromUnixDays;
    // The time of day is added forward from midnight even before the epoch: noon on 29 December
    // 1899 is -86400 + 43200 = -43200.
    return DateTime(days * kSecondsPerDay + p.hour * int64_t{3600} + p.minute * int64_t{60} +
                    p.second);
}

DateTimeParts DateTime::parts() const {
    // Flooring keeps secondOfDay in 0..86399 for negative counts too: -43200 gives day -1 and
    // second 43200, which is noon again.
    const int64_t days = floorDiv(m_seconds, kSecondsPerDay);
    const int64_t secondOfDay = m_seconds - days * kSecondsPerDay;
    const CivilDate date = civilFromDays(days + kEpochFromUnixDays);
    DateTimeParts p;
    p.year = static_cast<int32_t>(date.year);
    p.month = static_cast<int32_t>(date.month);
    p.day = static_cast<int32_t>(date.day);
    p.hour = static_cast<int32_t>(secondOfDay / 3600);
    p.minute = static_cast<int32_t>(secondOfDay / 60 % 60);
    p.second = static_cast<int32_t>(secondOfDay % 60);
    return p;
}

DateTime DateTime::startOfMinute() const {
    // Goes to the earlier minute on both sides of the epoch: -30 becomes -60, not 0.
    return DateTime(floorDiv(m_seconds, 60) * 60);
}

// Recognises just the three named patterns by comparison; it does not interpret pattern letters,
// so a new layout needs its own branch.
std::string DateTime::format(std::string_view pattern) const {
    const DateTimeParts p = parts();
    // Even an 11-character year leaves the longest layout at 26 characters, so nothing is
    // truncated and the length from snprintf can be used as the string's size.
    char text[64];
    int length = 0;
    if (pattern == kDisplayPattern) {
        length = std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d:%02d", p.year, p.month,
                               p.day, p.hour, p.minute, p.second);
    } else if (pattern == kCutFilePattern) {
        length = std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", p.year, p.month,
                               p.day, p.hour, p.minute, p.second);
    } else if (pattern == kFolderPattern) {
        length = std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d", p.year, p.month, p.day,
                               p.hour, p.minute);
    } else {
        throw std::invalid_argument("unknown date-time pattern \"" + std::string(pattern) + "\"");
    }
    return std::string(text, static_cast<std::size_t>(length));
}

// Gives the reference time without nzmsec, which callers must add themselves. Throws
// std::invalid_argument when the header fields form no valid date.
DateTime headerReferenceTime(const SacHeader& header, ErrorReport& errors) {
    int32_t year = header.nzyear;
    int32_t jday = header.nzjday;
    // Zeros are invalid on purpose: if the conversion fails and leaves them untouched, fromParts
    // throws.
    int32_t day = 0, month = 0;
    convertJulianDay(day, month, year, jday, 0, errors);
    DateTimeParts p;
    p.year = year;
    p.month = month;
    p.day = day;
    p.hour = header.nzhour;
    p.minute = header.nzmin;
    p.second = header.nzsec;
    return DateTime::fromParts(p);
}

void setHeaderReferenceTime(SacHeader& header, const DateTime& value, int32_t milliseconds,
                            ErrorReport& errors) {
    const DateTimeParts p = value.parts();
    int32_t day = p.day, month = p.month, year = p.year, jday = 0;
    convertJulianDay(day, month, year, jday, 1, errors);
    // Taken from p, since convertJulianDay has rewritten the local year.
    header.nzyear = p.year;
    header.nzjday = jday;
    header.nzhour = p.hour;
    header.nzmin = p.minute;
    header.nzsec = p.second;
    header.nzmsec = milliseconds;
}

std::pair<DateTime, int32_t> splitStartTime(const DateTime& base, double seconds) {
    // The bound stays below 2^53, where doubles still represent each whole second exactly, and
    // keeps the cast to 64 bits in range.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15) {
        throw std::overflow_error("start time out of range");
    }
    // Flooring keeps the milliseconds non-negative: -0.25 becomes -1 s and 750 ms.
    const double whole = std::floor(seconds);
    int64_t wholeSeconds = static_cast<int64_t>(whole);
    int64_t milliseconds = roundHalfEven((seconds - whole) * 1000.0);
    // A fraction just below one second rounds to 1000 ms: that is the next whole second.
    if (milliseconds >= 1000) {
        wholeSeconds += 1;
        milliseconds -= 1000;
    }
    return {base.addSeconds(wholeSeconds), static_cast<int32_t>(milliseconds)};
}

double secondsAfterReference(const SacHeader& header, const UtcTime& time, ErrorReport& errors) {
    const DateTime reference = headerReferenceTime(header, errors);
    // The reference lacks its milliseconds, so they are subtracted here: 1 whole second plus 0.5,
    // against an nzmsec of 250, gives 1.25.
    return static_cast<double>(time.whole.secondsSince(reference)) + time.fraction -
           header.nzmsec / 1000.0;
}

std::optional<std::string> isoTimeAfterReference(const SacHeader& header, double seconds,
                                                 ErrorReport& errors) {
    try {
        const DateTime reference = headerReferenceTime(header, errors);
        const double offset = seconds * 1000.0;
        if (!std::isfinite(offset) || std::fabs(offset) > 1e15)
            return std::nullopt;
        // Everything is summed in milliseconds before splitting, so carries resolve themselves:
        // nzmsec 900 plus 0.2 s is 1100, the next second and 100 ms.
        const int64_t milliseconds =
            reference.secondsSinceEpoch() * 1000 + header.nzmsec + roundHalfEven(offset);
        // Whole seconds rounded down, so that a time before the epoch keeps 0..999 ms.
        const int64_t whole = floorDiv(milliseconds, 1000);
        const int64_t rest = milliseconds - whole * 1000;
        const DateTimeParts p = DateTime::fromSeconds(whole).parts();
        char text[48];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", p.year, p.month,
                      p.day, p.hour, p.minute, p.second, static_cast<int>(rest));
        return std::string(text);
    } catch (const std::exception&) {
        // An invalid header date ends here as an empty result instead of an exception.
        return std::nullopt;
    }
}

int64_t roundHalfEven(double value) {
    // 2^63 and beyond, and NaN, have no 64-bit integer.
    if (!(std::fabs(value) < 9.2233720368547758e18)) {
        throw std::overflow_error("Overflow: " + std::to_string(value) + " has no integer value");
    }
    const double below = std::floor(value);
    const double fraction = value - below;
    double result = below;
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. The test is against
    // 0 because fmod of a negative odd number is -1.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        result += 1.0;
    return static_cast<int64_t>(result);
}

DateTime readDisplayTime(const std::string& text) {
    // "yyyy.mm.dd hh:nn:ss", exactly as the reference-time label shows it.
    constexpr std::string_view shape = "dddd.dd.dd dd:dd:dd";
    // A wrong length also stops the loop from starting, so text is not indexed past its end.
    bool matches = text.size() == shape.size();
    for (std::size_t i = 0; matches && i < shape.size(); ++i) {
        const char c = text[i];
        matches = shape[i] == 'd' ? (c >= '0' && c <= '9') : c == shape[i];
    }
    if (!matches)
        throw std::invalid_argument("Type mismatch: the reference time \"" + text +
                                    "\" is not a date and time");
    // Needs no checks of its own, since the shape test has proved these positions to be digits.
    auto number = [&](std::size_t at, std::size_t width) {
        int value = 0;
        for (std::size_t i = at; i < at + width; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    DateTimeParts p;
    p.year = number(0, 4);
    p.month = number(5, 2);
    p.day = number(8, 2);
    p.hour = number(11, 2);
    p.minute = number(14, 2);
    p.second = number(17, 2);
    try {
        return DateTime::fromParts(p);
    } catch (const std::invalid_argument&) {
        // Text such as "2024.02.30 00:00:00" has the right shape but no such date; it gets the
        // same message as misshapen text.
        throw std::invalid_argument("Type mismatch: the reference time \"" + text +
                                    "\" is not a date and time");
    }
}

}  // namespace kalvo

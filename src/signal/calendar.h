#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error_report.h"
#include "sac/sac_header.h"

namespace kalvo {

/// Day of year <-> day and month. direction >= 1: day, month, year -> jday; direction <= 0:
/// jday, year -> day, month. Always writes the normalised year (below 1900: +1900; then below
/// 1970: +100) back. Leap years are the years divisible by 4. Failures go to `errors`
/// (kLogCalendar).
void convertJulianDay(int32_t& day, int32_t& month, int32_t& year, int32_t& jday, int16_t direction,
                      ErrorReport& errors);

/// The year normalisation of convertJulianDay: 0-69 -> 2000-2069, 70-99 -> 1970-1999, 1900-1969 ->
/// +100.
int32_t normaliseYear(int32_t year);

/// Calendar parts of a date-time value.
struct DateTimeParts {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

/// A calendar date and time of day to the whole second, exact. Counted in seconds from
/// 30 December 1899 00:00:00 in the proleptic Gregorian calendar; no time zones. Header
/// milliseconds are carried beside it, never inside it.
class DateTime {
  public:
    DateTime() = default;
    /// Throws std::invalid_argument when the parts do not form a valid date and time
    /// (month 1..12, day within the month, hour 0..23, minute and second 0..59).
    static DateTime fromParts(const DateTimeParts& parts);
    static DateTime fromSeconds(int64_t secondsSinceEpoch) { return DateTime(secondsSinceEpoch); }

    int64_t secondsSinceEpoch() const { return m_seconds; }
    DateTimeParts parts() const;
    DateTime addSeconds(int64_t seconds) const { return DateTime(m_seconds + seconds); }
    /// Whole seconds from `earlier` to this value.
    int64_t secondsSince(const DateTime& earlier) const { return m_seconds - earlier.m_seconds; }
    /// This value with its seconds set to 0.
    DateTime startOfMinute() const;

    /// Formats with "yyyy.mm.dd hh:nn:ss", "yyyymmddhhnnss" or "yyyymmddhhmm" (the second "mm"
    /// of the last is the minute). Throws std::invalid_argument for any other pattern.
    std::string format(std::string_view pattern) const;

    friend auto operator<=>(const DateTime&, const DateTime&) = default;

  private:
    explicit DateTime(int64_t seconds) : m_seconds(seconds) {}
    int64_t m_seconds = 0;
};

inline constexpr std::string_view kDisplayPattern = "yyyy.mm.dd hh:nn:ss";
inline constexpr std::string_view kCutFilePattern = "yyyymmddhhnnss";
inline constexpr std::string_view kFolderPattern = "yyyymmddhhmm";

/// A date-time in kDisplayPattern, "yyyy.mm.dd hh:nn:ss" (as the reference-time label shows
/// it), read back. Throws std::invalid_argument for any other text.
DateTime readDisplayTime(const std::string& text);

/// Reference time of a header (nzyear normalised, month and day through convertJulianDay,
/// nzhour:nzmin: nzsec); nzmsec is not part of it. Throws std::invalid_argument for an invalid date
/// or time; a failure of convertJulianDay goes to `errors` first.
DateTime headerReferenceTime(const SacHeader& header, ErrorReport& errors);

/// Writes a date-time value into nzyear, nzjday, nzhour, nzmin, nzsec and the milliseconds into
/// nzmsec. A failure of convertJulianDay goes to `errors`.
void setHeaderReferenceTime(SacHeader& header, const DateTime& value, int32_t milliseconds,
                            ErrorReport& errors);

/// Splits a start time in seconds (with a fraction) after `base` into a date-time value and
/// milliseconds: whole seconds rounded down, milliseconds = fraction x 1000 rounded half to even.
std::pair<DateTime, int32_t> splitStartTime(const DateTime& base, double seconds);

/// A moment in UTC: whole seconds and the fraction of the next second (0 <= fraction < 1).
struct UtcTime {
    DateTime whole;
    double fraction = 0.0;
};

/// Seconds from a header's reference time (nzyear .. nzmsec) to `time`. Throws
/// std::invalid_argument for an invalid reference date; a failure of convertJulianDay goes to
/// `errors`.
double secondsAfterReference(const SacHeader& header, const UtcTime& time, ErrorReport& errors);

/// The time `seconds` after a header's reference time (nzmsec included) in ISO 8601 UTC,
/// rounded to the millisecond: "2024-04-09T10:04:12.345". None when the header's date is not a
/// valid date or the time is not finite or out of reach; what convertJulianDay finds wrong goes to
/// `errors`.
std::optional<std::string> isoTimeAfterReference(const SacHeader& header, double seconds,
                                                 ErrorReport& errors);

/// Round to nearest, halves to the even neighbour: the rounding of every real-to-integer
/// conversion in Kalvo.
int64_t roundHalfEven(double value);

}  // namespace kalvo

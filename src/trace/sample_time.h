#pragma once

#include <compare>
#include <cstdint>

#include "base/error_report.h"
#include "sac/sac_header.h"
#include "signal/calendar.h"

namespace kalvo {

/// An absolute time in whole nanoseconds since DateTime's epoch (30 December 1899 00:00:00).
/// 64 bits of nanoseconds reach from the year 1607 to the year 2192.
class TimePoint {
  public:
    TimePoint() = default;
    static TimePoint fromNanoseconds(int64_t nanoseconds) { return TimePoint(nanoseconds); }
    /// `whole` plus `nanoseconds` (any sign). Throws std::overflow_error beyond the range.
    static TimePoint fromDateTime(const DateTime& whole, int64_t nanoseconds = 0);

    int64_t nanoseconds() const { return m_ns; }
    /// Nanoseconds since 1970-01-01 00:00:00.
    int64_t unixNanoseconds() const;
    /// The whole second this time lies in (rounded down) and the nanoseconds after it (0..1e9-1).
    DateTime wholeSecond() const;
    int64_t nanosecondsOfSecond() const;

    /// This time moved by `seconds`, to the nearest nanosecond. Throws std::overflow_error when
    /// `seconds` is not finite or the result is beyond the range.
    TimePoint plusSeconds(double seconds) const;
    /// This time to the nearest microsecond, as seismology keeps start times: sample 100 at
    /// 0.01f seconds a sample (0.99999998 s) starts at 1.000000 s.
    TimePoint toMicrosecond() const;
    /// Seconds from `earlier` to this time.
    double secondsSince(TimePoint earlier) const {
        return static_cast<double>(m_ns - earlier.m_ns) * 1e-9;
    }

    friend auto operator<=>(const TimePoint&, const TimePoint&) = default;

  private:
    explicit TimePoint(int64_t ns) : m_ns(ns) {}
    int64_t m_ns = 0;
};

/// When a trace's samples were recorded: sample s at first + s x delta.
struct SampleGrid {
    TimePoint first;     ///< the time of sample 0
    double delta = 0.0;  ///< seconds per sample

    /// The time of sample s.
    TimePoint at(int64_t s) const { return first.plusSeconds(static_cast<double>(s) * delta); }
    /// The position of `time` on the grid, in samples after sample 0 (not rounded).
    double indexAt(TimePoint time) const { return time.secondsSince(first) / delta; }
};

/// The reference time of a header (nzyear .. nzsec, plus nzmsec milliseconds, whatever their
/// range). Throws std::invalid_argument for a date or time that does not exist and
/// std::overflow_error beyond TimePoint's range; a failure of convertJulianDay goes to `errors`
/// first.
TimePoint headerReference(const SacHeader& header, ErrorReport& errors);

/// The sample grid of a header: sample s was recorded at reference time + b + s x delta.
/// The one definition of a sample's time; every tool, the axis and the drawing use it.
/// Throws as headerReference, and std::domain_error for a delta that is 0 or not finite.
SampleGrid sampleGrid(const SacHeader& header, ErrorReport& errors);

/// The time of sample s (0-based) of a header: reference time + b + s x delta.
TimePoint sampleTime(const SacHeader& header, int64_t s, ErrorReport& errors);

/// The time markers that move with the reference time: o, a, f and t0 .. t9.
inline constexpr int kTimeMarkerCount = 13;
float* timeMarker(SacHeader& header, int which);

/// Moves the header's reference time to `reference` (whole milliseconds: nzmsec 0..999) and
/// b, e and every defined time marker with it, so that each keeps its absolute time.
/// Throws as headerReference for the header's present reference time.
void moveReferenceTime(SacHeader& header, TimePoint reference, ErrorReport& errors);

/// Makes `start`, to the nearest microsecond, the header's start time: the reference time
/// becomes it rounded down to the millisecond (nzmsec 0..999), b the rest (below 1 ms), and e
/// and every defined time marker keep their absolute times (callers that change npts set e).
/// iztype becomes 9 (IB): the reference time is the begin time.
void setStartTime(SacHeader& header, TimePoint start, ErrorReport& errors);

/// The nearest sample to a range's start and to its end, on a grid. A range edge exactly half
/// way between two samples takes the sample inside the range (as trims in seismology do).
int64_t firstSampleFrom(double index);
int64_t lastSampleTo(double index);

}  // namespace kalvo

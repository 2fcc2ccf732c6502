/*
 * Keeps times as 64-bit nanosecond counts and converts between them, SAC header fields and sample
 * positions. fromDateTime and plusSeconds throw where a result leaves the 64-bit range. A header's
 * reference time feeds sampleGrid, from which sampleTime reads a single sample. In the other
 * direction, setStartTime rounds a start, lets moveReferenceTime shift the header's offsets, and
 * then writes b itself.
 */
#include "trace/sample_time.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace kalvo {

namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr int64_t kNanosecondsPerMillisecond = 1'000'000;

// Division rounded down, so that times before the epoch split like later ones: -1500 by 1000
// truncates to -1 with a remainder, which makes it -2.
int64_t floorDiv(int64_t value, int64_t divisor) {
    int64_t quotient = value / divisor;
    if (value % divisor != 0 && (value < 0) != (divisor < 0))
        --quotient;
    return quotient;
}

int64_t checkedAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        throw std::overflow_error("Overflow: a time beyond the years 1607 to 2192");
    return sum;
}

// Beyond this many samples of distance an index is as good as infinitely far.
constexpr double kFarIndex = 4.0e18;

// Converting a double outside the int64_t range is undefined behaviour, so distant positions are
// held at the limit first; NaN has no position and throws.
int64_t clampedIndex(double index) {
    if (std::isnan(index))
        throw std::domain_error("Invalid sample position");
    if (index > kFarIndex)
        return static_cast<int64_t>(kFarIndex);
    if (index < -kFarIndex)
        return -static_cast<int64_t>(kFarIndex);
    return static_cast<int64_t>(index);
}

}  // namespace

TimePoint TimePoint::fromDateTime(const DateTime& whole, int64_t nanoseconds) {
    int64_t ns = 0;
    if (__builtin_mul_overflow(whole.secondsSinceEpoch(), kNanosecondsPerSecond, &ns))
        throw std::overflow_error("Overflow: a time beyond the years 1607 to 2192");
    return TimePoint(checkedAdd(ns, nanoseconds));
}

int64_t TimePoint::unixNanoseconds() const {
    // Days from DateTime's day 0 (1899-12-30) to 1970-01-01.
    constexpr int64_t kUnixEpoch = int64_t{25569} * 86400 * kNanosecondsPerSecond;
    return m_ns - kUnixEpoch;
}

DateTime TimePoint::wholeSecond() const {
    return DateTime::fromSeconds(floorDiv(m_ns, kNanosecondsPerSecond));
}

int64_t TimePoint::nanosecondsOfSecond() const {
    // Because the division rounds down, the rest is not negative: -1 ns lies in second -1, at
    // 999,999,999 ns.
    return m_ns - floorDiv(m_ns, kNanosecondsPerSecond) * kNanosecondsPerSecond;
}

TimePoint TimePoint::toMicrosecond() const {
    constexpr int64_t kMicrosecond = 1000;
    // Half a microsecond is added before rounding down, so 1499 ns becomes 1000 and 1500 becomes
    // 2000; halves go to the later time.
    return TimePoint(floorDiv(m_ns + kMicrosecond / 2, kMicrosecond) * kMicrosecond);
}

TimePoint TimePoint::plusSeconds(double seconds) const {
    const double ns = std::round(seconds * 1e9);
    // Written as a negated comparison so that NaN fails it too. The limit lies just below the
    // int64_t maximum, which keeps the cast defined.
    if (!(std::fabs(ns) < 9.2e18))
        throw std::overflow_error("Overflow: a time beyond the years 1607 to 2192");
    return TimePoint(checkedAdd(m_ns, static_cast<int64_t>(ns)));
}

TimePoint headerReference(const SacHeader& header, ErrorReport& errors) {
    // The milliseconds are added as a signed amount, so an nzmsec of 1500 carries into the next
    // second and a negative one moves back.
    return TimePoint::fromDateTime(headerReferenceTime(header, errors),
                                   int64_t{header.nzmsec} * kNanosecondsPerMillisecond);
}

SampleGrid sampleGrid(const SacHeader& header, ErrorReport& errors) {
    const double delta = header.delta;
    if (!(std::isfinite(delta) && delta != 0.0))
        throw std::domain_error("Invalid sample interval delta " + std::to_string(delta));
    return SampleGrid{headerReference(header, errors).plusSeconds(header.b), delta};
}

TimePoint sampleTime(const SacHeader& header, int64_t s, ErrorReport& errors) {
    return sampleGrid(header, errors).at(s);
}

// Numbers 0 to kTimeMarkerCount - 1 must all have a case, since moveReferenceTime dereferences the
// result unchecked.
float* timeMarker(SacHeader& header, int which) {
    switch (which) {
        case 0:
            return &header.o;
        case 1:
            return &header.a;
        case 2:
            return &header.f;
        case 3:
            return &header.t0;
        case 4:
            return &header.t1;
        case 5:
            return &header.t2;
        case 6:
            return &header.t3;
        case 7:
            return &header.t4;
        case 8:
            return &header.t5;
        case 9:
            return &header.t6;
        case 10:
            return &header.t7;
        case 11:
            return &header.t8;
        case 12:
            return &header.t9;
        default:
            return nullptr;
    }
}

void moveReferenceTime(SacHeader& header, TimePoint reference, ErrorReport& errors) {
    const TimePoint old = headerReference(header, errors);
    // Positive when the reference moves later, and then offsets shrink: moved 2 s later, a pick at
    // 5 s becomes 3 s.
    const double shift = reference.secondsSince(old);
    auto move = [shift](float& value) {
        // Shifting the undefined value would turn it into an ordinary number that reads as a real
        // marker.
        if (value != kUndefinedReal)
            value = static_cast<float>(static_cast<double>(value) - shift);
    };
    // b is shifted without that test, as sampleGrid also uses it as it stands.
    header.b = static_cast<float>(static_cast<double>(header.b) - shift);
    move(header.e);
    for (int k = 0; k < kTimeMarkerCount; ++k)
        move(*timeMarker(header, k));
    const int64_t ms = reference.nanosecondsOfSecond() / kNanosecondsPerMillisecond;
    setHeaderReferenceTime(header, reference.wholeSecond(), static_cast<int32_t>(ms), errors);
}

void setStartTime(SacHeader& header, TimePoint start, ErrorReport& errors) {
    // To the microsecond, as seismology keeps start times: the sample at 100 x 0.01f
    // (0.99999998 s) starts at 1.000000 s, not at 0.999 s with b 0.00099998.
    constexpr int64_t kMicrosecond = 1000;
    const int64_t ns = start.nanoseconds();
    const int64_t rounded =
        (ns >= 0 ? ns + kMicrosecond / 2 : ns - kMicrosecond / 2) / kMicrosecond * kMicrosecond;
    start = TimePoint::fromNanoseconds(rounded);
    // Splits the start at the millisecond, the finest step nzmsec holds: 12.345679 s gives the
    // reference 12.345 s and a rest of 679,000 ns, so b becomes 0.000679.
    const int64_t rest = start.nanosecondsOfSecond() % kNanosecondsPerMillisecond;
    const TimePoint reference = TimePoint::fromNanoseconds(start.nanoseconds() - rest);
    moveReferenceTime(header, reference, errors);
    // Must follow moveReferenceTime, which shifts the old b; this replaces it with the new start.
    header.b = static_cast<float>(static_cast<double>(rest) * 1e-9);
    // The reference time is now the begin time, whatever it was equivalent to before (an
    // origin or a pick no longer lies there).
    header.iztype = SacZeroType::IB;
}

// Position 2.4 gives sample 2 and 2.5 gives 3. The result is not limited to the trace: -0.6 gives
// -1.
int64_t firstSampleFrom(double index) {
    return clampedIndex(std::floor(index + 0.5));
}

// The mirror of firstSampleFrom: 7.5 gives sample 7, and 7.6 gives 8.
int64_t lastSampleTo(double index) {
    return clampedIndex(std::ceil(index - 0.5));
}

}  // namespace kalvo

/*
 * Computes the extremes, mean, variance and straight-line trend of a sample array, with positions
 * counted from 1 and running sums held in float. Inner steps throw on a bad index, an overflow or
 * a zero divisor; the reporting routines catch that and log one line, while fitTrendLine and
 * detrendSamples turn it into an empty result. The in-place and the lazy removal of a trend share
 * fitTrend and the same rounding steps, so they agree bit for bit. The order of operations is
 * therefore part of the result: regrouping a sum or starting a search elsewhere can change it.
 */
#include "signal/statistics.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <span>
#include <stdexcept>
#include <string>

#include "sac/log_prefixes.h"

// The sums must round to single precision after every operation: no fused multiply-add may
// merge a product into the following addition, whatever target flags a build adds.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace kalvo {

namespace {

/// A failure of one of the routines; the message is the description behind the prefix.
class StatisticsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The index is 64-bit so that callers can pass size + 1 even when size is the largest 32-bit
// value.
[[noreturn]] void indexOutOfRange(int64_t index, int32_t size) {
    throw StatisticsError("Subscript out of range: index " + std::to_string(index) +
                          " of samples 1.." + std::to_string(size));
}

[[noreturn]] void overflow(const char* what, int64_t index) {
    throw StatisticsError(std::string("Overflow: ") + what + " is no longer finite at sample " +
                          std::to_string(index));
}

[[noreturn]] void divisionByZero(const char* what) {
    throw StatisticsError(std::string("Division by zero: ") + what);
}

// Positions run from 1, so an empty array fails for every index and the element reads that follow
// a check stay within the array.
void checkIndex(int64_t index, int32_t size) {
    if (index < 1 || index > size)
        indexOutOfRange(index, size);
}

/// a / b carried out in double precision and rounded to single precision.
float divide(float a, float b) {
    // A zero divisor is not caught here and would give an infinity or NaN, so callers test the
    // count or the determinant before they trust the quotient.
    return static_cast<float>(static_cast<double>(a) / static_cast<double>(b));
}

void report(ErrorReport& errors, std::string_view prefix, const std::exception& error) {
    errors.failed(std::string(prefix) + error.what());
}

}  // namespace

float maxOfSamples(const SampleArray& samples, int32_t first, int32_t last, ErrorReport& errors) {
    try {
        const std::span<const float> values = samples.values();
        checkIndex(first, samples.size());
        // The first sample is the start value even for a reversed range, where last is not checked
        // at all: first 5 and last 2 return sample 5.
        float result = values[first - 1];
        if (first <= last) {
            checkIndex(last, samples.size());
            for (int64_t i = first; i <= last; ++i) {
                // The strict comparison keeps the earlier of equal values, including the sign of a
                // zero. A NaN compares false, so it is passed over unless it is the start value,
                // in which case it stays the result.
                if (values[i - 1] > result)
                    result = values[i - 1];
            }
        }
        return result;
    } catch (const std::exception& error) {
        report(errors, kLogMax, error);
        return 0.0f;
    }
}

float minOfSamples(const SampleArray& samples, int32_t first, int32_t last, ErrorReport& errors) {
    try {
        const std::span<const float> values = samples.values();
        // The start value is the range's last element, not its first.
        checkIndex(last, samples.size());
        float result = values[last - 1];
        if (first <= last) {
            checkIndex(first, samples.size());
            for (int64_t i = first; i <= last; ++i) {
                if (values[i - 1] < result)
                    result = values[i - 1];
            }
        }
        return result;
    } catch (const std::exception& error) {
        report(errors, kLogMin, error);
        return 0.0f;
    }
}

void meanAndVariance(const SampleArray& samples, int32_t count, float& mean, float& variance,
                     ErrorReport& errors) {
    try {
        const std::span<const float> values = samples.values();
        // Samples that exist are summed before a count beyond the array is rejected, so an
        // overflow among them is reported in preference to the index failure.
        const int64_t reachable = count < samples.size() ? count : samples.size();
        // The caller's mean doubles as the running sum; after an overflow it holds the last finite
        // partial sum, and variance has not been touched yet.
        mean = 0.0f;
        for (int64_t i = 1; i <= reachable; ++i) {
            const float sum = mean + values[i - 1];
            if (!std::isfinite(sum))
                overflow("the sum of the samples", i);
            mean = sum;
        }
        // The sum stops at the end of the array; the partial sum stays in mean.
        if (count > samples.size())
            indexOutOfRange(samples.size() + int64_t{1}, samples.size());
        if (count == 0) {
            mean = std::nanf("");
            divisionByZero("no samples to average");
        }
        mean = divide(mean, static_cast<float>(count));

        float sumOfSquares = 0.0f;
        // With an exact mean the deviations would sum to zero. What remains is the rounding error
        // of the mean, and its square over n is taken off the squares below. For 1, 2, 4 the mean
        // is about 2.333, the squares sum to about 4.667, the correction is nearly 0 and the
        // variance is about 2.333.
        float sumOfDeviations = 0.0f;
        variance = 0.0f;
        for (int64_t i = 1; i <= count; ++i) {
            const float d = values[i - 1] - mean;
            const float deviations = sumOfDeviations + d;
            const float square = d * d;
            const float squares = sumOfSquares + square;
            if (!std::isfinite(deviations) || !std::isfinite(squares)) {
                overflow("the sum of the squared deviations", i);
            }
            sumOfDeviations = deviations;
            sumOfSquares = squares;
            // Kept up to date in each round so that an overflow leaves the last finite sum of
            // squares in variance.
            variance = sumOfSquares;
        }
        const float sSquared = sumOfDeviations * sumOfDeviations;
        if (!std::isfinite(sSquared))
            overflow("the square of the summed deviations", count);
        const float correction = divide(sSquared, static_cast<float>(count));
        const float numerator = sumOfSquares - correction;
        if (count == 1) {
            variance = std::nanf("");
            divisionByZero("one sample has no variance");
        }
        variance = divide(numerator, static_cast<float>(int64_t{count} - 1));
    } catch (const std::exception& error) {
        report(errors, kLogMeanVariance, error);
    }
}

namespace {

/// The least-squares fit of removeLine over samples 1..count; throws its failures.
TrendLine fitTrend(const SampleArray& samples, int32_t count) {
    const int64_t reachable = count < samples.size() ? count : samples.size();
    std::span<const float> values = samples.values();
    float sx = 0.0f, sy = 0.0f, sxy = 0.0f, sxx = 0.0f;
    for (int64_t i = 1; i <= reachable; ++i) {
        const float x = static_cast<float>(i);
        const float y = values[i - 1];
        const float xy = x * y;
        const float xx = x * x;
        const float nextSx = sx + x;
        const float nextSy = sy + y;
        const float nextSxy = sxy + xy;
        const float nextSxx = sxx + xx;
        // The sum of positions needs no test: even for the largest 32-bit count it is about
        // 2.3e18, far inside the float range.
        if (!std::isfinite(nextSy) || !std::isfinite(nextSxy) || !std::isfinite(nextSxx)) {
            overflow("a sum of the trend fit", i);
        }
        sx = nextSx;
        sy = nextSy;
        sxy = nextSxy;
        sxx = nextSxx;
    }
    if (count > samples.size())
        indexOutOfRange(samples.size() + int64_t{1}, samples.size());

    const float n = static_cast<float>(count);
    const float nSxx = n * sxx;
    const float sxSquared = sx * sx;
    const float d = nSxx - sxSquared;
    if (!std::isfinite(d))
        overflow("the determinant of the trend fit", count);
    // One sample gives 1 * 1 - 1 * 1 = 0, and no samples leave every sum at zero.
    if (d == 0.0f)
        divisionByZero("the trend of fewer than two samples has no slope");

    const float nSxy = n * sxy;
    const float sxSy = sx * sy;
    const float slopeNumerator = nSxy - sxSy;
    const float sxxSy = sxx * sy;
    const float sxSxy = sx * sxy;
    const float interceptNumerator = sxxSy - sxSxy;
    if (!std::isfinite(slopeNumerator) || !std::isfinite(interceptNumerator)) {
        overflow("the trend fit", count);
    }
    const float slope = divide(slopeNumerator, d);
    const float a = divide(interceptNumerator, d);
    if (!std::isfinite(slope) || !std::isfinite(a))
        overflow("the trend fit", count);
    return {a, slope};
}

}  // namespace

// The intercept goes first and the rounded product second. Taking off intercept + trend in one
// piece would round differently, so lessAll and lessRange repeat exactly this order.
float TrendLine::less(float y, int64_t i) const {
    const float x = static_cast<float>(i);
    const float lessOffset = y - intercept;
    const float trend = x * slope;
    return lessOffset - trend;
}

// Results are not tested for being finite. Each y[k] is read before out[k] is written, so out may
// be the same memory as y.
void TrendLine::lessAll(std::span<const float> y, int64_t first, std::span<float> out) const {
    const std::size_t n = y.size();
    for (std::size_t k = 0; k < n; ++k) {
        const float x = static_cast<float>(first + static_cast<int64_t>(k));
        const float lessOffset = y[k] - intercept;
        const float trend = x * slope;
        out[k] = lessOffset - trend;
    }
}

SampleRange TrendLine::lessRange(std::span<const float> y, int64_t first, bool& finite) const {
    const std::size_t n = y.size();
    // The first value seeds both extremes, which is why y must not be empty.
    float lo = less(y[0], first);
    float hi = lo;
    std::size_t k = 0;
#if defined(__SSE2__)
    // Four samples at a time: the same single-precision operations on each lane.
    if (n >= 4) {
        const __m128 a = _mm_set1_ps(intercept);
        const __m128 b = _mm_set1_ps(slope);
        const __m128 zero = _mm_setzero_ps();
        // Lane j holds the position of sample k + j as a 32-bit integer, hence the limit on first
        // + size. Converting it to float rounds as the scalar cast does.
        __m128i x =
            _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(first)), _mm_set_epi32(3, 2, 1, 0));
        const __m128i four = _mm_set1_epi32(4);
        __m128 vlo = _mm_set1_ps(lo);
        __m128 vhi = vlo;
        __m128 bad = zero;
        for (; k + 4 <= n; k += 4) {
            const __m128 v = _mm_sub_ps(_mm_sub_ps(_mm_loadu_ps(y.data() + k), a),
                                        _mm_mul_ps(_mm_cvtepi32_ps(x), b));
            x = _mm_add_epi32(x, four);
            // When an operand is NaN these instructions return the second one, so a NaN can enter
            // an extreme and be replaced by the next sample. The extremes alone can't show it, so
            // bad collects failures separately and keeps them.
            vlo = _mm_min_ps(vlo, v);
            vhi = _mm_max_ps(vhi, v);
            // v x 0 is 0 for a finite v, NaN otherwise.
            const __m128 z = _mm_mul_ps(v, zero);
            bad = _mm_or_ps(bad, _mm_cmpunord_ps(z, z));
        }
        alignas(16) float l[4], h[4];
        _mm_store_ps(l, vlo);
        _mm_store_ps(h, vhi);
        for (int j = 0; j < 4; ++j) {
            lo = l[j] < lo ? l[j] : lo;
            hi = h[j] > hi ? h[j] : hi;
        }
        finite = _mm_movemask_ps(bad) == 0;
    } else {
        finite = true;
    }
#else
    finite = true;
#endif
    // Takes what the groups of four left over: of 10 samples the groups cover k = 0..7 and this
    // loop 8 and 9. Without SSE2, or below four samples, it does them all.
    for (; k < n; ++k) {
        const float v = less(y[k], first + static_cast<int64_t>(k));
        finite = finite && std::isfinite(v);
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    finite = finite && std::isfinite(lo) && std::isfinite(hi);
    return {lo, hi};
}

std::optional<TrendLine> fitTrendLine(const SampleArray& samples, int32_t count) {
    try {
        return fitTrend(samples, count);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<DetrendedSamples> detrendSamples(const SampleArray& samples, int32_t count) {
    // With a smaller count removeLine would leave the tail as it was, which one line over all
    // samples can't express. Refusing count 0 also protects the reads of the first and last value
    // below.
    if (count < 1 || count != samples.size())
        return std::nullopt;
    const std::optional<TrendLine> line = fitTrendLine(samples, count);
    if (!line)
        return std::nullopt;
    const std::span<const float> values = samples.values();
    bool finite = false;
    SampleRange range = line->lessRange(values, 1, finite);
    if (!finite)
        return std::nullopt;  // removeLine stops with an overflow
    // maxOfSamples starts from the first value, minOfSamples from the last one: that decides the
    // sign of a zero extreme.
    float hi = line->less(values[0], 1);
    float lo = line->less(values[static_cast<std::size_t>(count - 1)], count);
    // Otherwise an extreme of zero is the first zero of the samples, with its sign.
    const auto firstZero = [&] {
        for (int64_t i = 1; i <= count; ++i) {
            const float v = line->less(values[static_cast<std::size_t>(i - 1)], i);
            if (v == 0.0f)
                return v;
        }
        return 0.0f;
    };
    // The two zeros compare equal, so a start value that already is the extreme keeps its own
    // sign. Otherwise a zero extreme takes the sign of the first zero: for -1, -0, +0 the maximum
    // starts at -1 and becomes -0, as the strict comparison in maxOfSamples gives.
    if (range.max != hi)
        hi = range.max == 0.0f ? firstZero() : range.max;
    if (range.min != lo)
        lo = range.min == 0.0f ? firstZero() : range.min;
    return DetrendedSamples{samples, *line, {lo, hi}};
}

void removeLine(SampleArray& samples, int32_t count, float& intercept, ErrorReport& errors) {
    try {
        // The whole fit is done before anything is written, so a failed fit leaves the samples and
        // intercept alone.
        const TrendLine line = fitTrend(samples, count);
        intercept = line.intercept;

        std::span<float> data = samples.mutableData();
        for (int64_t i = 1; i <= count; ++i) {
            const float value = line.less(data[i - 1], i);
            // A failure here comes after the earlier samples were replaced and intercept was set;
            // sample i and those after it keep their old values.
            if (!std::isfinite(value))
                overflow("a sample less its trend", i);
            data[i - 1] = value;
        }
    } catch (const std::exception& error) {
        report(errors, kLogRemoveLine, error);
    }
}

}  // namespace kalvo

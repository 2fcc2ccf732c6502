#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/error_report.h"
#include "sac/sample_array.h"
#include "signal/minmax_pyramid.h"

namespace kalvo {

// All sums are kept in single precision, each addition rounded before the next, so results on
// long traces follow float arithmetic exactly. Failures go to `errors` as one line that begins
// with the routine's name.

/// Largest of samples(first..last); 0 with a reported line when an index is out of range.
float maxOfSamples(const SampleArray& samples, int32_t first, int32_t last, ErrorReport& errors);
/// Smallest of samples(first..last), starting from samples(last); 0 on an index failure.
float minOfSamples(const SampleArray& samples, int32_t first, int32_t last, ErrorReport& errors);
/// Mean and corrected two-pass variance (divisor n - 1) of samples(1..count).
/// count 0 leaves mean NaN; count 1 leaves variance NaN (reported).
void meanAndVariance(const SampleArray& samples, int32_t count, float& mean, float& variance,
                     ErrorReport& errors);
/// Fits a + b i over i = 1..count by least squares and subtracts it in place; intercept = a.
/// count < 2 (or count beyond the array) is reported and leaves samples and intercept unchanged.
void removeLine(SampleArray& samples, int32_t count, float& intercept, ErrorReport& errors);

/// The straight line a + b i that removeLine fits and removes.
struct TrendLine {
    float intercept = 0.0f;  ///< a
    float slope = 0.0f;      ///< b
    /// Sample value y at position i less the line, rounded exactly as removeLine rounds it.
    float less(float y, int64_t i) const;
    /// out[k] := less(y[k], first + k) for every k of y (out holds at least y.size() values).
    void lessAll(std::span<const float> y, int64_t first, std::span<float> out) const;
    /// Smallest and largest of less(y[k], first + k) over k, and whether all of them are
    /// finite (when not, the range is not meaningful). y is not empty; first + size fits 32
    /// bits. Which of two equal zeros is returned is not defined.
    SampleRange lessRange(std::span<const float> y, int64_t first, bool& finite) const;
};

/// The line removeLine(samples, count, ...) fits, computed the same way (same sums in the same
/// order, so the very same line); nothing when the fit fails (removeLine would report it). Reports
/// nothing and changes nothing.
std::optional<TrendLine> fitTrendLine(const SampleArray& samples, int32_t count);

/// Samples less their least-squares line, the line taken off as each sample is read: what a
/// drawing with the trend removed needs, without a copy of the trace or a pyramid of it.
/// Every value line.less(samples(i), i) for i in 1..size is finite; `extremes` are minOfSamples
/// and maxOfSamples of those values over 1..size.
struct DetrendedSamples {
    SampleArray samples;
    TrendLine line;
    SampleRange extremes;
};

/// What removeLine(copy of samples, count, ...) would leave, in the lazy form: nothing when
/// removeLine would fail, or when count is not the number of samples. Reports nothing.
std::optional<DetrendedSamples> detrendSamples(const SampleArray& samples, int32_t count);

}  // namespace kalvo

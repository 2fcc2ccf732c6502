#pragma once

#include <cstdint>

#include "sac/error_report.h"
#include "sac/sample_array.h"

namespace kalvo {

// All sums are kept in single precision, each addition rounded before the next, so results on
// long traces follow float arithmetic exactly. Failures go to `errors` as one line that begins
// with the routine's name.

/// Largest of samples(first..last); 0 with a reported line when an index is out of range.
float MaxOfArray(const SampleArray& samples, int32_t first, int32_t last, ErrorReport& errors);
/// Smallest of samples(first..last), starting from samples(last); 0 on an index failure.
float MinOfArray(const SampleArray& samples, int32_t first, int32_t last, ErrorReport& errors);
/// Mean and corrected two-pass variance (divisor n - 1) of samples(1..count).
/// count 0 leaves mean NaN; count 1 leaves variance NaN (reported).
void MeanValueAndVarians(const SampleArray& samples, int32_t count, float& mean, float& variance,
                         ErrorReport& errors);
/// Fits a + b i over i = 1..count by least squares and subtracts it in place; intercept = a.
/// count < 2 (or count beyond the array) is reported and leaves samples and intercept unchanged.
void Remove_DC(SampleArray& samples, int32_t count, float& intercept, ErrorReport& errors);

}  // namespace kalvo

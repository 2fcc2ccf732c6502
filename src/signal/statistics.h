#pragma once

#include <cstdint>

#include "sac/sample_array.h"

namespace kalvo {

// All sums are kept in single precision, each addition rounded before the next, so results on
// long traces follow float arithmetic exactly. Failures are logged with the routine's name.

/// Largest of samples(first..last); 0 with a log line when an index is out of range.
float MaxOfArray(const SampleArray& samples, int32_t first, int32_t last);
/// Smallest of samples(first..last), starting from samples(last); 0 on an index failure.
float MinOfArray(const SampleArray& samples, int32_t first, int32_t last);
/// Mean and corrected two-pass variance (divisor n - 1) of samples(1..count).
/// count 0 leaves mean NaN; count 1 leaves variance NaN (logged).
void MeanValueAndVarians(const SampleArray& samples, int32_t count, float& mean, float& variance);
/// Fits a + b i over i = 1..count by least squares and subtracts it in place; intercept = a.
/// count < 2 (or count beyond the array) is logged and leaves samples and intercept unchanged.
void Remove_DC(SampleArray& samples, int32_t count, float& intercept);

}  // namespace kalvo

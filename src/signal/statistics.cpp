#include "signal/statistics.h"

#include <cmath>
#include <span>
#include <stdexcept>
#include <string>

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

void checkIndex(int64_t index, int32_t size) {
    if (index < 1 || index > size)
        indexOutOfRange(index, size);
}

/// a / b carried out in double precision and rounded to single precision.
float divide(float a, float b) {
    return static_cast<float>(static_cast<double>(a) / static_cast<double>(b));
}

void report(ErrorReport& errors, const char* prefix, const std::exception& error) {
    errors.failed(std::string(prefix) + error.what());
}

}  // namespace

float MaxOfArray(const SampleArray& samples, int32_t first, int32_t last, ErrorReport& errors) {
    try {
        const std::span<const float> values = samples.values();
        checkIndex(first, samples.size());
        float result = values[first - 1];
        if (first <= last) {
            checkIndex(last, samples.size());
            for (int64_t i = first; i <= last; ++i) {
                if (values[i - 1] > result)
                    result = values[i - 1];
            }
        }
        return result;
    } catch (const std::exception& error) {
        report(errors, "MaxOfArray ", error);
        return 0.0f;
    }
}

float MinOfArray(const SampleArray& samples, int32_t first, int32_t last, ErrorReport& errors) {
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
        report(errors, "MinOfArray ", error);
        return 0.0f;
    }
}

void MeanValueAndVarians(const SampleArray& samples, int32_t count, float& mean, float& variance,
                         ErrorReport& errors) {
    try {
        const std::span<const float> values = samples.values();
        const int64_t reachable = count < samples.size() ? count : samples.size();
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
        report(errors, "MeanValueAndVarians ", error);
    }
}

void Remove_DC(SampleArray& samples, int32_t count, float& intercept, ErrorReport& errors) {
    try {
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
        intercept = a;

        std::span<float> data = samples.mutableData();
        for (int64_t i = 1; i <= count; ++i) {
            const float x = static_cast<float>(i);
            const float lessOffset = data[i - 1] - a;
            const float trend = x * slope;
            const float value = lessOffset - trend;
            if (!std::isfinite(value))
                overflow("a sample less its trend", i);
            data[i - 1] = value;
        }
    } catch (const std::exception& error) {
        report(errors, "Remove_DC ", error);
    }
}

}  // namespace kalvo

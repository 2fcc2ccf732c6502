#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "signal/minmax_pyramid.h"
#include "signal/statistics.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/// The pyramid's whole-array extremes come from its one pass over the samples; they must be
/// the very values (bit for bit, signed zeros and NaN starts included) that maxOfSamples and
/// minOfSamples give.
TEST(MinMaxPyramidExtremes, EqualMaxValueAndMinValueBitForBit) {
    std::mt19937 rng(11);
    std::normal_distribution<float> noise(0.0f, 50.0f);
    std::vector<std::vector<float>> cases = {
        {5.0f},
        {kNaN},
        {kNaN, 1.0f, 2.0f},    // a NaN first sample is maxOfSamples's result
        {1.0f, 2.0f, kNaN},    // a NaN last sample is minOfSamples's result
        {-0.0f, 0.0f, -0.0f},  // signed zeros: the scan order decides
        {0.0f, -0.0f, -1.0f, 0.0f},
        {-3.0f, -0.0f, -2.0f, 0.0f},  // the maximum is a zero
        // Signed zeros that a scan in lanes meets in another order than the samples.
        {-1.0f, 0.0f, -5.0f, -5.0f, -0.0f, -5.0f, -5.0f, -5.0f},
        {1.0f, -0.0f, 5.0f, 5.0f, 0.0f, 5.0f, 5.0f, 5.0f},
        {kInf, -kInf, 1.0f},
        {-kInf, -kInf},
    };
    for (const int n : {7, 8, 9, 63, 64, 65, 1000, 4097}) {
        std::vector<float> v(static_cast<std::size_t>(n));
        for (float& x : v)
            x = noise(rng);
        cases.push_back(v);
        v[static_cast<std::size_t>(n / 2)] = kNaN;
        cases.push_back(v);
        for (std::size_t i = 0; i < v.size(); i += 3)
            v[i] = (i % 2) ? -0.0f : 0.0f;
        for (float& x : v)
            x = x > 0.0f ? -x : x;  // every value at most zero: the maximum is a signed zero
        cases.push_back(v);
    }
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        const SampleArray samples = SampleArray::fromValues(cases[c]);
        const MinMaxPyramid pyramid(samples);
        ASSERT_TRUE(pyramid.maxValue().has_value());
        const float max = maxOfSamples(samples, 1, samples.size(), testing::errorLog());
        const float min = minOfSamples(samples, 1, samples.size(), testing::errorLog());
        EXPECT_EQ(std::bit_cast<uint32_t>(*pyramid.maxValue()), std::bit_cast<uint32_t>(max));
        EXPECT_EQ(std::bit_cast<uint32_t>(*pyramid.minValue()), std::bit_cast<uint32_t>(min));
    }
}

}  // namespace
}  // namespace kalvo

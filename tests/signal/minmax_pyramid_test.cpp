/*
 * Checks that the min/max pyramid answers questions about ranges of a sample array as a plain scan
 * would. The tests build a pyramid from a SampleArray and compare its answers with a brute-force
 * loop, with planted NaN, infinite and huge samples, or with maxOfSamples and minOfSamples. Sample
 * numbers are 1-based and ranges include both ends, so sample s sits at v[s - 1], and
 * firstNonFinite answers 0 when it finds none. A pyramid belongs to one buffer, which copies share
 * until one of them is written.
 */
#include <gtest/gtest.h>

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

/// Ranges of every kind of alignment against the 64-sample blocks and the levels above, on
/// arrays whose length is not a multiple of either.
TEST(MinMaxPyramid, RangesMatchReadingEverySample) {
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 10.0f);
    // 63, 64 and 65 lie on either side of one full block, and 1024 and 1025 on either side of 16
    // blocks; 70001 leaves a last block of 49 samples.
    for (const int n : {1, 63, 64, 65, 1024, 1025, 70001}) {
        std::vector<float> v(static_cast<std::size_t>(n));
        for (float& x : v)
            x = noise(rng);
        const MinMaxPyramid pyramid(SampleArray::fromValues(v));
        std::uniform_int_distribution<int> index(1, n);
        for (int round = 0; round < 400; ++round) {
            int a = index(rng), b = index(rng);
            // These rounds replace b by a point 0 to 128 samples after a, so the range spans at
            // most three blocks; round 132, for example, gives b = a + 2. The clamp to n keeps b
            // inside the array.
            if (round % 4 == 0)
                b = std::min(n, a + round % 130);  // short ranges near block edges
            if (a > b)
                std::swap(a, b);
            float lo = v[static_cast<std::size_t>(a - 1)], hi = lo;
            for (int i = a; i <= b; ++i) {
                lo = std::min(lo, v[static_cast<std::size_t>(i - 1)]);
                hi = std::max(hi, v[static_cast<std::size_t>(i - 1)]);
            }
            const SampleRange r = pyramid.range(a, b);
            ASSERT_EQ(r.min, lo) << n << " " << a << ".." << b;
            ASSERT_EQ(r.max, hi) << n << " " << a << ".." << b;
        }
    }
}

TEST(MinMaxPyramid, FirstSampleWithoutFiniteProduct) {
    const int n = 50000;
    std::vector<float> v(static_cast<std::size_t>(n), 1.0f);
    v[30000] = kNaN;   // sample 30001
    // Doubled it would be 6e38, above the float maximum of about 3.4e38, so a scale of 2 makes
    // this sample the first hit and a scale of 1 passes over it.
    v[20000] = 3e38f;  // sample 20001: finite, but not when doubled
    v[44999] = -kInf;  // sample 45000
    const MinMaxPyramid pyramid(SampleArray::fromValues(v));
    EXPECT_EQ(pyramid.firstNonFinite(1, n, 1.0f), 30001);
    EXPECT_EQ(pyramid.firstNonFinite(1, n, 2.0f), 20001);
    EXPECT_EQ(pyramid.firstNonFinite(20002, n, 2.0f), 30001);
    EXPECT_EQ(pyramid.firstNonFinite(30002, n, 1.0f), 45000);
    // The range ends one sample before the infinity at 45000, so nothing is found.
    EXPECT_EQ(pyramid.firstNonFinite(30002, 44999, 1.0f), 0);
    EXPECT_EQ(pyramid.firstNonFinite(1, 10, kInf), 1);
    EXPECT_EQ(pyramid.firstNonFinite(5, 4, 1.0f), 0);
    // Ranges holding a NaN report it.
    EXPECT_TRUE(std::isnan(pyramid.range(29990, 30010).min));
    EXPECT_TRUE(std::isnan(pyramid.range(1, n).max));
    // Ends just before the NaN at sample 30001 and still covers the large sample 20001.
    EXPECT_EQ(pyramid.range(1, 30000).max, 3e38f);
}

TEST(MinMaxPyramid, DescribesOnlyTheUnchangedBuffer) {
    std::vector<float> v(1000, 2.0f);
    SampleArray samples = SampleArray::fromValues(v);
    const MinMaxPyramid pyramid(samples);
    SampleArray copy = samples;
    EXPECT_TRUE(pyramid.describes(copy));
    EXPECT_FALSE(pyramid.describes(SampleArray::fromValues(v)));  // equal values, other buffer
    copy.set(5, 99.0f);                                           // writing detaches the writer
    EXPECT_FALSE(pyramid.describes(copy));
    EXPECT_TRUE(pyramid.describes(samples));
    EXPECT_EQ(pyramid.range(1, 1000).max, 2.0f);
}

TEST(MinMaxPyramid, KeepsTheMinimumAndMaximumOfTheWholeArray) {
    // maxOfSamples starts from the first sample, minOfSamples from the last: a NaN there stays.
    for (const std::vector<float>& v : {std::vector<float>{3, 7, 5}, std::vector<float>{kNaN, 7, 5},
                                        std::vector<float>{3, 7, kNaN}}) {
        const SampleArray samples = SampleArray::fromValues(v);
        const MinMaxPyramid pyramid(samples);
        // Both values are optional and are dereferenced below, so they must be present first.
        ASSERT_TRUE(pyramid.maxValue() && pyramid.minValue());
        const float max = maxOfSamples(samples, 1, 3, testing::errorLog()),
                    min = minOfSamples(samples, 1, 3, testing::errorLog());
        // NaN never equals itself, so a NaN result needs the second condition to count as
        // agreement.
        EXPECT_TRUE(*pyramid.maxValue() == max ||
                    (std::isnan(max) && std::isnan(*pyramid.maxValue())));
        EXPECT_TRUE(*pyramid.minValue() == min ||
                    (std::isnan(min) && std::isnan(*pyramid.minValue())));
    }
    testing::LogCapture log;
    const MinMaxPyramid empty{SampleArray{}};
    EXPECT_FALSE(empty.maxValue());
    EXPECT_TRUE(log.lines().empty());
}

TEST(MinMaxPyramid, CostsAFewPercentOfTheSamples) {
    const int n = 8'640'000;
    const MinMaxPyramid pyramid(SampleArray::fromValues(std::vector<float>(n, 1.0f)));
    // The samples take 4 bytes each, 34.56 MB in all, which lets the levels use just under 1.21
    // MB.
    const double fraction = static_cast<double>(pyramid.levelBytes()) / (4.0 * n);
    EXPECT_LT(fraction, 0.035);
}

}  // namespace
}  // namespace kalvo

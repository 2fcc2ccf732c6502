/*
 * Tests the single-precision routines for extremes, for mean and variance and for removing a
 * fitted line, including what they leave behind when they fail. A failure shows as a log line that
 * starts with a fixed routine name, and in outputs that are zero, partial or untouched. Many tests
 * therefore preset outputs to values such as 42 or 77 and open a LogCapture before the call. On a
 * long trace the results must equal referenceStatistics exactly, a computation rounded to float at
 * each step. Sample numbers are 1-based.
 */
#include "signal/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace kalvo {
namespace {

using testing::startsWith;

using kalvo::testing::LogCapture;

SampleArray makeSamples(std::vector<float> values) {
    return SampleArray::fromValues(values);
}

std::vector<float> valuesOf(const SampleArray& samples) {
    return std::vector<float>(samples.values().begin(), samples.values().end());
}

// One range with the extremes expected from it; first and last are sample numbers and both belong
// to the range.
struct RangeCase {
    const char* name;
    std::vector<float> samples;
    int32_t first, last;
    float max, min;
    bool logged;  // both routines fail alike in every case below
};

class MaxMinTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(MaxMinTest, GivesExtremesOrZeroWithALogLine) {
    const RangeCase& c = GetParam();
    const SampleArray samples = makeSamples(c.samples);
    LogCapture log;
    // The maximum is asked for first, and the order of the two log lines checked below depends on
    // it.
    EXPECT_EQ(maxOfSamples(samples, c.first, c.last, testing::errorLog()), c.max);
    EXPECT_EQ(minOfSamples(samples, c.first, c.last, testing::errorLog()), c.min);
    const std::vector<std::string> messages = log.messages();
    if (c.logged) {
        // Must stop the test on a mismatch, because the lines are indexed next.
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_TRUE(startsWith(messages[0], "MaxOfArray ")) << messages[0];
        EXPECT_TRUE(startsWith(messages[1], "MinOfArray ")) << messages[1];
    } else {
        EXPECT_TRUE(messages.empty());
    }
}

// The generator turns name into the suffix of the test's name, so the names must be unique and
// made of letters and digits only. Of three samples, 4 is beyond the end and 0 lies before the
// first; either gives 0 and a log line.
INSTANTIATE_TEST_SUITE_P(Cases, MaxMinTest,
                         ::testing::Values(RangeCase{"whole", {3, 7, 5}, 1, 3, 7, 3, false},
                                           RangeCase{"single", {3, 7, 5}, 2, 2, 7, 7, false},
                                           RangeCase{"tail", {3, 7, 5}, 3, 3, 5, 5, false},
                                           RangeCase{"negative", {-1, -9, -4}, 1, 3, -1, -9, false},
                                           // first > last: no loop; Max starts from samples(first),
                                           // Min from samples(last).
                                           RangeCase{"reversed", {3, 7, 5}, 3, 1, 5, 3, false},
                                           RangeCase{"lastBeyond", {3, 7, 5}, 1, 4, 0, 0, true},
                                           RangeCase{"firstZero", {3, 7, 5}, 0, 3, 0, 0, true},
                                           RangeCase{"empty", {}, 1, 1, 0, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MaxMinTest, AReversedRangeTouchesOnlyTheElementItStartsFrom) {
    const SampleArray samples = makeSamples({3, 7, 5});
    LogCapture log;
    // Max reads only samples(first), Min only samples(last): the other bound is never used.
    EXPECT_EQ(maxOfSamples(samples, 2, -50, testing::errorLog()), 7);
    EXPECT_EQ(minOfSamples(samples, 90, 2, testing::errorLog()), 7);
    EXPECT_TRUE(log.messages().empty());
    // Now the starting element itself is outside, sample 4 for the maximum and sample 0 for the
    // minimum, so each call fails with 0 and one log line.
    EXPECT_EQ(maxOfSamples(samples, 4, 1, testing::errorLog()), 0);
    EXPECT_EQ(minOfSamples(samples, 1, 0, testing::errorLog()), 0);
    EXPECT_EQ(log.messages().size(), 2u);
}

TEST(MeanAndVariance, FourSamples) {
    const SampleArray samples = makeSamples({1, 2, 3, 4});
    float mean = -1, variance = -1;
    LogCapture log;
    meanAndVariance(samples, 4, mean, variance, testing::errorLog());
    EXPECT_EQ(mean, 2.5f);
    // The squared deviations are 2.25, 0.25, 0.25 and 2.25, in sum 5, and the divisor is the count
    // less one.
    EXPECT_FLOAT_EQ(variance, 5.0f / 3.0f);
    EXPECT_TRUE(log.messages().empty());
}

TEST(MeanAndVariance, CountPrefixOfTheArray) {
    const SampleArray samples = makeSamples({2, 4, 100});
    float mean = 0, variance = 0;
    // Only the first two samples count: their mean is 3, the squared deviations add up to 2 and
    // are divided by 1. The sample 100 must not enter.
    meanAndVariance(samples, 2, mean, variance, testing::errorLog());
    EXPECT_EQ(mean, 3.0f);
    EXPECT_EQ(variance, 2.0f);
}

TEST(MeanAndVariance, NoSamplesLeavesMeanNotANumber) {
    const SampleArray samples = makeSamples({1, 2});
    float mean = 0, variance = 42;
    LogCapture log;
    meanAndVariance(samples, 0, mean, variance, testing::errorLog());
    // With no samples the mean is 0 divided by 0. It is stored before the routine gives up, so
    // callers see NaN and not the old value.
    EXPECT_TRUE(std::isnan(mean));
    EXPECT_EQ(variance, 42.0f) << "the routine stops before the variance";
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(startsWith(log.messages()[0], "MeanValueAndVarians "));
}

TEST(MeanAndVariance, OneSampleHasMeanButNoVariance) {
    const SampleArray samples = makeSamples({6.5f});
    float mean = 0, variance = 0;
    LogCapture log;
    meanAndVariance(samples, 1, mean, variance, testing::errorLog());
    EXPECT_EQ(mean, 6.5f);
    // The divisor n - 1 is 0 and so is the sum of squares, which makes the variance NaN; the mean
    // was finished before that.
    EXPECT_TRUE(std::isnan(variance));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(startsWith(log.messages()[0], "MeanValueAndVarians "));
}

TEST(MeanAndVariance, CountBeyondTheArrayStopsWithThePartialSum) {
    const SampleArray samples = makeSamples({1, 2, 3});
    float mean = 0, variance = 42;
    LogCapture log;
    meanAndVariance(samples, 5, mean, variance, testing::errorLog());
    // The output holds the running sum 1 + 2 + 3, not yet divided, when the read of sample 4
    // fails.
    EXPECT_EQ(mean, 6.0f);
    EXPECT_EQ(variance, 42.0f);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(startsWith(log.messages()[0], "MeanValueAndVarians "));
}

TEST(MeanAndVariance, OverflowKeepsTheLastFiniteSum) {
    const float big = std::numeric_limits<float>::max();
    const SampleArray samples = makeSamples({1, big, big, 5});
    float mean = 0, variance = 42;
    LogCapture log;
    meanAndVariance(samples, 4, mean, variance, testing::errorLog());
    // Adding 1 to the largest float rounds back to that float, so the sum survives sample 2.
    // Sample 3 would take it to infinity, and the output keeps the sum from before, undivided.
    EXPECT_EQ(mean, 1.0f + big);
    EXPECT_EQ(variance, 42.0f);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(startsWith(log.messages()[0], "MeanValueAndVarians "));
}

TEST(MeanAndVariance, OverflowInTheSquaresIsLogged) {
    // The mean is finite, the squared deviations are not.
    const SampleArray samples = makeSamples({3e19f, -3e19f});
    float mean = 1, variance = 1;
    LogCapture log;
    meanAndVariance(samples, 2, mean, variance, testing::errorLog());
    EXPECT_EQ(mean, 0.0f);
    EXPECT_TRUE(std::isfinite(variance));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(startsWith(log.messages()[0], "MeanValueAndVarians "));
}

// intercept is the fitted line's value at x = 0, one step before the first sample, since x runs
// from 1.
struct TrendCase {
    const char* name;
    std::vector<float> samples;
    float intercept;
    std::vector<float> after;
};

class RemoveDcTest : public ::testing::TestWithParam<TrendCase> {};

TEST_P(RemoveDcTest, RemovesOffsetAndSlope) {
    const TrendCase& c = GetParam();
    SampleArray samples = makeSamples(c.samples);
    float intercept = -1;
    LogCapture log;
    removeLine(samples, static_cast<int32_t>(c.samples.size()), intercept, testing::errorLog());
    EXPECT_EQ(intercept, c.intercept);
    EXPECT_EQ(valuesOf(samples), c.after);
    EXPECT_TRUE(log.messages().empty());
}

// The row \"line\" is 3 + 2x for x = 1 to 4, hence the intercept 3 and not the first sample, 5;
// \"falling\" is 12 - 2x in the same way. The numbers are small enough for the results to be
// exact, so equality can be asked for.
INSTANTIATE_TEST_SUITE_P(Cases, RemoveDcTest,
                         ::testing::Values(TrendCase{"line", {5, 7, 9, 11}, 3, {0, 0, 0, 0}},
                                           TrendCase{"constant", {4, 4, 4}, 4, {0, 0, 0}},
                                           TrendCase{"falling", {10, 8, 6}, 12, {0, 0, 0}},
                                           // A peak on the level line 1 + 0 i keeps its shape.
                                           TrendCase{"residual", {0, 3, 0}, 1, {-1, 2, -1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RemoveDcFailureTest, FewerThanTwoSamplesOrTooManyLeaveEverythingUnchanged) {
    struct Case {
        std::vector<float> samples;
        int32_t count;
    };
    // One sample, none, a negative count, and one more than the array holds: each must fail before
    // anything is written.
    const Case cases[] = {{{9}, 1}, {{9, 3}, 0}, {{9, 3}, -4}, {{9, 3, 2}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "count " << c.count);
        SampleArray samples = makeSamples(c.samples);
        float intercept = 77;
        LogCapture log;
        removeLine(samples, c.count, intercept, testing::errorLog());
        EXPECT_EQ(valuesOf(samples), c.samples);
        EXPECT_EQ(intercept, 77.0f);
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_TRUE(startsWith(log.messages()[0], "Remove_DC ")) << log.messages()[0];
    }
}

TEST(RemoveDcFailureTest, OverflowWhileSummingLeavesTheSamples) {
    const float big = std::numeric_limits<float>::max();
    // The plain sum stays finite, because 1 and 3 vanish beside big. The sum of x times y does
    // not: sample 2 enters it as 2 * big.
    SampleArray samples = makeSamples({1, big, 3});
    float intercept = 77;
    LogCapture log;
    removeLine(samples, 3, intercept, testing::errorLog());
    EXPECT_EQ(valuesOf(samples), (std::vector<float>{1, big, 3}));
    EXPECT_EQ(intercept, 77.0f);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(startsWith(log.messages()[0], "Remove_DC "));
}

TEST(RemoveDcTest, WritesOnlyItsOwnCopyOfASharedBuffer) {
    const SampleArray original = makeSamples({5, 7, 9, 11});
    // The copy shares the buffer until removeLine writes to it; a write that skipped the detaching
    // would show up in original.
    SampleArray work = original;
    float intercept = 0;
    removeLine(work, 4, intercept, testing::errorLog());
    EXPECT_EQ(valuesOf(original), (std::vector<float>{5, 7, 9, 11}));
    EXPECT_EQ(valuesOf(work), (std::vector<float>{0, 0, 0, 0}));
}

// Reference loops in single precision: every intermediate goes through a volatile float, so
// nothing can be kept wider or reordered.
struct Reference {
    float mean, variance, intercept;
    std::vector<float> detrended;
};

// Repeats the formulas with each product and sum stored on its own, so that the order of rounding
// is fixed. Divisions are done in double and then rounded to float. Expects at least two samples,
// as n - 1 and d are divisors.
Reference referenceStatistics(const std::vector<float>& y) {
    const int64_t n = static_cast<int64_t>(y.size());
    Reference r;
    volatile float sum = 0;
    for (float v : y)
        sum = sum + v;
    volatile float mean = static_cast<float>(static_cast<double>(sum) / static_cast<double>(n));
    // The second pass sums the deviations as well as their squares. Without rounding s would be 0;
    // what it holds is the error of the rounded mean, and s * s / n takes that out of the squares
    // again.
    volatile float s = 0, squares = 0;
    for (float v : y) {
        volatile float d = v - mean;
        s = s + d;
        volatile float square = d * d;
        squares = squares + square;
    }
    volatile float sSquared = s * s;
    volatile float correction = static_cast<float>(static_cast<double>(sSquared) / n);
    volatile float numerator = squares - correction;
    r.mean = mean;
    r.variance = static_cast<float>(static_cast<double>(numerator) / static_cast<double>(n - 1));

    // Sums for the least-squares line a + b * x with x = 1 to n. For {5, 7, 9, 11} they are sx =
    // 10, sy = 32, sxy = 90 and sxx = 30.
    volatile float sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (int64_t i = 1; i <= n; ++i) {
        volatile float x = static_cast<float>(i);
        volatile float xy = x * y[i - 1];
        volatile float xx = x * x;
        sx = sx + x;
        sy = sy + y[i - 1];
        sxy = sxy + xy;
        sxx = sxx + xx;
    }
    volatile float fn = static_cast<float>(n);
    volatile float nSxx = fn * sxx;
    volatile float sx2 = sx * sx;
    // With those sums d = 4 * 30 - 10 * 10 = 20. The slope is (4 * 90 - 10 * 32) / 20 = 2 and the
    // intercept (30 * 32 - 10 * 90) / 20 = 3.
    volatile float d = nSxx - sx2;
    volatile float nSxy = fn * sxy;
    volatile float sxSy = sx * sy;
    volatile float bNum = nSxy - sxSy;
    volatile float sxxSy = sxx * sy;
    volatile float sxSxy = sx * sxy;
    volatile float aNum = sxxSy - sxSxy;
    volatile float b = static_cast<float>(static_cast<double>(bNum) / static_cast<double>(d));
    volatile float a = static_cast<float>(static_cast<double>(aNum) / static_cast<double>(d));
    r.intercept = a;
    r.detrended.resize(y.size());
    for (int64_t i = 1; i <= n; ++i) {
        volatile float x = static_cast<float>(i);
        // The offset comes off first and the slope's share second; subtracting a + b * x in one go
        // could round differently and break the exact comparison.
        volatile float lessOffset = y[i - 1] - a;
        volatile float trend = x * b;
        r.detrended[i - 1] = lessOffset - trend;
    }
    return r;
}

TEST(SinglePrecisionTest, LongTraceFollowsFloatArithmeticExactly) {
    constexpr int n = 1'000'000;
    // The fixed seed makes runs repeatable. The values may differ between standard libraries,
    // which does no harm, as the expected results are computed from the same y.
    std::mt19937 random(20240501);
    std::normal_distribution<float> noise(0.0f, 40.0f);
    std::vector<float> y(n);
    for (int i = 0; i < n; ++i)
        y[i] = 1500.0f + 0.002f * static_cast<float>(i) + noise(random);

    const Reference expected = referenceStatistics(y);
    SampleArray samples = SampleArray::fromValues(y);
    float mean = 0, variance = 0, intercept = 0;
    LogCapture log;
    // Has to come before removeLine, which overwrites samples with the detrended values.
    meanAndVariance(samples, n, mean, variance, testing::errorLog());
    removeLine(samples, n, intercept, testing::errorLog());
    EXPECT_TRUE(log.messages().empty());

    EXPECT_EQ(mean, expected.mean);
    EXPECT_EQ(variance, expected.variance);
    EXPECT_EQ(intercept, expected.intercept);
    // Exact equality over a million samples: a sum kept in double, or added up in another order,
    // would generally differ in the last digits.
    EXPECT_EQ(valuesOf(samples), expected.detrended);
}

TEST(SinglePrecisionTest, SumsAreRoundedToFloatAtEveryStep) {
    // A million times 0.1f: the single-precision running sum drifts to about 100958, so the
    // mean is near 0.10096 and not 0.1.
    const std::vector<float> y(1'000'000, 0.1f);
    float mean = 0, variance = 0;
    meanAndVariance(SampleArray::fromValues(y), 1'000'000, mean, variance, testing::errorLog());
    EXPECT_NEAR(mean, 0.100958f, 2e-6f);
    // The gap to 0.1 is about 9.6e-4, so the bound of 9e-4 rejects a mean taken from a more
    // precise sum.
    EXPECT_GT(std::fabs(mean - 0.1f), 9e-4f);
}

}  // namespace
}  // namespace kalvo

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <stdexcept>
#include <vector>

#include "signal/minmax_pyramid.h"
#include "signal/statistics.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kGap = -12345.0f;

// Feeds `v` to a builder in parts of the given sizes, cycling through them.
MinMaxPyramid builtInParts(const SampleArray& samples, const std::vector<std::size_t>& sizes) {
    MinMaxPyramid::Builder builder;
    const std::span<const float> all = samples.values();
    std::size_t done = 0;
    for (std::size_t k = 0; done < all.size(); ++k) {
        const std::size_t n = std::min(sizes[k % sizes.size()], all.size() - done);
        builder.append(all.subspan(done, n));
        done += n;
    }
    EXPECT_EQ(builder.count(), samples.size());
    return builder.finish(samples);
}

std::vector<std::vector<float>> sampleCases() {
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 80.0f);
    std::vector<std::vector<float>> cases = {
        {5.0f},
        {kNaN},
        {kNaN, 1.0f, 2.0f},
        {1.0f, 2.0f, kNaN},
        {-0.0f, 0.0f, -0.0f},
        {-1.0f, 0.0f, -5.0f, -5.0f, -0.0f, -5.0f, -5.0f, -5.0f},
        {1.0f, -0.0f, 5.0f, 5.0f, 0.0f, 5.0f, 5.0f, 5.0f},
        {kInf, -kInf, 1.0f},
    };
    for (const int n : {63, 64, 65, 129, 1000, 1024, 16 * 64 + 3, 70001}) {
        std::vector<float> v(static_cast<std::size_t>(n));
        for (float& x : v)
            x = noise(rng);
        cases.push_back(v);
        // Gap values, as a file holds them when they are not filled.
        for (std::size_t i = 5; i < v.size(); i += 97)
            v[i] = kGap;
        cases.push_back(v);
        v[static_cast<std::size_t>(n / 3)] = kNaN;
        cases.push_back(v);
        // Every value at most zero and signed zeros in between: both extremes' signs matter.
        for (std::size_t i = 0; i < v.size(); i += 3)
            v[i] = (i % 2) ? -0.0f : 0.0f;
        for (float& x : v)
            x = x > 0.0f ? -x : (std::isnan(x) ? -1.0f : x);
        cases.push_back(v);
    }
    return cases;
}

/// However the samples are cut into parts - parts of one sample, parts that split the 64-sample
/// blocks and the 16-block units above them, uneven parts - the builder gives the very pyramid
/// of the one-shot build, and minOfSamples / maxOfSamples bit for bit.
TEST(MinMaxPyramidBuilder, PartsGiveTheOneShotPyramid) {
    const std::vector<std::vector<std::size_t>> cuts = {
        {1}, {3}, {63}, {64}, {65}, {1000, 1, 0, 64, 7}, {16 * 64 - 1}, {65536}};
    const auto cases = sampleCases();
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const SampleArray samples = SampleArray::fromValues(cases[c]);
        const MinMaxPyramid whole(samples);
        for (const auto& sizes : cuts) {
            SCOPED_TRACE(::testing::Message() << "case " << c << ", first part " << sizes[0]);
            const MinMaxPyramid parts = builtInParts(samples, sizes);
            EXPECT_TRUE(parts.identicalTo(whole));
            EXPECT_TRUE(parts.describes(samples));
            ASSERT_TRUE(parts.maxValue() && parts.minValue());
            EXPECT_EQ(std::bit_cast<uint32_t>(*parts.maxValue()),
                      std::bit_cast<uint32_t>(
                          maxOfSamples(samples, 1, samples.size(), testing::errorLog())));
            EXPECT_EQ(std::bit_cast<uint32_t>(*parts.minValue()),
                      std::bit_cast<uint32_t>(
                          minOfSamples(samples, 1, samples.size(), testing::errorLog())));
        }
    }
}

TEST(MinMaxPyramidBuilder, IdenticalToSeesOneDifferentBlock) {
    std::vector<float> v(5000, 1.0f);
    const MinMaxPyramid a(SampleArray::fromValues(v));
    EXPECT_TRUE(a.identicalTo(MinMaxPyramid(SampleArray::fromValues(v))));
    v[4321] = -0.0f;  // a block minimum that only differs from 1 in one block
    EXPECT_FALSE(a.identicalTo(MinMaxPyramid(SampleArray::fromValues(v))));
    v[4321] = 1.0f;
    v.push_back(1.0f);
    EXPECT_FALSE(a.identicalTo(MinMaxPyramid(SampleArray::fromValues(v))));
}

TEST(MinMaxPyramidBuilder, FinishWantsTheSamplesTaken) {
    const SampleArray samples = SampleArray::fromValues(std::vector<float>(100, 2.0f));
    MinMaxPyramid::Builder builder;
    builder.append(samples.values().first(99));
    EXPECT_THROW(builder.finish(samples), std::invalid_argument);

    MinMaxPyramid::Builder none;
    const MinMaxPyramid empty = none.finish(SampleArray{});
    EXPECT_EQ(empty.size(), 0);
    EXPECT_FALSE(empty.maxValue());
    EXPECT_TRUE(empty.identicalTo(MinMaxPyramid(SampleArray{})));

    // A builder is empty again after finish and can build the next trace.
    MinMaxPyramid::Builder reused;
    reused.append(samples.values());
    (void)reused.finish(samples);
    EXPECT_EQ(reused.count(), 0);
    const SampleArray next = SampleArray::fromValues(std::vector<float>{-1.0f, 4.0f});
    reused.append(next.values());
    const MinMaxPyramid second = reused.finish(next);
    EXPECT_TRUE(second.identicalTo(MinMaxPyramid(next)));
    EXPECT_EQ(*second.maxValue(), 4.0f);
}

}  // namespace
}  // namespace kalvo

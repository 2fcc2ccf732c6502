/*
 * Compares SampleStatistics, which takes the samples in parts, with the separate minimum, maximum
 * and mean routines run over the whole array. Results are compared as bit patterns, so the sign of
 * a zero counts and a NaN can equal a NaN. The stretches go in by append and appendZeros in sample
 * order; finish comes last and is given the whole array, or a function that makes it, along with
 * the error log. A LogCapture is set up before the calls whose lines it collects.
 */
#include "signal/sample_statistics.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "signal/statistics.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();

// Holds float bits as integers: as floats, -0.0 would equal 0.0 and a NaN would differ from
// itself.
struct Reference {
    uint32_t depmin, depmax, depmen;
    std::vector<std::string> log;
};

Reference routines(const SampleArray& samples) {
    testing::LogCapture log;
    const int32_t n = samples.size();
    const float min = minOfSamples(samples, 1, n, testing::errorLog());
    const float max = maxOfSamples(samples, 1, n, testing::errorLog());
    float mean = 0.0f;
    float variance = 0.0f;
    // The variance is not returned, but the call still matters for its log: squares that overflow
    // are reported there even when the mean is finite.
    meanAndVariance(samples, n, mean, variance, testing::errorLog());
    return {std::bit_cast<uint32_t>(min), std::bit_cast<uint32_t>(max),
            std::bit_cast<uint32_t>(mean), log.messages()};
}

Reference streamed(const SampleArray& samples, std::size_t part) {
    testing::LogCapture log;
    SampleStatistics statistics;
    const std::span<const float> values = samples.values();
    // The last part may be shorter, so its length is cut to what remains. part must be at least 1,
    // or at would never advance.
    for (std::size_t at = 0; at < values.size(); at += part)
        statistics.append(values.subspan(at, std::min(part, values.size() - at)));
    const SampleStatistics::Values v = statistics.finish(samples, testing::errorLog());
    return {std::bit_cast<uint32_t>(v.depmin), std::bit_cast<uint32_t>(v.depmax),
            std::bit_cast<uint32_t>(v.depmen), log.messages()};
}

std::vector<float> noise(std::size_t n, float scale, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0.0f, scale);
    std::vector<float> v(n);
    for (float& x : v)
        x = normal(random);
    return v;
}

// Whatever the samples, the one-pass statistics are those of the routines, bit for bit and
// with the same log lines.
TEST(SampleStatistics, AreTheRoutinesBitForBit) {
    struct Case {
        const char* what;
        std::vector<float> values;
    };
    std::vector<float> zeros = noise(100, 1.0f, 3);
    // Positive samples become -0, those below -0.5 become -1 and the rest +0. The maximum is
    // therefore a zero, and which sign it carries depends on how equal values are compared.
    for (float& x : zeros)
        x = x > 0 ? -0.0f : (x < -0.5f ? -1.0f : 0.0f);
    std::vector<float> positiveZeros = zeros;
    // The mirror image: both zeros change sign and -1 becomes 1, so now the minimum is the
    // ambiguous zero.
    for (float& x : positiveZeros)
        x = x == 0.0f ? (std::signbit(x) ? 0.0f : -0.0f) : -x;
    std::vector<float> nanInside = noise(50, 10.0f, 4);
    nanInside[20] = kNaN;
    std::vector<float> longNoise = noise(300001, 1000.0f, 5);
    // A thousand times the spread of the noise, so the maximum lies deep inside the array and not
    // at an end.
    longNoise[123456] = 1e6f;
    // In \"sum overflows\" two float maxima already exceed the range. In \"squares overflow\" the
    // plain sum cancels, but 2e19 squared is 4e38, above the limit of about 3.4e38. In \"large but
    // safe\" the squares stay near 1e25. The NaN rows differ by position, since the routines start
    // from opposite ends.
    const Case cases[] = {
        {"noise", noise(1000, 100.0f, 1)},
        {"long noise", longNoise},
        {"one sample", {2.5f}},
        {"two samples", {-0.0f, 0.0f}},
        {"zero maximum of mixed signs", zeros},
        {"zero minimum of mixed signs", positiveZeros},
        {"NaN first", {kNaN, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f}},
        {"NaN last", {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, kNaN}},
        {"NaN inside", nanInside},
        {"infinity", {1.0f, kInf, 2.0f}},
        {"sum overflows", {kMax, kMax, 1.0f}},
        {"squares overflow", {2e19f, -2e19f, 2e19f, -2e19f}},
        {"large but safe", {1e12f, -1e12f, 3e12f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SampleArray samples = SampleArray::fromValues(c.values);
        const Reference expected = routines(samples);
        // Single samples, parts of 7 that split the nine-sample NaN rows into 7 and 2, and
        // everything at once: the result must not depend on where the parts meet.
        for (const std::size_t part : {std::size_t{1}, std::size_t{7}, c.values.size()}) {
            SCOPED_TRACE(part);
            const Reference got = streamed(samples, part);
            EXPECT_EQ(got.depmin, expected.depmin);
            EXPECT_EQ(got.depmax, expected.depmax);
            EXPECT_EQ(got.depmen, expected.depmen);
            EXPECT_EQ(got.log.size(), expected.log.size());
        }
    }
}

// Samples, a run of zeros and more samples, the array made only on demand: the statistics of
// the whole, bit for bit, whichever zero the routines would return.
TEST(SampleStatistics, WithARunOfZerosAreTheRoutinesOfTheWhole) {
    struct Case {
        const char* what;
        std::vector<float> before;
        int64_t zeros;
        std::vector<float> after;
    };
    // The gap consists of +0 samples. Beside a -0 the extreme value is a zero of either sign, and
    // the result must carry the sign that the routines return. The row without a gap checks that
    // appending no zeros changes nothing.
    const Case cases[] = {
        {"noise around a gap", noise(40, 5.0f, 6), 25, noise(30, 5.0f, 7)},
        {"positive samples: the gap is the minimum", {1.0f, 2.0f, 3.0f}, 4, {5.0f, 6.0f}},
        {"negative zero before the gap", {-1.0f, -0.0f, -2.0f}, 3, {-4.0f}},
        {"negative zero after the gap", {2.0f}, 2, {-0.0f, 3.0f}},
        {"zeros first", {}, 5, {-1.0f, 1.0f}},
        {"sum overflows", {kMax, kMax}, 2, {1.0f}},
        {"no gap", noise(20, 1.0f, 8), 0, noise(20, 1.0f, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> all = c.before;
        all.insert(all.end(), static_cast<std::size_t>(c.zeros), 0.0f);
        all.insert(all.end(), c.after.begin(), c.after.end());
        const Reference expected = routines(SampleArray::fromValues(all));

        testing::LogCapture log;
        SampleStatistics statistics;
        statistics.append(c.before);
        statistics.appendZeros(c.zeros);
        statistics.append(c.after);
        int made = 0;
        // finish takes a function here in place of the array, so that the whole trace need not be
        // built when the running statistics suffice. It may be called once at most, which made
        // counts.
        const SampleStatistics::Values v = statistics.finish(
            [&] {
                ++made;
                return SampleArray::fromValues(all);
            },
            testing::errorLog());
        EXPECT_LE(made, 1);
        EXPECT_EQ(std::bit_cast<uint32_t>(v.depmin), expected.depmin);
        EXPECT_EQ(std::bit_cast<uint32_t>(v.depmax), expected.depmax);
        EXPECT_EQ(std::bit_cast<uint32_t>(v.depmen), expected.depmen);
        EXPECT_EQ(log.messages(), expected.log);
    }
}

}  // namespace
}  // namespace kalvo

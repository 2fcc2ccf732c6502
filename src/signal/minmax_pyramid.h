#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sac/sample_array.h"

namespace kalvo {

/// Smallest and largest value of a range of samples.
struct SampleRange {
    float min = 0.0f;
    float max = 0.0f;
};

/// Minimum and maximum of every block of 64 samples, and of every 16 blocks of the level
/// below, up to one block: built once when a trace is loaded, it answers the min/max of any
/// index range with at most a few hundred reads, so that drawing a day of samples into a
/// picture a few thousand pixels wide costs a few thousand vertices. About 3.3 % of the
/// samples' memory.
///
/// The pyramid keeps a share of the sample buffer it was built from (SampleArray copies share
/// one buffer until somebody writes): `describes()` is therefore an exact test that an array
/// still holds these values, since a write to a shared buffer detaches the writer first.
class MinMaxPyramid {
  public:
    /// Samples per block of the first level.
    static constexpr int32_t kBlock = 64;
    /// Blocks of one level per block of the next.
    static constexpr int32_t kFanout = 16;

    class Builder;

    /// Builds the levels over all samples of `samples`, and maxOfSamples / minOfSamples over the
    /// whole array (what the framing of a full trace asks for; not computed when empty).
    explicit MinMaxPyramid(const SampleArray& samples);

    /// True when `samples` is the array this pyramid was built from, unchanged.
    bool describes(const SampleArray& samples) const;

    int32_t size() const { return m_samples.size(); }
    const SampleArray& samples() const { return m_samples; }

    /// maxOfSamples(samples, 1, size) and minOfSamples(samples, 1, size) as computed at build time.
    std::optional<float> maxValue() const { return m_maxValue; }
    std::optional<float> minValue() const { return m_minValue; }

    /// Min and max of samples first..last (1-based, inclusive, 1 <= first <= last <= size()).
    /// Both are NaN when the range holds a NaN.
    SampleRange range(int32_t first, int32_t last) const;

    /// The first index i in first..last at which samples(i) x gain (a single-precision product)
    /// is not a finite number, or 0 when there is none.
    int32_t firstNonFinite(int32_t first, int32_t last, float gain) const;

    /// Memory held by the levels, in bytes (the shared samples not included).
    std::size_t levelBytes() const;

    /// True when `other` has the same levels and extremes bit for bit (NaN equal to the same
    /// NaN), whatever samples either shares.
    bool identicalTo(const MinMaxPyramid& other) const;

  private:
    MinMaxPyramid() = default;

    struct Level {
        int64_t span = 0;  // samples per unit of this level
        std::vector<float> min;
        std::vector<float> max;
    };

    SampleRange scanSamples(int64_t a, int64_t b) const;
    SampleRange scanUnits(std::size_t level, int64_t a, int64_t b) const;
    SampleRange query(int level, int64_t a, int64_t b) const;
    int64_t firstBadSample(int64_t a, int64_t b, float gain) const;
    int64_t firstBadUnits(std::size_t level, int64_t a, int64_t b, float gain) const;
    int64_t firstBad(int level, int64_t a, int64_t b, float gain) const;
    int64_t firstBadInside(std::size_t level, int64_t unit, float gain) const;
    int64_t unitCount(int level) const;

    SampleArray m_samples;
    std::vector<Level> m_levels;
    std::optional<float> m_maxValue;
    std::optional<float> m_minValue;
};

/// Builds a pyramid from the samples in order, a span at a time, so that a reader can feed
/// each part while it is still in the cache. The result is the very pyramid (and the very
/// maxOfSamples / minOfSamples) that MinMaxPyramid(samples) gives for the same values, however
/// the values were cut into spans.
class MinMaxPyramid::Builder {
  public:
    /// Takes the next samples, in order.
    void append(std::span<const float> samples);

    /// Samples taken so far.
    int64_t count() const { return m_count; }

    /// The pyramid of `samples`, which must hold exactly the values taken, in order (the
    /// pyramid keeps a share of it; a zero extreme is recounted over it to get its sign).
    /// Throws std::invalid_argument when its size is not count(). The builder is left empty.
    MinMaxPyramid finish(const SampleArray& samples);

  private:
    void closeBlock(const float* v, int64_t n);

    std::vector<float> m_min;
    std::vector<float> m_max;
    // The samples of a block that a span ended inside of, waiting for the rest.
    std::array<float, kBlock> m_partial{};
    int32_t m_partialCount = 0;
    float m_allMin = 0.0f;
    float m_allMax = 0.0f;
    float m_firstValue = 0.0f;
    float m_lastValue = 0.0f;
    int64_t m_count = 0;
};

}  // namespace kalvo

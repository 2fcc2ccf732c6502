/*
 * Reduces samples to the extremes of nested units and answers index-range questions from them. The
 * builder cuts incoming spans into blocks, records the extremes of each, then folds them level by
 * level until one unit is left. Range queries turn 1-based sample numbers into 0-based ones, climb
 * while whole units fit inside the range and read only the ragged ends below. The search for a
 * non-finite product climbs the same way, then descends into the first unit whose extremes fail. A
 * NaN sample turns its unit and every unit above it into NaN, so neither kind of query can miss
 * it.
 */
#include "signal/minmax_pyramid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "signal/extremes_scan.h"
#include "signal/statistics.h"

namespace kalvo {

namespace {

// maxOfSamples and minOfSamples over all of n > 0 samples: no index can be out of range.
class CannotFail final : public ErrorReport {
  public:
    void failed(std::string_view line) override { throw std::logic_error(std::string(line)); }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Testing only min is enough, because closeBlock stores NaN in both extremes or in neither.
// Without the test a NaN would get lost: merging {1, 3} with {NaN, NaN} by comparisons alone gives
// {1, 3}.
SampleRange merge(SampleRange a, SampleRange b) {
    if (std::isnan(a.min) || std::isnan(b.min))
        return {kNaN, kNaN};
    return {b.min < a.min ? b.min : a.min, b.max > a.max ? b.max : a.max};
}

/// Whether every sample of a unit with this range gives a finite product with `gain`: float
/// multiplication is monotone, so the extremes bound every product in between.
bool clean(float min, float max, float gain) {
    // A NaN extreme gives a NaN product, so a unit holding a NaN fails here too. Finite extremes
    // can fail by overflow: 1e38 x 10 is beyond the float range and becomes infinity.
    return std::isfinite(min * gain) && std::isfinite(max * gain);
}

}  // namespace

MinMaxPyramid::MinMaxPyramid(const SampleArray& samples) {
    Builder builder;
    builder.append(samples.values());
    *this = builder.finish(samples);
}

void MinMaxPyramid::Builder::closeBlock(const float* v, int64_t n) {
    const ExtremesScan r = scanExtremes(std::span(v, static_cast<std::size_t>(n)));
    // A fresh builder holds 0 in both running extremes, so the first block replaces them with
    // infinities; otherwise samples of 5 to 9 would report a minimum of 0.
    if (m_min.empty()) {
        m_allMin = kInf;
        m_allMax = -kInf;
    }
    // The scan skips NaN, so the other samples of a block with a NaN still count towards the
    // whole-array extremes, although the stored unit becomes NaN. A block of nothing but NaN gives
    // +infinity and -infinity, which change neither.
    m_allMin = r.min < m_allMin ? r.min : m_allMin;
    m_allMax = r.max > m_allMax ? r.max : m_allMax;
    m_min.push_back(r.nan ? kNaN : r.min);
    m_max.push_back(r.nan ? kNaN : r.max);
}

// Whole blocks are scanned in place and only a remainder is copied. Spans of 100 and 50 samples:
// the first closes one block and keeps 36; the second adds 28 to close another and keeps 22.
void MinMaxPyramid::Builder::append(std::span<const float> samples) {
    const int64_t n = static_cast<int64_t>(samples.size());
    if (n == 0)
        return;
    const float* v = samples.data();
    if (m_count == 0)
        m_firstValue = v[0];
    m_lastValue = v[n - 1];
    m_count += n;

    // A block is always scanned from its first sample in one piece, as the one-shot build
    // does: the lanes meet equal values (-0 and +0) in the same order.
    int64_t i = 0;
    // A span too short to fill the waiting block is used up here, leaving i == n, so the steps
    // below neither scan nor overwrite the waiting samples.
    if (m_partialCount > 0) {
        const int64_t take = std::min<int64_t>(kBlock - m_partialCount, n);
        std::copy(v, v + take, m_partial.begin() + m_partialCount);
        m_partialCount += static_cast<int32_t>(take);
        i = take;
        if (m_partialCount == kBlock) {
            closeBlock(m_partial.data(), kBlock);
            m_partialCount = 0;
        }
    }
    for (; i + kBlock <= n; i += kBlock)
        closeBlock(v + i, kBlock);
    if (i < n) {
        std::copy(v + i, v + n, m_partial.begin());
        m_partialCount = static_cast<int32_t>(n - i);
    }
}

MinMaxPyramid MinMaxPyramid::Builder::finish(const SampleArray& samples) {
    // Checked before any state changes, so a mismatch leaves the builder as it was.
    if (samples.size() != m_count)
        throw std::invalid_argument("min/max pyramid: " + std::to_string(m_count) +
                                    " samples taken, " + std::to_string(samples.size()) +
                                    " in the array");
    if (m_partialCount > 0)
        closeBlock(m_partial.data(), m_partialCount);

    MinMaxPyramid pyramid;
    pyramid.m_samples = samples;
    // The totals are copied and the vectors moved out first, because the reset below wipes them.
    const int64_t n = m_count;
    const float allMin = m_allMin;
    const float allMax = m_allMax;
    const float firstValue = m_firstValue;
    const float lastValue = m_lastValue;
    Level first;
    first.span = kBlock;
    first.min = std::move(m_min);
    first.max = std::move(m_max);
    *this = Builder{};
    if (n == 0)
        return pyramid;

    // maxOfSamples starts from the first sample and minOfSamples from the last; a NaN sample never
    // wins a comparison, so a NaN start value is the result and any other NaN is skipped.
    const float maximum =
        std::isnan(firstValue) ? firstValue : (allMax > firstValue ? allMax : firstValue);
    // For the samples NaN, 3, 5 the maximum is NaN, as the first sample is, while the minimum
    // starts from 5 and becomes 3.
    const float minimum =
        std::isnan(lastValue) ? lastValue : (allMin < lastValue ? allMin : lastValue);
    // Only a zero result can differ in sign from the scan in sample order (-0 and +0 compare
    // equal, and the lanes of the block scan meet them in another order): recount then.
    CannotFail cannotFail;
    pyramid.m_maxValue =
        maximum == 0.0f ? maxOfSamples(samples, 1, samples.size(), cannotFail) : maximum;
    pyramid.m_minValue =
        minimum == 0.0f ? minOfSamples(samples, 1, samples.size(), cannotFail) : minimum;
    std::vector<Level>& levels = pyramid.m_levels;
    levels.push_back(std::move(first));

    // Counts round up, so the last unit of a level may cover fewer than 16 below it. 100000
    // samples give levels of 1563, 98, 7 and 1 units; up to 64 samples give the first level only.
    while (levels.back().min.size() > 1) {
        const Level& below = levels.back();
        const int64_t units = static_cast<int64_t>(below.min.size());
        Level next;
        next.span = below.span * kFanout;
        const int64_t count = (units + kFanout - 1) / kFanout;
        next.min.resize(static_cast<std::size_t>(count));
        next.max.resize(static_cast<std::size_t>(count));
        for (int64_t u = 0; u < count; ++u) {
            const int64_t a = u * kFanout;
            const int64_t b = std::min(units, a + kFanout) - 1;
            SampleRange r = {below.min[static_cast<std::size_t>(a)],
                             below.max[static_cast<std::size_t>(a)]};
            for (int64_t c = a + 1; c <= b; ++c) {
                r = merge(r, {below.min[static_cast<std::size_t>(c)],
                              below.max[static_cast<std::size_t>(c)]});
            }
            next.min[static_cast<std::size_t>(u)] = r.min;
            next.max[static_cast<std::size_t>(u)] = r.max;
        }
        // This may reallocate the vector and invalidate `below`, so the new level is completed
        // first.
        levels.push_back(std::move(next));
    }
    return pyramid;
}

bool MinMaxPyramid::describes(const SampleArray& samples) const {
    if (samples.size() != m_samples.size())
        return false;
    // Empty arrays match on size alone, without asking for a shared buffer.
    return samples.empty() || m_samples.sharesWith(samples);
}

std::size_t MinMaxPyramid::levelBytes() const {
    std::size_t bytes = 0;
    for (const Level& level : m_levels)
        bytes += (level.min.size() + level.max.size()) * sizeof(float);
    return bytes;
}

namespace {

// Comparing bytes lets equal NaN patterns match and tells -0 from +0, which == would do the other
// way round. The empty case keeps a possibly null data() away from memcmp.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

bool sameBits(std::optional<float> a, std::optional<float> b) {
    return a.has_value() == b.has_value() &&
           (!a || std::bit_cast<uint32_t>(*a) == std::bit_cast<uint32_t>(*b));
}

}  // namespace

bool MinMaxPyramid::identicalTo(const MinMaxPyramid& other) const {
    if (size() != other.size() || m_levels.size() != other.m_levels.size() ||
        !sameBits(m_maxValue, other.m_maxValue) || !sameBits(m_minValue, other.m_minValue))
        return false;
    for (std::size_t l = 0; l < m_levels.size(); ++l) {
        const Level& a = m_levels[l];
        const Level& b = other.m_levels[l];
        if (a.span != b.span || !sameBits(a.min, b.min) || !sameBits(a.max, b.max))
            return false;
    }
    return true;
}

int64_t MinMaxPyramid::unitCount(int level) const {
    if (level < 0)
        return m_samples.size();
    return static_cast<int64_t>(m_levels[static_cast<std::size_t>(level)].min.size());
}

SampleRange MinMaxPyramid::scanSamples(int64_t a, int64_t b) const {
    const float* v = m_samples.values().data();
    float mn = kInf;
    float mx = -kInf;
    bool nan = false;
    for (int64_t i = a; i <= b; ++i) {
        const float s = v[i];
        mn = s < mn ? s : mn;
        mx = s > mx ? s : mx;
        // A NaN fails both comparisons above and would pass unnoticed without this flag.
        nan |= (s != s);
    }
    if (nan)
        return {kNaN, kNaN};
    return {mn, mx};
}

SampleRange MinMaxPyramid::scanUnits(std::size_t level, int64_t a, int64_t b) const {
    const Level& l = m_levels[level];
    // Starts from unit a itself, so the range must not be empty.
    SampleRange r = {l.min[static_cast<std::size_t>(a)], l.max[static_cast<std::size_t>(a)]};
    for (int64_t u = a + 1; u <= b; ++u)
        r = merge(r, {l.min[static_cast<std::size_t>(u)], l.max[static_cast<std::size_t>(u)]});
    return r;
}

// Units a..b of `level` (-1: the samples themselves): the whole blocks of the next level in
// between are answered there, only the unaligned ends are read here.
SampleRange MinMaxPyramid::query(int level, int64_t a, int64_t b) const {
    const int next = level + 1;
    if (next < static_cast<int>(m_levels.size())) {
        const int64_t f = level < 0 ? kBlock : kFanout;
        // A rounds up to the first whole unit of the next level and B down to the last. Samples
        // 10..300 give A = 1 and B = 3: blocks 1..3 cover 64..255, and 10..63 and 256..300 are
        // scanned. Samples 70..100 give A = 2 and B = 0, so no whole block fits and they are
        // scanned directly.
        const int64_t A = (a + f - 1) / f;
        const int64_t B = (b + 1) / f - 1;
        if (A <= B) {
            SampleRange r = query(next, A, B);
            if (a < A * f)
                r = merge(r, level < 0 ? scanSamples(a, A * f - 1)
                                       : scanUnits(static_cast<std::size_t>(level), a, A * f - 1));
            if ((B + 1) * f <= b)
                r = merge(r, level < 0
                                 ? scanSamples((B + 1) * f, b)
                                 : scanUnits(static_cast<std::size_t>(level), (B + 1) * f, b));
            return r;
        }
    }
    return level < 0 ? scanSamples(a, b) : scanUnits(static_cast<std::size_t>(level), a, b);
}

// Widening before the subtraction keeps the index arithmetic of the levels in 64 bits.
SampleRange MinMaxPyramid::range(int32_t first, int32_t last) const {
    return query(-1, int64_t{first} - 1, int64_t{last} - 1);
}

int64_t MinMaxPyramid::firstBadSample(int64_t a, int64_t b, float gain) const {
    const float* v = m_samples.values().data();
    for (int64_t i = a; i <= b; ++i) {
        if (!std::isfinite(v[i] * gain))
            return i;
    }
    return -1;
}

int64_t MinMaxPyramid::firstBadInside(std::size_t level, int64_t unit, float gain) const {
    const int64_t f = level == 0 ? kBlock : kFanout;
    const int64_t a = unit * f;
    // The last unit may be short, so its end is clamped to what the level below holds; level 0 has
    // the samples below it.
    const int64_t b = std::min(unitCount(static_cast<int>(level) - 1), a + f) - 1;
    if (level == 0)
        return firstBadSample(a, b, gain);
    return firstBadUnits(level - 1, a, b, gain);
}

int64_t MinMaxPyramid::firstBadUnits(std::size_t level, int64_t a, int64_t b, float gain) const {
    const Level& l = m_levels[level];
    for (int64_t u = a; u <= b; ++u) {
        // The extremes tell that a bad product exists but not where, so a failing unit is searched
        // one level down, and so on to the samples. Units are tried in ascending order, which
        // makes the first hit the lowest index.
        if (!clean(l.min[static_cast<std::size_t>(u)], l.max[static_cast<std::size_t>(u)], gain)) {
            const int64_t found = firstBadInside(level, u, gain);
            if (found >= 0)
                return found;
        }
    }
    return -1;
}

// Here a and b count units of `level`, but the result is a 0-based sample index at any level, or
// -1. The range is split as in query, but the order matters: left end, middle, right end, so that
// the first hit is the smallest index.
int64_t MinMaxPyramid::firstBad(int level, int64_t a, int64_t b, float gain) const {
    const auto units = [&](int64_t from, int64_t to) {
        return level < 0 ? firstBadSample(from, to, gain)
                         : firstBadUnits(static_cast<std::size_t>(level), from, to, gain);
    };
    const int next = level + 1;
    if (next < static_cast<int>(m_levels.size())) {
        const int64_t f = level < 0 ? kBlock : kFanout;
        const int64_t A = (a + f - 1) / f;
        const int64_t B = (b + 1) / f - 1;
        if (A <= B) {
            if (a < A * f) {
                const int64_t found = units(a, A * f - 1);
                if (found >= 0)
                    return found;
            }
            const int64_t found = firstBad(next, A, B, gain);
            if (found >= 0)
                return found;
            if ((B + 1) * f <= b)
                return units((B + 1) * f, b);
            return -1;
        }
    }
    return units(a, b);
}

int32_t MinMaxPyramid::firstNonFinite(int32_t first, int32_t last, float gain) const {
    // An empty range is accepted here, unlike in range(), and counts as having no bad sample.
    if (first > last)
        return 0;
    const int64_t found = firstBad(-1, int64_t{first} - 1, int64_t{last} - 1, gain);
    // The shift back to 1-based numbers leaves 0 free to mean none.
    return found < 0 ? 0 : static_cast<int32_t>(found + 1);
}

}  // namespace kalvo

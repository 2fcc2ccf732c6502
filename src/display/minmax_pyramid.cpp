/*
 * Answers two questions about a stretch of samples without reading all of them: its smallest and
 * largest value, and the first sample whose product with a gain is not finite. The constructor
 * condenses the samples into blocks of kBlock, then groups kFanout units at a time into coarser
 * levels until one unit is left. Queries start at level -1, the samples themselves, and climb:
 * whole units are answered higher up, ragged ends where they lie. Public positions count from 1,
 * internal indices from 0, both ends included.
 */
#include "display/minmax_pyramid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "signal/statistics.h"

namespace kalvo {

namespace {

// A range with both ends NaN stands for a stretch that holds a NaN sample.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The NaN test has to come first: comparisons with NaN are false, so {1, 2} merged with a NaN
// range would otherwise come out as {1, 2} and hide the NaN.
SampleRange merge(SampleRange a, SampleRange b) {
    if (std::isnan(a.min) || std::isnan(b.min))
        return {kNaN, kNaN};
    return {b.min < a.min ? b.min : a.min, b.max > a.max ? b.max : a.max};
}

/// Whether every sample of a unit with this range gives a finite product with `gain`: float
/// multiplication is monotone, so the extremes bound every product in between.
bool clean(float min, float max, float gain) {
    // A NaN or infinite extreme fails here too, and so does a finite one that overflows: 3e38
    // times 2 exceeds the float range.
    return std::isfinite(min * gain) && std::isfinite(max * gain);
}

}  // namespace

MinMaxPyramid::MinMaxPyramid(const SampleArray& samples) : m_samples(samples) {
    const int64_t n = m_samples.size();
    // Without samples no level is made; the loop further down reads m_levels.back() and needs at
    // least one.
    if (n == 0)
        return;
    m_maxOfArray = MaxOfArray(m_samples, 1, m_samples.size());
    m_minOfArray = MinOfArray(m_samples, 1, m_samples.size());

    Level first;
    first.span = kBlock;
    // Rounded up, so a remainder gets a short block of its own: 2 * kBlock + 1 samples make three
    // blocks, the last holding one sample.
    const int64_t blocks = (n + kBlock - 1) / kBlock;
    first.min.resize(static_cast<std::size_t>(blocks));
    first.max.resize(static_cast<std::size_t>(blocks));
    for (int64_t u = 0; u < blocks; ++u) {
        const int64_t a = u * kBlock;
        const int64_t b = std::min(n, a + kBlock) - 1;
        const SampleRange r = scanSamples(a, b);
        first.min[static_cast<std::size_t>(u)] = r.min;
        first.max[static_cast<std::size_t>(u)] = r.max;
    }
    m_levels.push_back(std::move(first));

    while (m_levels.back().min.size() > 1) {
        // This reference points into m_levels and is invalid once push_back reallocates, so the
        // new level is appended only after the last read through it.
        const Level& below = m_levels.back();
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
        m_levels.push_back(std::move(next));
    }
}

bool MinMaxPyramid::describes(const SampleArray& samples) const {
    // Sizes are compared first; two empty arrays then match whatever their storage, others only if
    // they share it. Sample values are not compared.
    if (samples.size() != m_samples.size())
        return false;
    return samples.empty() || m_samples.sharesWith(samples);
}

std::size_t MinMaxPyramid::levelBytes() const {
    // Counts the stored extremes only, not the samples or the vectors' spare capacity.
    std::size_t bytes = 0;
    for (const Level& level : m_levels)
        bytes += (level.min.size() + level.max.size()) * sizeof(float);
    return bytes;
}

int64_t MinMaxPyramid::unitCount(int level) const {
    // Level -1 means the samples, which lets firstBadInside ask for the level below level 0.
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
        // Only NaN differs from itself. The flag is needed because both comparisons above skip a
        // NaN silently.
        nan |= (s != s);
    }
    if (nan)
        return {kNaN, kNaN};
    return {mn, mx};
}

SampleRange MinMaxPyramid::scanUnits(std::size_t level, int64_t a, int64_t b) const {
    const Level& l = m_levels[level];
    // Unit a is read before the loop, so the caller must pass a <= b.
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
        // A is the first and B the last unit of the next level lying wholly inside a..b. If f were
        // 8, a = 5 and b = 30 would give A = 1 and B = 2: those units cover 8..23, leaving 5..7
        // and 24..30 to be read here.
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

SampleRange MinMaxPyramid::range(int32_t first, int32_t last) const {
    // Widened to 64 bits before the shift to 0-based indices. The bounds are not checked here:
    // first <= last, both within the array, is up to the caller.
    return query(-1, int64_t{first} - 1, int64_t{last} - 1);
}

int64_t MinMaxPyramid::firstBadSample(int64_t a, int64_t b, float gain) const {
    const float* v = m_samples.values().data();
    for (int64_t i = a; i <= b; ++i) {
        // The product is tested, not the sample, so a finite sample that overflows under the gain
        // counts as bad.
        if (!std::isfinite(v[i] * gain))
            return i;
    }
    return -1;
}

int64_t MinMaxPyramid::firstBadInside(std::size_t level, int64_t unit, float gain) const {
    const int64_t f = level == 0 ? kBlock : kFanout;
    const int64_t a = unit * f;
    // The last unit of a level may have fewer than f children, hence the cap at the count of the
    // level below.
    const int64_t b = std::min(unitCount(static_cast<int>(level) - 1), a + f) - 1;
    if (level == 0)
        return firstBadSample(a, b, gain);
    return firstBadUnits(level - 1, a, b, gain);
}

int64_t MinMaxPyramid::firstBadUnits(std::size_t level, int64_t a, int64_t b, float gain) const {
    const Level& l = m_levels[level];
    for (int64_t u = a; u <= b; ++u) {
        if (!clean(l.min[static_cast<std::size_t>(u)], l.max[static_cast<std::size_t>(u)], gain)) {
            // Units are visited left to right and only suspicious ones are opened, so the first
            // hit is also the lowest index.
            const int64_t found = firstBadInside(level, u, gain);
            if (found >= 0)
                return found;
        }
    }
    return -1;
}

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
            // Same split as in query, but here the order matters: left end, whole units, right
            // end. Any other order could return a later sample than the first bad one.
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
    if (first > last)
        return 0;
    const int64_t found = firstBad(-1, int64_t{first} - 1, int64_t{last} - 1, gain);
    // Back to 1-based positions, which leaves 0 free to mean that nothing was found; index 0 is
    // returned as 1.
    return found < 0 ? 0 : static_cast<int32_t>(found + 1);
}

}  // namespace kalvo

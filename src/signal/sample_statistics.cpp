#include "signal/sample_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "base/error_report.h"
#include "signal/statistics.h"

// The running sum must round to single precision after every addition, as the routines do.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace kalvo {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The sum and the scan take the samples this many at a time, so that the scan finds them
// still in the cache.
constexpr std::size_t kChunk = std::size_t{1} << 13;

}  // namespace

void SampleStatistics::append(std::span<const float> samples) {
    if (samples.empty())
        return;
    if (m_count == 0) {
        m_first = samples.front();
        m_min = kInf;
        m_max = -kInf;
    }
    m_last = samples.back();
    // One loop: the comparisons run beside the additions, whose order is fixed.
    float sum = m_sum;
    float min = m_min;
    float max = m_max;
    for (const float v : samples) {
        sum = sum + v;
        min = v < min ? v : min;
        max = v > max ? v : max;
    }
    m_sum = sum;
    m_min = min;
    m_max = max;
    m_count += static_cast<int64_t>(samples.size());
}

void SampleStatistics::appendZeros(int64_t count) {
    if (count <= 0)
        return;
    if (m_count == 0) {
        m_first = 0.0f;
        m_min = kInf;
        m_max = -kInf;
    }
    m_last = 0.0f;
    // Adding +0 again and again changes the sum at most once (-0 becomes +0).
    m_sum = m_sum + 0.0f;
    m_min = 0.0f < m_min ? 0.0f : m_min;
    m_max = 0.0f > m_max ? 0.0f : m_max;
    m_count += count;
}

SampleStatistics::Values SampleStatistics::finish(const SampleArray& samples,
                                                  ErrorReport& errors) const {
    return finish(&samples, nullptr, errors);
}

SampleStatistics::Values SampleStatistics::finish(const std::function<SampleArray()>& samples,
                                                  ErrorReport& errors) const {
    return finish(nullptr, &samples, errors);
}

SampleStatistics::Values SampleStatistics::finish(const SampleArray* given,
                                                  const std::function<SampleArray()>* make,
                                                  ErrorReport& errors) const {
    auto check = [this](const SampleArray& samples) {
        if (samples.size() != m_count)
            throw std::invalid_argument("sample statistics: " + std::to_string(m_count) +
                                        " samples taken, " + std::to_string(samples.size()) +
                                        " in the array");
    };
    if (given)
        check(*given);
    std::optional<SampleArray> made;
    auto array = [&]() -> const SampleArray& {
        if (given)
            return *given;
        if (!made) {
            made = (*make)();
            check(*made);
        }
        return *made;
    };
    const auto n = static_cast<int32_t>(m_count);
    Values r;
    // maxOfSamples starts from the first sample and minOfSamples from the last, then compares in
    // sample order, as the running extremes did: the first extreme in order wins unless the
    // start value equals it (which of -0 and +0 matters). A NaN sample never wins a comparison,
    // so a NaN start value is the result and any other NaN is skipped.
    const float maximum = std::isnan(m_first) ? m_first : (m_max > m_first ? m_max : m_first);
    const float minimum = std::isnan(m_last) ? m_last : (m_min < m_last ? m_min : m_last);
    r.depmax = n == 0 ? maxOfSamples(array(), 1, n, errors) : maximum;
    r.depmin = n == 0 ? minOfSamples(array(), 1, n, errors) : minimum;

    // Once not finite, a running sum stays so: a finite end means every partial sum was finite,
    // as the routine checks after each addition. Its variance pass (whose value nobody uses)
    // can fail only by overflow. With every |sample - mean| at most `bound`, its sums of n
    // terms stay below n bound^2 and n bound times (1 + u)^(n + 4) for the roundings, u being
    // half a unit in the last place of a float.
    bool shortcut = n >= 2 && std::isfinite(m_sum);
    float mean = 0.0f;
    if (shortcut) {
        mean = static_cast<float>(static_cast<double>(m_sum) /
                                  static_cast<double>(static_cast<float>(n)));
        const double a =
            std::max(std::fabs(static_cast<double>(m_min)), std::fabs(static_cast<double>(m_max)));
        const double bound = a + std::fabs(static_cast<double>(mean));
        const double rounding = std::exp((static_cast<double>(n) + 4.0) * 0x1p-24);
        const double limit = static_cast<double>(std::numeric_limits<float>::max());
        const double squares = n * bound * bound * rounding;
        const double deviations = n * bound * rounding;
        shortcut = squares < limit && deviations * deviations * rounding < limit;
    }
    if (shortcut) {
        r.depmen = mean;
    } else {
        float variance = 0.0f;
        meanAndVariance(array(), n, r.depmen, variance, errors);
    }
    return r;
}

}  // namespace kalvo

#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/error_report.h"
#include "sac/sample_array.h"

namespace kalvo {

/// depmin, depmax and depmen of samples taken in order, piece by piece, bit for bit (and with
/// the same log lines) as minOfSamples(s, 1, n), maxOfSamples(s, 1, n) and the mean of
/// meanAndVariance(s, n, ...) give them for the array s of all the samples taken: what a
/// tool needs that writes samples and their statistics in one pass.
///
/// The single-precision running sum and the comparisons are kept in sample order. Whenever the
/// shortcut could differ from the routines (a sum that is not finite; no sample or one; a
/// variance pass that might overflow and log), finish() runs the routines themselves on the
/// array.
class SampleStatistics {
  public:
    /// Takes the next samples, in order.
    void append(std::span<const float> samples);
    /// Takes `count` zero samples (+0) next.
    void appendZeros(int64_t count);

    struct Values {
        float depmin = 0.0f;
        float depmax = 0.0f;
        float depmen = 0.0f;
    };
    /// The statistics of `samples`, which must hold exactly the values taken, in order. The
    /// routines' failures go to `errors`.
    Values finish(const SampleArray& samples, ErrorReport& errors) const;
    /// The same, where the array is put together only if the routines need it: `samples` is
    /// called at most once.
    Values finish(const std::function<SampleArray()>& samples, ErrorReport& errors) const;

  private:
    Values finish(const SampleArray* given, const std::function<SampleArray()>* make,
                  ErrorReport& errors) const;

    int64_t m_count = 0;
    float m_sum = 0.0f;
    float m_min = 0.0f;
    float m_max = 0.0f;
    float m_first = 0.0f;
    float m_last = 0.0f;
};

}  // namespace kalvo

#pragma once

#include <cstddef>
#include <limits>
#include <span>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kalvo {

/// Smallest and largest value of some samples, NaN samples skipped, and whether there was one.
struct ExtremesScan {
    float min = std::numeric_limits<float>::infinity();
    float max = -std::numeric_limits<float>::infinity();
    bool nan = false;
};

/// Scans `v` on from the running values of `r` (NaN samples leave them as they are). The
/// vectorised lanes meet equal values (-0 and +0) in another order than a scan in sample
/// order would: which of two equal zeros is kept is not defined.
inline ExtremesScan scanExtremes(std::span<const float> v, ExtremesScan r = {}) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // MINPS and MAXPS return their second operand when the first is NaN, as the comparisons
    // of the scalar loop below keep the running value.
    if (v.size() >= 8) {
        __m128 mn0 = _mm_set1_ps(r.min), mn1 = mn0;
        __m128 mx0 = _mm_set1_ps(r.max), mx1 = mx0;
        __m128 nan = _mm_setzero_ps();
        for (; i + 8 <= v.size(); i += 8) {
            const __m128 s0 = _mm_loadu_ps(v.data() + i);
            const __m128 s1 = _mm_loadu_ps(v.data() + i + 4);
            mn0 = _mm_min_ps(s0, mn0);
            mn1 = _mm_min_ps(s1, mn1);
            mx0 = _mm_max_ps(s0, mx0);
            mx1 = _mm_max_ps(s1, mx1);
            // Unordered: a NaN in either operand's lane.
            nan = _mm_or_ps(nan, _mm_cmpunord_ps(s0, s1));
        }
        alignas(16) float lo[4];
        alignas(16) float hi[4];
        _mm_store_ps(lo, _mm_min_ps(mn1, mn0));
        _mm_store_ps(hi, _mm_max_ps(mx1, mx0));
        for (int k = 0; k < 4; ++k) {
            r.min = lo[k] < r.min ? lo[k] : r.min;
            r.max = hi[k] > r.max ? hi[k] : r.max;
        }
        r.nan = r.nan || _mm_movemask_ps(nan) != 0;
    }
#endif
    for (; i < v.size(); ++i) {
        const float s = v[i];
        r.min = s < r.min ? s : r.min;
        r.max = s > r.max ? s : r.max;
        r.nan = r.nan || s != s;
    }
    return r;
}

}  // namespace kalvo

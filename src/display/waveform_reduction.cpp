#include "display/waveform_reduction.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kalvo {

namespace {

std::string numberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

struct Drawable {
    int64_t vertices = 0;
    std::string failure;
};

std::string indexFailure(int64_t sample, int32_t size) {
    return "Subscript out of range: sample " + std::to_string(sample) + " beyond the " +
           std::to_string(size) + " samples in memory";
}

std::string valueFailure(int64_t sample, float value, float gain) {
    return "Overflow: sample " + std::to_string(sample) + " (" + numberText(value) + ") times " +
           numberText(gain) + " is not a finite number";
}

/// How many vertices can be drawn before one reads past the samples in memory or has no
/// finite value; `valueAt(i)` gives the stored value at position i, `firstBad(first, last)`
/// the first sample position in first..last whose drawn value is not finite, or 0.
template <class ValueAt, class FirstBad>
Drawable drawableVertices(const WaveformGeometry& g, int32_t size, ValueAt valueAt,
                          FirstBad firstBad) {
    const int64_t total = g.vertexCount();
    if (g.iStart > size)
        return {0, indexFailure(g.iStart, size)};
    const float first = valueAt(g.iStart);
    if (!std::isfinite(first * g.gain))
        return {0, valueFailure(g.iStart, first, g.gain)};
    if (total == 1)
        return {1, {}};
    const int32_t lastInMemory = std::min(g.iEnd, size);
    if (g.iStart < lastInMemory) {
        const int64_t bad = firstBad(g.iStart + 1, lastInMemory);
        if (bad != 0)
            return {bad - g.iStart + 1, valueFailure(bad, valueAt(bad), g.gain)};
    }
    if (g.iEnd > size)
        return {int64_t{size} + 1 - g.iStart + 1, indexFailure(int64_t{size} + 1, size)};
    return {total, {}};
}

template <class FirstBad>
Drawable drawableVertices(const WaveformGeometry& g, const SampleArray& samples,
                          FirstBad firstBad) {
    const std::span<const float> v = samples.values();
    return drawableVertices(
        g, samples.size(), [v](int64_t i) { return v[static_cast<std::size_t>(i - 1)]; }, firstBad);
}

/// The stored samples as a pyramid describes them.
struct PyramidSource {
    const MinMaxPyramid& pyramid;
    std::span<const float> values;
    explicit PyramidSource(const MinMaxPyramid& p) : pyramid(p), values(p.samples().values()) {}
    int32_t size() const { return pyramid.size(); }
    float value(int64_t i) const { return values[static_cast<std::size_t>(i - 1)]; }
    SampleRange range(int64_t a, int64_t b) const {
        return pyramid.range(static_cast<int32_t>(a), static_cast<int32_t>(b));
    }
    int64_t firstNonFinite(int64_t a, int64_t b, float gain) const {
        return pyramid.firstNonFinite(static_cast<int32_t>(a), static_cast<int32_t>(b), gain);
    }
};

/// The samples less their trend line, computed as they are read.
struct DetrendedSource {
    const DetrendedSamples& d;
    std::span<const float> values;
    explicit DetrendedSource(const DetrendedSamples& s) : d(s), values(s.samples.values()) {}
    int32_t size() const { return d.samples.size(); }
    float value(int64_t i) const { return d.line.less(values[static_cast<std::size_t>(i - 1)], i); }
    /// Calls `f(first, block)` for the values of a..b less the line, a block at a time.
    template <class F>
    void forBlocks(int64_t a, int64_t b, F f) const {
        constexpr int64_t kChunk = 512;
        float block[kChunk];
        for (int64_t from = a; from <= b; from += kChunk) {
            const int64_t n = std::min(kChunk, b - from + 1);
            d.line.lessAll(
                values.subspan(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(n)),
                from, std::span<float>(block, static_cast<std::size_t>(n)));
            if (!f(from, std::span<const float>(block, static_cast<std::size_t>(n))))
                return;
        }
    }
    SampleRange range(int64_t a, int64_t b) const {
        bool finite = true;  // every value is (see DetrendedSamples)
        return d.line.lessRange(
            values.subspan(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1)), a,
            finite);
    }
    int64_t firstNonFinite(int64_t a, int64_t b, float gain) const {
        // Every value lies within the extremes, and rounding is monotonic: when both extremes
        // give finite products, every value does.
        if (std::isfinite(d.extremes.min * gain) && std::isfinite(d.extremes.max * gain))
            return 0;
        int64_t bad = 0;
        forBlocks(a, b, [&](int64_t from, std::span<const float> block) {
            for (std::size_t k = 0; k < block.size(); ++k) {
                if (!std::isfinite(block[k] * gain)) {
                    bad = from + static_cast<int64_t>(k);
                    return false;
                }
            }
            return true;
        });
        return bad;
    }
};

template <class Source>
Drawable drawableOf(const WaveformGeometry& g, const Source& src) {
    return drawableVertices(
        g, src.size(), [&src](int64_t i) { return src.value(i); },
        [&](int64_t a, int64_t b) { return src.firstNonFinite(a, b, g.gain); });
}

/// The first-bad search of drawableVertices by reading every sample.
auto linearSearch(const WaveformGeometry& g, const SampleArray& samples) {
    return [&g, values = samples.values()](int32_t a, int32_t b) -> int64_t {
        for (int64_t i = a; i <= b; ++i) {
            if (!std::isfinite(values[static_cast<std::size_t>(i - 1)] * g.gain))
                return i;
        }
        return 0;
    };
}

/// First k in [from, to) for which `pred` holds (pred is false, then true); `to` when none.
template <class Pred>
int64_t firstWhere(int64_t from, int64_t to, Pred pred) {
    while (from < to) {
        const int64_t mid = from + (to - from) / 2;
        if (pred(mid))
            to = mid;
        else
            from = mid + 1;
    }
    return from;
}

/// firstWhere(from, to, pred) searched outwards from `guess`: a few evaluations of `pred` when
/// the answer lies near the guess, about twice a binary search's at worst.
template <class Pred>
int64_t firstWhereNear(int64_t from, int64_t to, int64_t guess, Pred pred) {
    guess = std::clamp(guess, from, to);
    if (guess >= to || pred(guess)) {
        int64_t hi = guess;  // pred(hi) holds (or hi is `to`); the answer is at most hi
        for (int64_t step = 1;; step *= 2) {
            const int64_t lo = hi - step;
            if (lo <= from)
                return firstWhere(from, hi, pred);
            if (!pred(lo))
                return firstWhere(lo + 1, hi, pred);
            hi = lo;
        }
    }
    int64_t lo = guess;  // pred(lo) fails; the answer lies beyond it
    for (int64_t step = 1;; step *= 2) {
        const int64_t hi = lo + step;
        if (hi >= to)
            return firstWhere(lo + 1, to, pred);
        if (pred(hi))
            return firstWhere(lo + 1, hi, pred);
        lo = hi;
    }
}

}  // namespace

int64_t WaveformGeometry::vertexCount() const {
    return iEnd >= iStart ? int64_t{iEnd} - iStart + 2 : 1;
}

namespace {

template <class Source>
WaveformDrawing drawableWith(const WaveformGeometry& g, const Source& src) {
    const Drawable drawable = drawableOf(g, src);
    WaveformDrawing out;
    out.drawnVertices = drawable.vertices;
    out.failure = drawable.failure;
    return out;
}

template <class Source>
WaveformDrawing reduceWith(const WaveformGeometry& g, const Source& src) {
    WaveformDrawing out;
    const Drawable drawable = drawableOf(g, src);
    out.drawnVertices = drawable.vertices;
    out.failure = drawable.failure;
    const int64_t n = drawable.vertices;
    if (n == 0)
        return out;

    const auto value = [&](int64_t k) { return src.value(g.sampleOf(k)); };
    const auto vertex = [&](int64_t k) { return PixelPoint{g.column(k), g.row(value(k))}; };
    const auto segment = [&](PixelPoint a, PixelPoint b) {
        out.segments.push_back({a.x, a.y, b.x, b.y});
    };

    const PixelPoint first = vertex(0);
    segment(first, first);  // the pen is placed with a zero-length line
    if (n == 1)
        return out;

    // Columns run with k in one direction or the other (a mirrored scale); key() runs upwards.
    const int direction = g.column(n - 1) >= g.column(0) ? 1 : -1;
    const auto key = [&](int64_t k) { return direction * static_cast<int64_t>(g.column(k)); };
    // One column of margin on each side: a segment between two vertices outside it cannot
    // reach the surface.
    const int width = g.mapping.width();
    const int64_t lo = std::min<int64_t>(-direction, int64_t{direction} * width);
    const int64_t hi = std::max<int64_t>(-direction, int64_t{direction} * width);
    const int64_t p = firstWhere(0, n, [&](int64_t k) { return key(k) >= lo; });
    const int64_t q = firstWhere(p, n, [&](int64_t k) { return key(k) > hi; }) - 1;
    const int64_t start = p > 0 ? p - 1 : 0;
    const int64_t last = q + 1 < n ? q + 1 : n - 1;

    bool havePrevious = false;
    PixelPoint previous;
    int64_t k = start;
    if (start < p) {
        previous = vertex(start);
        havePrevious = true;
        k = p;
    }
    out.segments.reserve(static_cast<std::size_t>(2 * std::max(width, 0) + 8));
    // Vertices per column, to start each column's search near its end.
    const double perColumn =
        g.delta != 0.0f ? std::fabs(g.mapping.xUnitsPerPixel() / static_cast<double>(g.delta))
                        : 1.0;
    const int64_t stride =
        std::isfinite(perColumn) ? std::clamp<int64_t>(std::llround(perColumn), 1, n) : 1;
    while (k <= q) {
        const int64_t kKey = key(k);
        const int64_t kb =
            firstWhereNear(k, q + 1, k + stride, [&](int64_t j) { return key(j) > kKey; }) - 1;
        const int c = g.column(k);
        const PixelPoint entry{c, g.row(value(k))};
        if (havePrevious)
            segment(previous, entry);
        if (kb > k) {
            // Consecutive vertices of one column draw vertical segments whose union is the
            // span between their lowest and highest row.
            const SampleRange r = src.range(g.sampleOf(k), g.sampleOf(kb));
            segment({c, g.row(r.min)}, {c, g.row(r.max)});
        }
        previous = {c, g.row(value(kb))};
        havePrevious = true;
        k = kb + 1;
    }
    if (last > q && havePrevious)
        segment(previous, vertex(last));
    return out;
}

}  // namespace

WaveformDrawing drawableWaveform(const WaveformGeometry& g, const MinMaxPyramid& pyramid) {
    return drawableWith(g, PyramidSource(pyramid));
}

WaveformDrawing drawableWaveform(const WaveformGeometry& g, const DetrendedSamples& samples) {
    return drawableWith(g, DetrendedSource(samples));
}

WaveformDrawing reducedWaveform(const WaveformGeometry& g, const MinMaxPyramid& pyramid) {
    return reduceWith(g, PyramidSource(pyramid));
}

WaveformDrawing reducedWaveform(const WaveformGeometry& g, const DetrendedSamples& samples) {
    return reduceWith(g, DetrendedSource(samples));
}

std::vector<PixelPoint> waveformVertices(const WaveformGeometry& g, const SampleArray& samples) {
    const std::span<const float> values = samples.values();
    const Drawable drawable = drawableVertices(g, samples, linearSearch(g, samples));
    std::vector<PixelPoint> vertices(static_cast<std::size_t>(drawable.vertices));
    for (int64_t k = 0; k < drawable.vertices; ++k) {
        vertices[static_cast<std::size_t>(k)] = {
            g.column(k), g.row(values[static_cast<std::size_t>(g.sampleOf(k) - 1)])};
    }
    return vertices;
}

WaveformDrawing drawnWaveform(const WaveformGeometry& g, const SampleArray& samples) {
    WaveformDrawing out;
    const std::vector<PixelPoint> vertices = waveformVertices(g, samples);
    out.drawnVertices = static_cast<int64_t>(vertices.size());
    if (out.drawnVertices < g.vertexCount()) {
        // Same stop and description as the reduced drawing.
        out.failure = drawableVertices(g, samples, linearSearch(g, samples)).failure;
    }
    if (vertices.empty())
        return out;
    out.segments.reserve(vertices.size());
    out.segments.push_back({vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y});
    for (std::size_t k = 0; k + 1 < vertices.size(); ++k) {
        out.segments.push_back(
            {vertices[k].x, vertices[k].y, vertices[k + 1].x, vertices[k + 1].y});
    }
    return out;
}

}  // namespace kalvo

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/plot_math.h"
#include "sac/sample_array.h"
#include "signal/minmax_pyramid.h"
#include "signal/statistics.h"

namespace kalvo {

/// A point in whole device pixels.
struct PixelPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

/// A segment between two whole device pixels, drawn with its two end pixels included (a
/// cosmetic one-pixel pen with square caps, no antialiasing).
struct PixelSegment {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    friend bool operator==(const PixelSegment&, const PixelSegment&) = default;
};

/// Where the vertices of a waveform lie in device pixels. Vertex 0 is the pen's first position
/// (x xStart, the first sample's value); vertex k >= 1 is sample iStart + k - 1 at
/// x = xStart + k x delta. So the first segment is flat and one sample interval wide.
struct WaveformGeometry {
    ScaleMapping mapping;
    double xStart = 0.0;  ///< x of vertex 0, seconds
    float delta = 0.0f;
    int32_t iStart = 1;  ///< first sample drawn
    int32_t iEnd = 0;    ///< last sample drawn (may lie beyond the samples in memory)
    float gain = 1.0f;   ///< every sample is multiplied by it in single precision

    /// Vertex 0 and one vertex per sample position iStart..iEnd.
    int64_t vertexCount() const;
    /// The sample position of vertex k.
    int64_t sampleOf(int64_t k) const { return int64_t{iStart} + (k > 1 ? k - 1 : 0); }
    /// Device column of vertex k.
    int column(int64_t k) const {
        return mapping.column(xStart + static_cast<double>(k) * static_cast<double>(delta));
    }
    /// Device row of a stored sample value.
    int row(float sample) const {
        const float v = sample * gain;
        return mapping.row(v);
    }
};

/// The segments of a waveform drawing and how far it got.
struct WaveformDrawing {
    std::vector<PixelSegment> segments;
    /// Vertices 0 .. drawnVertices - 1 are drawn.
    int64_t drawnVertices = 0;
    /// Empty when every vertex was drawn; otherwise why the drawing stopped at vertex
    /// drawnVertices (a sample beyond the samples in memory, or one whose drawn value is not
    /// a finite number).
    std::string failure;
};

/// The waveform as the painter draws it for the surface: per device column the first, the
/// lowest, the highest and the last vertex, joined by the exact segments between neighbouring
/// columns. Sets exactly the pixels that drawing every segment between consecutive vertices
/// sets (drawnWaveform()), at a cost of a few segments per column whatever the sample count.
/// Vertices more than one column outside the surface are skipped; the segment that leaves or
/// enters the surface is kept. `pyramid` describes the samples drawn.
WaveformDrawing reducedWaveform(const WaveformGeometry& geometry, const MinMaxPyramid& pyramid);
/// The same drawing of samples less their line: the very segments reducedWaveform() gives for
/// a copy of them with the line removed (removeLine) and its pyramid, reading each sample of
/// the window once.
WaveformDrawing reducedWaveform(const WaveformGeometry& geometry, const DetrendedSamples& samples);

/// How far reducedWaveform() would draw (drawnVertices, failure), without its segments: what
/// a drawing that paints nothing now still has to know.
WaveformDrawing drawableWaveform(const WaveformGeometry& geometry, const MinMaxPyramid& pyramid);
WaveformDrawing drawableWaveform(const WaveformGeometry& geometry, const DetrendedSamples& samples);

/// Every vertex of the waveform and every segment between consecutive vertices (with the
/// zero-length segment that places the pen first): the reference the reduced drawing must
/// reproduce, and what drawing without reduction costs.
WaveformDrawing drawnWaveform(const WaveformGeometry& geometry, const SampleArray& samples);

/// The vertices themselves (as far as they can be drawn), for a polyline.
std::vector<PixelPoint> waveformVertices(const WaveformGeometry& geometry,
                                         const SampleArray& samples);

}  // namespace kalvo

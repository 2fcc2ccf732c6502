#pragma once

#include <cstdint>

namespace kalvo {

/// A colour as 0xRRGGBB: of the rows, the waveforms, the axes and the markers.
using Rgb = uint32_t;
inline constexpr Rgb rgb(int r, int g, int b) {
    return (static_cast<Rgb>(r) << 16) | (static_cast<Rgb>(g) << 8) | static_cast<Rgb>(b);
}

}  // namespace kalvo

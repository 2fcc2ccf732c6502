#pragma once

#include <array>
#include <span>
#include <vector>

namespace kalvo {

/// The four Butterworth responses.
enum class FilterBand { Lowpass, Highpass, Bandpass, Bandstop };

/// One second-order section: b0 b1 b2 a0 a1 a2, with a0 = 1 (the row layout of scipy's `sos`).
using SecondOrderSection = std::array<double, 6>;

/// The digital Butterworth filter of `corners` poles per corner frequency, designed as
/// scipy.signal.iirfilter(corners, Wn, btype, ftype='butter', output='zpk') followed by
/// zpk2sos with the "nearest" pairing: the analogue prototype, its transformation to the band
/// at the pre-warped corners, the bilinear transform, then sections ordered so that the poles
/// nearest the unit circle come last. `corners` are frequencies relative to the Nyquist
/// frequency (0 < w < 1; two for band-pass and band-stop, low first). Throws
/// std::invalid_argument for a corner outside (0, 1), corners not increasing, or `poles` outside
/// 1..10.
std::vector<SecondOrderSection> designButterworth(FilterBand band, int poles,
                                                  std::span<const double> corners);

/// Runs `values` through the sections in place, as scipy.signal.sosfilt does (direct form II
/// transposed, each section starting at rest).
void applySections(std::span<const SecondOrderSection> sections, std::span<double> values);

/// applySections() over the values taken from the last to the first (the filter running
/// backward in time), in place.
void applySectionsBackward(std::span<const SecondOrderSection> sections, std::span<double> values);

/// Runs `values` forward through the sections and then backward through them again (zero-phase,
/// the squared magnitude response), in place.
void applySectionsForwardBackward(std::span<const SecondOrderSection> sections,
                                  std::span<double> values);

}  // namespace kalvo

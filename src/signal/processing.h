#pragma once

#include <atomic>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "signal/butterworth.h"

namespace kalvo {

/// The Butterworth filter of a processing: its band, corner frequencies in Hz (`high` is used by
/// band-pass and band-stop only), poles per corner and phase.
struct FilterChoice {
    FilterBand band = FilterBand::Bandpass;
    double low = 0.0;   ///< Hz: the corner of low-pass and high-pass, the low corner of a band
    double high = 0.0;  ///< Hz: the high corner of band-pass and band-stop
    int corners = 4;
    bool zeroPhase = true;

    bool operator==(const FilterChoice&) const = default;
};

/// What is done to a trace's samples, in this order: remove the mean, remove the least-squares
/// line, taper both ends with a Hann window over `taper` of the trace at each end, then the
/// filter. The same value drives the display, the tools and the command line.
struct ProcessingOptions {
    bool demean = false;
    bool detrend = false;
    std::optional<double> taper;  ///< fraction of the trace at each end, 0 to 0.5
    std::optional<FilterChoice> filter;

    /// True when the samples are changed at all.
    bool active() const { return demean || detrend || taper || filter; }

    /// A short description for a trace row: "BP 1-10 Hz, 4, zero-phase", with "demean",
    /// "detrend" and "taper 0.05" before it when chosen. Empty when nothing is done.
    std::string label() const;

    bool operator==(const ProcessingOptions&) const = default;
};

/// The processing cannot be done on a trace (a corner at or above its Nyquist frequency, an
/// option out of range); the message says why.
class ProcessingRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The options are out of range whatever the trace (negative frequencies, corners not 1..10,
/// a taper outside 0..0.5, a band whose low corner is not below its high one): the reason, or
/// nothing when they are sound.
std::optional<std::string> checkProcessingOptions(const ProcessingOptions& options);

/// The second-order sections of `filter` for samples `delta` seconds apart. Throws
/// ProcessingRefused when a corner is at or above the Nyquist frequency 1 / (2 delta).
std::vector<SecondOrderSection> designFilter(const FilterChoice& filter, double delta);

/// The multipliers of a Hann taper over `fraction` of `count` samples at each end (as ObsPy's
/// Trace.taper(max_percentage=fraction, type='hann') makes them; at most half the trace each).
std::vector<double> hannTaper(std::size_t count, double fraction);

/// `samples` (taken `delta` seconds apart) processed as `options` says, in double precision.
/// Throws ProcessingRefused when the trace cannot take the options; nothing when `cancel` is
/// given and becomes true.
std::optional<std::vector<double>> processToDoubles(std::span<const float> samples, double delta,
                                                    const ProcessingOptions& options,
                                                    const std::atomic<bool>* cancel = nullptr);

/// `samples` (taken `delta` seconds apart) processed as `options` says, in double precision and
/// stored as single-precision values. Throws ProcessingRefused when the trace cannot take the
/// options. When `cancel` is given and becomes true, stops early and returns nothing.
std::optional<std::vector<float>> processSamples(std::span<const float> samples, double delta,
                                                 const ProcessingOptions& options,
                                                 const std::atomic<bool>* cancel = nullptr);

}  // namespace kalvo

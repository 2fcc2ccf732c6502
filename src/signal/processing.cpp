/*
 * Runs a trace's samples through up to four steps in a fixed order, mean, line, taper and filter,
 * and describes the chosen steps as a label. processSamples wraps processToDoubles, which checks
 * the options, has designFilter build the filter sections, and only then copies the samples and
 * changes the copy. The work stays in doubles until processSamples rounds the result to floats.
 * Options out of range end in ProcessingRefused, whereas a cancelled run gives an empty optional;
 * `cancel` is looked at between steps, not inside their loops.
 */
#include "signal/processing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace kalvo {

namespace {

// The shortest text that reads back as the same double ("1", "0.5", "12.25").
std::string numberText(double value) {
    // The longest text a double needs, such as "-2.2250738585072014e-308", has 24 characters, so
    // 32 bytes suffice.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

const char* bandCode(FilterBand band) {
    switch (band) {
        case FilterBand::Lowpass:
            return "LP";
        case FilterBand::Highpass:
            return "HP";
        case FilterBand::Bandpass:
            return "BP";
        case FilterBand::Bandstop:
            return "BS";
    }
    return "";
}

bool hasTwoCorners(FilterBand band) {
    return band == FilterBand::Bandpass || band == FilterBand::Bandstop;
}

bool cancelled(const std::atomic<bool>* cancel) {
    // A null pointer means the run cannot be cancelled. Relaxed order is enough because only the
    // flag itself is read here; seeing it late costs some extra work.
    return cancel && cancel->load(std::memory_order_relaxed);
}

}  // namespace

std::string ProcessingOptions::label() const {
    std::string text;
    auto add = [&](const std::string& part) {
        if (!text.empty())
            text += ", ";
        text += part;
    };
    if (demean)
        add("demean");
    if (detrend)
        add("detrend");
    if (taper)
        add("taper " + numberText(*taper));
    if (filter) {
        std::string corners = numberText(filter->low);
        if (hasTwoCorners(filter->band))
            corners += "-" + numberText(filter->high);
        add(std::string(bandCode(filter->band)) + " " + corners + " Hz, " +
            std::to_string(filter->corners) + ", " + (filter->zeroPhase ? "zero-phase" : "causal"));
    }
    return text;
}

std::optional<std::string> checkProcessingOptions(const ProcessingOptions& options) {
    // Written as "not within the range" so that NaN, for which the comparisons are false, is
    // refused too. The frequency checks below do the same.
    if (options.taper && !(*options.taper >= 0.0 && *options.taper <= 0.5))
        return "the taper must be a fraction from 0 to 0.5 of the trace, not " +
               numberText(*options.taper);
    if (!options.filter)
        return std::nullopt;
    const FilterChoice& f = *options.filter;
    if (f.corners < 1 || f.corners > 10)
        return "the filter's corners must be 1 to 10, not " + std::to_string(f.corners);
    if (!(f.low > 0.0 && std::isfinite(f.low)))
        return "a corner frequency must be above 0 Hz, not " + numberText(f.low);
    if (hasTwoCorners(f.band)) {
        if (!(f.high > 0.0 && std::isfinite(f.high)))
            return "a corner frequency must be above 0 Hz, not " + numberText(f.high);
        if (!(f.low < f.high))
            return "the low corner (" + numberText(f.low) + " Hz) must be below the high one (" +
                   numberText(f.high) + " Hz)";
    }
    return std::nullopt;
}

std::vector<SecondOrderSection> designFilter(const FilterChoice& filter, double delta) {
    ProcessingOptions only;
    only.filter = filter;
    // Checked here as well because designFilter can be called on its own. Afterwards `low` <
    // `high` holds for a band.
    if (auto problem = checkProcessingOptions(only))
        throw ProcessingRefused(*problem);
    if (!(delta > 0.0 && std::isfinite(delta)))
        throw ProcessingRefused("the sample interval " + numberText(delta) +
                                " s cannot be filtered");
    const double nyquist = 0.5 / delta;
    // For a band the high corner alone needs the Nyquist test, as the low one lies below it.
    const double highest = hasTwoCorners(filter.band) ? filter.high : filter.low;
    if (highest >= nyquist)
        throw ProcessingRefused("the corner " + numberText(highest) +
                                " Hz is not below the Nyquist frequency " + numberText(nyquist) +
                                " Hz");
    // Corners go to the design as fractions of the Nyquist frequency: at 0.01 s that is 50 Hz, so
    // 10 Hz becomes 0.2.
    std::vector<double> corners{filter.low / nyquist};
    if (hasTwoCorners(filter.band))
        corners.push_back(filter.high / nyquist);
    return designButterworth(filter.band, filter.corners, corners);
}

std::vector<double> hannTaper(std::size_t count, double fraction) {
    std::vector<double> taper(count, 1.0);
    // The product is cut down to whole samples, and neither end takes more than half: 10 samples
    // with 0.25 give 2 at each end. A short trace may get 0 and then keeps multipliers of 1.
    const auto half =
        std::min(static_cast<std::size_t>(fraction * static_cast<double>(count)), count / 2);
    if (half == 0)
        return taper;
    // The window's length: the two halves meet in one sample unless they fill the trace.
    const std::size_t length = 2 * half == count ? 2 * half : 2 * half + 1;
    auto hann = [&](std::size_t n) {
        return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) /
                                    static_cast<double>(length - 1));
    };
    // The right end takes the last `half` values of the window. With count 10 and half 2 the
    // length is 5, and the multipliers are 0 and 0.5 at the start, 0.5 and 0 at the end.
    for (std::size_t n = 0; n < half; ++n) {
        taper[n] = hann(n);
        taper[count - half + n] = hann(length - half + n);
    }
    return taper;
}

std::optional<std::vector<double>> processToDoubles(std::span<const float> samples, double delta,
                                                    const ProcessingOptions& options,
                                                    const std::atomic<bool>* cancel) {
    if (auto problem = checkProcessingOptions(options))
        throw ProcessingRefused(*problem);
    // Designed first: a trace that cannot take the filter is refused before any work.
    std::vector<SecondOrderSection> sections;
    if (options.filter)
        sections = designFilter(*options.filter, delta);

    std::vector<double> values(samples.begin(), samples.end());
    const auto n = values.size();
    if (options.demean && n > 0) {
        double sum = 0.0;
        for (double v : values)
            sum += v;
        const double mean = sum / static_cast<double>(n);
        for (double& v : values)
            v -= mean;
    }
    if (options.detrend && n > 0) {
        // The least-squares line over the sample index, fitted about the middle of the trace.
        const double middle = static_cast<double>(n - 1) / 2.0;
        double meanValue = 0.0;
        for (double v : values)
            meanValue += v;
        meanValue /= static_cast<double>(n);
        double sxy = 0.0;
        double sxx = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(i) - middle;
            sxy += x * (values[i] - meanValue);
            sxx += x * x;
        }
        // A single sample has sxx 0; the slope is then 0 and only the mean is removed.
        const double slope = sxx > 0.0 ? sxy / sxx : 0.0;
        for (std::size_t i = 0; i < n; ++i)
            values[i] -= meanValue + slope * (static_cast<double>(i) - middle);
    }
    if (cancelled(cancel))
        return std::nullopt;
    if (options.taper) {
        const std::vector<double> taper = hannTaper(n, *options.taper);
        for (std::size_t i = 0; i < n; ++i)
            values[i] *= taper[i];
    }
    if (options.filter) {
        applySections(sections, values);
        if (cancelled(cancel))
            return std::nullopt;
        if (options.filter->zeroPhase)
            applySectionsBackward(sections, values);
    }
    // Drops even a finished result when the flag was set during the last step.
    if (cancelled(cancel))
        return std::nullopt;
    return values;
}

std::optional<std::vector<float>> processSamples(std::span<const float> samples, double delta,
                                                 const ProcessingOptions& options,
                                                 const std::atomic<bool>* cancel) {
    const std::optional<std::vector<double>> values =
        processToDoubles(samples, delta, options, cancel);
    if (!values)
        return std::nullopt;
    return std::vector<float>(values->begin(), values->end());
}

}  // namespace kalvo

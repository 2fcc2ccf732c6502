/*
 * Decides whether a header describes a time series, processes its samples and works out the
 * statistics of samples to be written. processedTraceSamples asks whyNotProcessable first, so
 * spectral and x-y data are refused before processSamples runs.
 */
#include "tools/processed_samples.h"

namespace kalvo {

std::string whyNotProcessable(const SacHeader& header) {
    if (isSpectral(header.iftype))
        return "a spectral file";
    if (header.iftype == SacFileType::IXY || header.iftype == SacFileType::IXYZ)
        return "x-y data, not a time series";
    return {};
}

std::vector<float> processedTraceSamples(const SacHeader& header, const SampleArray& samples,
                                         const ProcessingOptions& options) {
    // The reason is a noun phrase that this completes to a sentence: "a spectral file cannot be
    // filtered".
    if (const std::string why = whyNotProcessable(header); !why.empty())
        throw ProcessingRefused(why + " cannot be filtered");
    std::optional<std::vector<float>> processed =
        processSamples(samples.values(), static_cast<double>(header.delta), options);
    // Nothing cancels it: there is always a result.
    return processed ? std::move(*processed) : std::vector<float>{};
}

SampleStatistics::Values statisticsOf(const SampleArray& samples, ErrorReport& errors) {
    SampleStatistics statistics;
    statistics.append(samples.values());
    return statistics.finish(samples, errors);
}

}  // namespace kalvo

#pragma once

#include <string>
#include <vector>

#include "sac/sac_header.h"
#include "sac/sample_array.h"
#include "signal/processing.h"
#include "signal/sample_statistics.h"

namespace kalvo {

/// Why the samples of a file of this header cannot be processed, or "" when they can: spectral
/// files and x-y data are no evenly sampled time series.
std::string whyNotProcessable(const SacHeader& header);

/// What a tool writes of a trace when it writes processed samples: processSamples() of its
/// loaded samples with its delta, as the window draws them. Throws ProcessingRefused with the
/// reason (a trace that is no time series, a corner at or above its Nyquist frequency).
std::vector<float> processedTraceSamples(const SacHeader& header, const SampleArray& samples,
                                         const ProcessingOptions& options);

/// depmin, depmax and depmen of samples about to be written, as reading them back gives them.
SampleStatistics::Values statisticsOf(const SampleArray& samples, ErrorReport& errors);

}  // namespace kalvo

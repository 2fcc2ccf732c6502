#pragma once

#include <array>
#include <string>
#include <vector>

#include "signal/processing.h"

namespace kalvo::testing {

/// One trace to process with scipy and numpy.
struct OracleCase {
    std::vector<float> samples;
    double delta = 0.01;
    ProcessingOptions options;
};

/// What the oracle gave for one case: the processed samples in double precision, and the
/// second-order sections scipy designed (none without a filter).
struct OracleResult {
    std::vector<double> samples;
    std::vector<std::array<double, 6>> sections;
};

/// The first Python that imports `module` (the system's python3 first: Debian's python3-numpy
/// and python3-scipy belong to it, and another python may shadow it); empty when none does.
std::string pythonWith(const std::string& module);

/// Processes every case in one Python run, independently of Kalvo: numpy for the mean, the
/// least-squares line and the Hann taper (ObsPy's Trace.taper), scipy.signal.iirfilter(...,
/// ftype='butter', output='sos') and sosfilt for the filter, forward then backward for
/// zero-phase (ObsPy's Trace.filter). Fails the calling test and gives nothing when Python or
/// scipy is missing.
std::vector<OracleResult> runProcessingOracle(const std::vector<OracleCase>& cases);

}  // namespace kalvo::testing

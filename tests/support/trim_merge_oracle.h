#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalvo::testing {

/// A trace as the oracle gives it: when its first sample was recorded (nanoseconds since
/// 1970), its sample interval and its samples.
struct OracleTrace {
    int64_t startNs = 0;
    double delta = 0.0;
    std::vector<float> samples;
};

/// Each SAC file trimmed to [fromNs, toNs] the way seismology libraries trim with
/// nearest_sample (ObsPy's Trace.trim): the samples nearest to both ends, a trace that holds
/// none of the range gives no samples. Read and computed in Python with numpy alone (the
/// header decoded from its byte positions, none of Kalvo's code takes part). Fails the calling
/// test and gives nothing when Python or numpy is missing.
std::vector<OracleTrace> oracleTrim(const std::vector<std::string>& sacFiles, int64_t fromNs,
                                    int64_t toNs);

/// The SAC files (pieces of one stream) merged into one trace the way ObsPy's Stream.merge
/// (method=1, fill_value=0) joins pieces of one sampling rate: in the order of their start
/// times, each on the merged trace's sample grid at round((start - merged start) / delta), a
/// gap filled with zeros, an overlap taken from the later piece.
OracleTrace oracleMerge(const std::vector<std::string>& sacFiles);

}  // namespace kalvo::testing

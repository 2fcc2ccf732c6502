/*
 * Gives one miniSEED trace the SAC header it is shown with and the base of its output names. The
 * extremes and mean are computed from the samples, the name from the metadata and the start time.
 */
#include "trace/mseed_trace.h"

#include "signal/sample_statistics.h"

namespace kalvo {

SacHeader mseedTraceHeader(const MseedTrace& trace, ErrorReport& errors) {
    SacHeader header = mseedSacHeader(trace);
    if (trace.samples.empty())
        return header;
    SampleStatistics statistics;
    statistics.append(trace.samples.values());
    const SampleStatistics::Values values = statistics.finish(trace.samples, errors);
    header.depmin = values.depmin;
    header.depmax = values.depmax;
    header.depmen = values.depmen;
    return header;
}

std::string mseedOutputName(const TraceRecord& trace) {
    if (!trace.isMseed())
        return {};
    const int64_t ns = trace.meta.start ? trace.meta.start->nanoseconds : 0;
    // Rounds down to microseconds: C++ division truncates toward zero, so -1500 ns would give -1
    // and is corrected to -2.
    const int64_t micro = ns / 1000 - (ns % 1000 < 0 ? 1 : 0);
    std::string name = trace.meta.network + "." + trace.meta.station + "." + trace.meta.location +
                       "." + trace.meta.channel + "." + secondStamp(micro);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

}  // namespace kalvo

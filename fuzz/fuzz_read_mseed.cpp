// miniSEED detection and reading on any content, with and without samples.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "base/error_report.h"
#include "mseed/mseed_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::byte> bytes(size);
    if (size > 0)
        std::memcpy(bytes.data(), data, size);
    (void)kalvo::looksLikeMseed(bytes);
    for (bool withSamples : {true, false}) {
        kalvo::ErrorLines errors;
        const kalvo::MseedFile file = kalvo::parseMseed(bytes, "input.mseed", withSamples, errors);
        for (const kalvo::MseedTrace& trace : file.traces) {
            // Every trace has samples, and holds them all when they were read.
            if (trace.sampleCount <= 0)
                std::abort();
            if (withSamples && trace.samples.size() != trace.sampleCount)
                std::abort();
            (void)kalvo::mseedSacHeader(trace);
            (void)kalvo::mseedSacFileName(trace);
        }
        // Content that gives no trace says why.
        if (file.traces.empty() && errors.lines.empty())
            std::abort();
    }
    return 0;
}

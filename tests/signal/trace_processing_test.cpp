#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "signal/trace_processing.h"

namespace kalvo {
namespace {

std::vector<ProcessingInput> traces() {
    std::vector<ProcessingInput> inputs;
    for (int k = 0; k < 9; ++k) {
        std::vector<float> v(static_cast<std::size_t>(3000 + 500 * k));
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<float>(100.0 * std::sin(0.05 * i * (k + 1)) + 7.0 * k);
        // Every third trace samples at 10 Hz: its Nyquist frequency (5 Hz) is below the corner.
        inputs.push_back({SampleArray::fromValues(v), k % 3 == 2 ? 0.1 : 0.01});
    }
    return inputs;
}

ProcessingOptions bandpass() {
    ProcessingOptions o;
    o.demean = true;
    o.filter = FilterChoice{FilterBand::Bandpass, 1.0, 10.0, 4, true};
    return o;
}

// On several threads each trace gets exactly what processing it alone gives, with the pyramid
// of its processed samples; a trace that cannot take the filter is refused alone.
TEST(TraceProcessing, EachTraceAsAloneWithItsPyramidAndRefusalsApart) {
    const std::vector<ProcessingInput> inputs = traces();
    std::vector<ProcessedTrace> results(inputs.size());
    std::vector<int> handed(inputs.size(), 0);
    std::mutex mutex;
    processTraces(inputs, bandpass(), 4, nullptr, [&](std::size_t i, ProcessedTrace&& r) {
        const std::lock_guard lock(mutex);
        results[i] = std::move(r);
        ++handed[i];
    });
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE("trace " + std::to_string(i));
        EXPECT_EQ(handed[i], 1);
        if (i % 3 == 2) {
            EXPECT_TRUE(results[i].refused());
            EXPECT_NE(results[i].refusal.find("Nyquist"), std::string::npos);
            EXPECT_TRUE(results[i].samples.empty());
            continue;
        }
        const auto alone = processSamples(inputs[i].samples.values(), inputs[i].delta, bandpass());
        ASSERT_TRUE(alone);
        const auto got = results[i].samples.values();
        ASSERT_TRUE(std::equal(got.begin(), got.end(), alone->begin(), alone->end()));
        ASSERT_TRUE(results[i].pyramid);
        EXPECT_TRUE(results[i].pyramid->describes(results[i].samples));
        EXPECT_TRUE(results[i].pyramid->identicalTo(MinMaxPyramid(results[i].samples)));
    }
}

// Cancelled before it starts, nothing is handed over; a failure of the receiver reaches the
// caller after every thread stopped.
TEST(TraceProcessing, CancelStopsAndFailuresReachTheCaller) {
    const std::vector<ProcessingInput> inputs = traces();
    const std::atomic<bool> cancel{true};
    int handed = 0;
    processTraces(inputs, bandpass(), 4, &cancel, [&](std::size_t, ProcessedTrace&&) { ++handed; });
    EXPECT_EQ(handed, 0);
    EXPECT_THROW(
        processTraces(inputs, bandpass(), 4, nullptr,
                      [](std::size_t, ProcessedTrace&&) { throw std::runtime_error("full"); }),
        std::runtime_error);
}

}  // namespace
}  // namespace kalvo

#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "sac/sample_array.h"
#include "signal/minmax_pyramid.h"
#include "signal/processing.h"

namespace kalvo {

/// A trace's samples after a processing, with their own pyramid; the raw samples stay as they
/// were. A trace the processing refused has no samples and says why.
struct ProcessedTrace {
    SampleArray samples;
    std::shared_ptr<const MinMaxPyramid> pyramid;
    std::string refusal;  ///< why the trace could not be processed ("" when it was)

    bool refused() const { return !refusal.empty(); }
};

/// The samples of one trace to process and their sample interval in seconds.
struct ProcessingInput {
    SampleArray samples;
    double delta = 0.0;
};

/// processSamples() of one trace, stored with its pyramid (built as the values are stored).
/// A refusal is returned, not thrown; nothing when `cancel` became true.
std::optional<ProcessedTrace> processTrace(const ProcessingInput& input,
                                           const ProcessingOptions& options,
                                           const std::atomic<bool>* cancel = nullptr);

/// Worker threads for processing `traces` traces: one per trace, at most as many as the machine
/// runs at once (and 8).
unsigned processingThreads(std::size_t traces);

/// Processes every input on `threads` worker threads (each takes the next trace not yet taken)
/// and hands each result to `done` (index into `inputs`, result) on the thread that made it, as
/// soon as it is made. Returns when every trace is done or, once `cancel` is true, as soon as the
/// traces under way stop; the traces not done then are not handed over. The first exception of
/// a thread (no memory, or thrown by `done`) stops the others and is thrown here.
void processTraces(std::span<const ProcessingInput> inputs, const ProcessingOptions& options,
                   unsigned threads, const std::atomic<bool>* cancel,
                   const std::function<void(std::size_t, ProcessedTrace&&)>& done);

}  // namespace kalvo

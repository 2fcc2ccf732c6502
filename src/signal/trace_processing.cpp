/*
 * Runs the sample processing on one trace or on many in parallel, and stores each result as floats
 * with a min/max pyramid. processTrace ends in one of three ways: samples with a pyramid, a
 * refusal text, or nothing when cancelled. processTraces lets its threads draw indices from a
 * shared counter and hand over their own results, so done can run on several threads at once and
 * in any order.
 */
#include "signal/trace_processing.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kalvo {

std::optional<ProcessedTrace> processTrace(const ProcessingInput& input,
                                           const ProcessingOptions& options,
                                           const std::atomic<bool>* cancel) {
    ProcessedTrace result;
    std::optional<std::vector<double>> values;
    try {
        // A refusal is an ordinary result for this trace; other exceptions pass on to the caller,
        // and an empty value means the work was cancelled.
        values = processToDoubles(input.samples.values(), input.delta, options, cancel);
    } catch (const ProcessingRefused& e) {
        result.refusal = e.what();
        return result;
    }
    if (!values)
        return std::nullopt;
    // Stored and added to the pyramid a cache-sized part at a time.
    constexpr std::size_t kPart = 4096;
    const auto n = static_cast<int32_t>(values->size());
    SampleArray stored = SampleArray::uninitialised(n);
    const std::span<float> out = stored.mutableData();
    MinMaxPyramid::Builder pyramid;
    for (std::size_t start = 0; start < values->size(); start += kPart) {
        const std::size_t end = std::min(values->size(), start + kPart);
        for (std::size_t i = start; i < end; ++i)
            out[i] = static_cast<float>((*values)[i]);
        // Parts are appended in sample order while they are still in the cache; the last one may
        // be shorter than kPart.
        pyramid.append(out.subspan(start, end - start));
    }
    result.pyramid = std::make_shared<const MinMaxPyramid>(pyramid.finish(stored));
    result.samples = std::move(stored);
    return result;
}

unsigned processingThreads(std::size_t traces) {
    // The library may report 0 when it can't tell the number of hardware threads.
    const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
    // No traces still give one thread; on a machine with 16 threads, 3 traces give 3 and 20 give
    // 8.
    return static_cast<unsigned>(std::clamp<std::size_t>(traces, 1, std::min(machine, 8u)));
}

void processTraces(std::span<const ProcessingInput> inputs, const ProcessingOptions& options,
                   unsigned threads, const std::atomic<bool>* cancel,
                   const std::function<void(std::size_t, ProcessedTrace&&)>& done) {
    std::atomic<std::size_t> next{0};
    // The first failure (memory, or one of `done`) stops every thread and is thrown here.
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    // Relaxed reads are enough because the flags only ask threads to stop; the stored exception is
    // protected by the mutex.
    auto stopped = [&] {
        return failed.load(std::memory_order_relaxed) ||
               (cancel && cancel->load(std::memory_order_relaxed));
    };
    auto work = [&] {
        try {
            while (!stopped()) {
                // The atomic step gives each index to one thread only.
                const std::size_t i = next.fetch_add(1);
                if (i >= inputs.size())
                    return;
                std::optional<ProcessedTrace> result = processTrace(inputs[i], options, cancel);
                if (!result)
                    return;
                done(i, std::move(*result));
            }
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    };
    threads = std::clamp<unsigned>(threads, 1u,
                                   static_cast<unsigned>(std::max<std::size_t>(inputs.size(), 1)));
    {
        // The calling thread works too, so the pool gets one thread fewer. Leaving this block
        // joins the pool, which makes it sound to read failure below without the mutex.
        std::vector<std::jthread> pool;
        for (unsigned t = 1; t < threads; ++t)
            pool.emplace_back(work);
        work();
    }
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace kalvo

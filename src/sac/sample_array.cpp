#include "sac/sample_array.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace kalvo {

namespace {
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Buffers from this size on are allocated for huge pages.
constexpr std::size_t kHugeBufferBytes = 4 * kHugePageBytes;
}  // namespace

SampleArray SampleArray::uninitialised(int32_t count) {
    if (count < 0)
        throw std::length_error("negative sample count");
    SampleArray result;
    if (count == 0)
        return result;
    // Not zeroed: the caller fills every value at once (a file read), and long traces are big.
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(float);
    if (bytes >= kHugeBufferBytes) {
        // A day of samples is tens of megabytes: backed by 2 MB pages where the system allows,
        // it costs a few dozen page faults instead of thousands when it is first filled.
        const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
        void* memory = std::aligned_alloc(kHugePageBytes, rounded);
        if (!memory)
            throw std::bad_alloc();
        madvise(memory, rounded, MADV_HUGEPAGE);  // a hint; refused, the pages are just smaller
        result.m_data =
            std::shared_ptr<float[]>(static_cast<float*>(memory), [](float* p) { std::free(p); });
    } else {
        result.m_data = std::make_shared_for_overwrite<float[]>(static_cast<std::size_t>(count));
    }
    result.m_size = count;
    return result;
}

SampleArray SampleArray::fromValues(std::span<const float> values) {
    if (values.size() > static_cast<std::size_t>(INT32_MAX))
        throw std::length_error("too many samples");
    SampleArray result = uninitialised(static_cast<int32_t>(values.size()));
    std::copy(values.begin(), values.end(), result.m_data.get());
    return result;
}

void SampleArray::set(int32_t i, float value) {
    if (i < 1 || i > m_size)
        throw std::out_of_range("sample index out of range");
    mutableData()[static_cast<std::size_t>(i - 1)] = value;
}

std::span<float> SampleArray::mutableData() {
    // All arrays live on the one UI thread, so use_count is exact here.
    if (m_data && m_data.use_count() > 1) {
        auto copy = std::make_shared_for_overwrite<float[]>(static_cast<std::size_t>(m_size));
        std::copy(m_data.get(), m_data.get() + m_size, copy.get());
        m_data = std::move(copy);
    }
    return {m_data.get(), static_cast<std::size_t>(m_size)};
}

}  // namespace kalvo

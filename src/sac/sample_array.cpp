#include "sac/sample_array.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <new>

namespace kalvo {

namespace {
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Buffers from this size on are allocated for huge pages.
constexpr std::size_t kHugeBufferBytes = 4 * kHugePageBytes;

// Released huge buffers, kept for the next array they fit. The kernel zeroes every page of a
// fresh buffer when it is first touched, which costs about as much as copying a file into it;
// reading a long trace again (a reload, the next file of the same length) into a kept buffer
// costs only the copy. At most two are kept, and a buffer serves only a request of at least
// three quarters of its size.
class HugeBufferStore {
  public:
    static HugeBufferStore& get() {
        // Never destroyed: arrays may be released after the statics are gone.
        static HugeBufferStore* store = new HugeBufferStore;
        return *store;
    }
    struct Buffer {
        void* memory = nullptr;
        std::size_t bytes = 0;
    };
    /// A kept buffer of at least `bytes`, or none.
    Buffer take(std::size_t bytes) {
        const std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < m_count; ++i) {
            if (m_kept[i].bytes >= bytes && m_kept[i].bytes / 4 * 3 <= bytes) {
                const Buffer found = m_kept[i];
                m_kept[i] = m_kept[--m_count];
                return found;
            }
        }
        return {};
    }
    void give(void* memory, std::size_t bytes) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_count < m_kept.size()) {
                m_kept[m_count++] = {memory, bytes};
                return;
            }
        }
        std::free(memory);
    }

  private:
    std::mutex m_mutex;
    std::array<Buffer, 2> m_kept{};
    std::size_t m_count = 0;
};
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
        HugeBufferStore::Buffer buffer = HugeBufferStore::get().take(rounded);
        if (!buffer.memory) {
            buffer = {std::aligned_alloc(kHugePageBytes, rounded), rounded};
            if (!buffer.memory)
                throw std::bad_alloc();
            // A hint; refused, the pages are just smaller.
            madvise(buffer.memory, rounded, MADV_HUGEPAGE);
        }
        result.m_data = std::shared_ptr<float[]>(
            static_cast<float*>(buffer.memory),
            [bytes = buffer.bytes](float* p) { HugeBufferStore::get().give(p, bytes); });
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

#include "sac/sample_array.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace kalvo {

namespace {
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Buffers from this size on are allocated for huge pages.
constexpr std::size_t kHugeBufferBytes = 4 * kHugePageBytes;
// Freed big buffers kept for the next ones, at most this many bytes in all.
constexpr std::size_t kKeptBytes = std::size_t{3} << 29;

/// Big sample buffers freed and not yet given back to the system. The kernel zeroes every
/// fresh page on its first write, which costs as much as reading the samples into it; loading
/// a folder again (or another of the same kind) reuses the buffers of the traces it replaces
/// instead. A kept buffer's pages are marked free (MADV_FREE): the system takes them back when
/// memory is short, and a write to one that it took gets a fresh page as before.
class BufferStore {
  public:
    /// A kept buffer of at least `bytes` and at most a quarter more, or nullptr. A miss gives
    /// the oldest kept buffer back to the system: a load of another size drains the store as
    /// fast as it allocates, so that buffers it cannot use do not stay beside its own.
    void* take(std::size_t bytes, std::size_t& size) {
        const std::lock_guard lock(m_mutex);
        auto best = m_kept.end();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
            if (it->bytes >= bytes && it->bytes <= bytes + bytes / 4 &&
                (best == m_kept.end() || it->bytes < best->bytes))
                best = it;
        }
        if (best == m_kept.end()) {
            if (!m_kept.empty()) {
                std::free(m_kept.front().memory);
                m_keptBytes -= m_kept.front().bytes;
                m_kept.erase(m_kept.begin());
            }
            return nullptr;
        }
        void* memory = best->memory;
        size = best->bytes;
        m_keptBytes -= best->bytes;
        m_kept.erase(best);
        return memory;
    }

    /// Gives every kept buffer back to the system.
    void release() {
        const std::lock_guard lock(m_mutex);
        for (const Kept& k : m_kept)
            std::free(k.memory);
        m_kept.clear();
        m_keptBytes = 0;
    }

    std::size_t keptBytes() {
        const std::lock_guard lock(m_mutex);
        return m_keptBytes;
    }

    void give(void* memory, std::size_t bytes) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_keptBytes + bytes <= kKeptBytes) {
                madvise(memory, bytes, MADV_FREE);
                m_kept.push_back({memory, bytes});
                m_keptBytes += bytes;
                return;
            }
        }
        std::free(memory);
    }

  private:
    struct Kept {
        void* memory;
        std::size_t bytes;
    };
    std::mutex m_mutex;
    std::vector<Kept> m_kept;
    std::size_t m_keptBytes = 0;
};

BufferStore& bufferStore() {
    // Never destroyed: a buffer may be freed by another static object's destructor.
    static BufferStore* const store = new BufferStore;
    return *store;
}

}  // namespace

std::size_t SampleArray::keptBufferBytes() {
    return bufferStore().keptBytes();
}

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
        std::size_t size = rounded;
        void* memory = bufferStore().take(rounded, size);
        if (!memory) {
            memory = std::aligned_alloc(kHugePageBytes, rounded);
            if (!memory) {
                // The kept buffers may be what the address space or the system is short of.
                bufferStore().release();
                memory = std::aligned_alloc(kHugePageBytes, rounded);
            }
            if (!memory)
                throw std::bad_alloc();
            madvise(memory, rounded, MADV_HUGEPAGE);  // a hint; refused, the pages are smaller
        }
        result.m_data = std::shared_ptr<float[]>(static_cast<float*>(memory),
                                                 [size](float* p) { bufferStore().give(p, size); });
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

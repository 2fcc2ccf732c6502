#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace kalvo {

/// Single-precision samples indexed from 1, as every trace buffer of the program is.
///
/// Copies share one buffer (copy-on-write): a trace's `Original`, its `Display` and the working
/// buffer can all be one allocation until somebody writes to one of them. Reading never copies;
/// the first write access through `mutableData()` or `set()` to a shared buffer detaches it.
class SampleArray {
  public:
    SampleArray() = default;
    /// An array of `count` samples whose values are not initialised (they are about to be read).
    static SampleArray uninitialised(int32_t count);
    /// An array holding a copy of `values`.
    static SampleArray fromValues(std::span<const float> values);

    int32_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    /// Sample i, 1 <= i <= size(); throws std::out_of_range outside.
    float operator()(int32_t i) const {
        if (i < 1 || i > m_size)
            throw std::out_of_range("sample index out of range");
        return m_data.get()[i - 1];
    }
    /// Writes sample i (detaches a shared buffer first); throws std::out_of_range outside.
    void set(int32_t i, float value);

    /// All samples, sample 1 first.
    std::span<const float> values() const { return {m_data.get(), static_cast<size_t>(m_size)}; }
    /// Writable samples; detaches a shared buffer first.
    std::span<float> mutableData();

    /// Keeps only the first `count` samples (0 <= count <= size()), in the same buffer: for an
    /// array allocated larger than it turned out to be filled.
    void shrink(int32_t count) {
        if (count < 0 || count > m_size)
            throw std::out_of_range("shrink beyond the samples");
        m_size = count;
    }
    /// Releases the samples (size 0).
    void clear() {
        m_data.reset();
        m_size = 0;
    }
    /// True when both arrays use one buffer.
    bool sharesWith(const SampleArray& other) const { return m_data && m_data == other.m_data; }

  private:
    std::shared_ptr<float[]> m_data;
    int32_t m_size = 0;
};

}  // namespace kalvo

#include "sac/sample_array.h"

#include <algorithm>

namespace kalvo {

SampleArray SampleArray::uninitialised(int32_t count) {
    if (count < 0)
        throw std::length_error("negative sample count");
    SampleArray result;
    if (count == 0)
        return result;
    // Not zeroed: the caller fills every value at once (a file read), and long traces are big.
    result.m_data = std::make_shared_for_overwrite<float[]>(static_cast<std::size_t>(count));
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

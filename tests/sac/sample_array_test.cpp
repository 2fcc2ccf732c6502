#include "sac/sample_array.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace kalvo {
namespace {

constexpr int32_t kBig = 3'000'000;  // 12 MB: a buffer that is kept for reuse when freed

/// A freed big buffer is kept and handed to the next array of its size, which starts out as
/// any uninitialised array: every value is the caller's to write, and copies still detach.
TEST(SampleArrayBuffers, BigBuffersAreReusedBySameSizedArrays) {
    const std::size_t before = SampleArray::keptBufferBytes();
    const float* first = nullptr;
    {
        SampleArray a = SampleArray::uninitialised(kBig);
        first = a.values().data();
        for (float& v : a.mutableData())
            v = 1.0f;
    }
    const std::size_t kept = SampleArray::keptBufferBytes();
    EXPECT_GE(kept, before + std::size_t{4} * kBig);

    SampleArray b = SampleArray::uninitialised(kBig - 1000);
    EXPECT_EQ(b.values().data(), first);
    EXPECT_EQ(SampleArray::keptBufferBytes(), before);
    for (float& v : b.mutableData())
        v = 2.0f;
    SampleArray copy = b;
    copy.set(kBig - 1000, 3.0f);
    EXPECT_EQ(b(kBig - 1000), 2.0f);
    EXPECT_EQ(copy(kBig - 1000), 3.0f);
    EXPECT_EQ(copy(1), 2.0f);
    EXPECT_EQ(b.size(), kBig - 1000);

    // Small arrays never go through the store.
    { SampleArray small = SampleArray::uninitialised(1000); }
    EXPECT_EQ(SampleArray::keptBufferBytes(), before);
}

/// An array that no kept buffer fits gives the oldest kept one back, so buffers of one size
/// do not pile up beside a load of another.
TEST(SampleArrayBuffers, AMissGivesAKeptBufferBack) {
    { SampleArray a = SampleArray::uninitialised(kBig); }
    const std::size_t kept = SampleArray::keptBufferBytes();
    ASSERT_GT(kept, 0u);
    SampleArray other = SampleArray::uninitialised(3 * kBig);  // too big for a kept buffer
    EXPECT_LT(SampleArray::keptBufferBytes(), kept);
    other.clear();
    EXPECT_GE(SampleArray::keptBufferBytes(), std::size_t{12} * kBig);
}

}  // namespace
}  // namespace kalvo

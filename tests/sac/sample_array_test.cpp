#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sac/sample_array.h"

namespace kalvo {
namespace {

// Long arrays reuse the buffers of released ones. Every array must still own a buffer of its
// whole size that no live array uses (the sanitizer build catches a buffer that is too short).
TEST(SampleArray, LongArraysTakeReleasedBuffersOnlyWhereTheyFitAndNobodyUsesThem) {
    constexpr int32_t kDay = 8'640'000;  // 34.56 MB
    struct Step {
        int32_t count;  // a new array of this many samples, filled with its step number
        bool releasePrevious;
    };
    const std::vector<Step> steps{
        {kDay, false},      {kDay, true},          {kDay / 4, true},  {kDay * 2, true},
        {kDay + 100, true}, {kDay - 1000, false},  {kDay, false},     {3'000'000, true},
        {kDay * 2, false},  {kDay * 2 - 7, false}, {kDay / 2, false},
    };
    std::vector<SampleArray> live;
    std::vector<float> value;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        SCOPED_TRACE(s);
        if (steps[s].releasePrevious && !live.empty()) {
            live.pop_back();
            value.pop_back();
        }
        SampleArray array = SampleArray::uninitialised(steps[s].count);
        ASSERT_EQ(array.size(), steps[s].count);
        for (float& v : array.mutableData())
            v = static_cast<float>(s);
        live.push_back(std::move(array));
        value.push_back(static_cast<float>(s));
        for (std::size_t i = 0; i < live.size(); ++i) {
            const std::span<const float> values = live[i].values();
            EXPECT_EQ(values.front(), value[i]);
            EXPECT_EQ(values.back(), value[i]);
            EXPECT_EQ(values[values.size() / 2], value[i]);
        }
    }
}

}  // namespace
}  // namespace kalvo

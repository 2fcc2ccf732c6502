#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "signal/statistics.h"
#include "signal/trend_fits.h"

namespace kalvo {
namespace {

SampleArray ramp(int n, float slope) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = slope * static_cast<float>(i) + std::sin(0.1f * i);
    return SampleArray::fromValues(v);
}

void expectSameFit(const std::shared_ptr<const DetrendedSamples>& got, const SampleArray& samples,
                   int32_t npts) {
    const std::optional<DetrendedSamples> want = detrendSamples(samples, npts);
    ASSERT_TRUE(want);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->samples.sharesWith(samples));
    EXPECT_EQ(got->line.intercept, want->line.intercept);
    EXPECT_EQ(got->line.slope, want->line.slope);
    EXPECT_EQ(got->extremes.min, want->extremes.min);
    EXPECT_EQ(got->extremes.max, want->extremes.max);
}

/// Fits asked for ahead, not asked for, and for other samples of the same size all give the
/// fit of the very samples asked about; a fit that fails gives nothing.
TEST(TrendFits, TakeGivesTheFitOfTheSamplesWhetherFittedAheadOrNot) {
    TrendFits fits;
    std::vector<SampleArray> traces;
    for (int k = 0; k < 6; ++k)
        traces.push_back(ramp(200000, 0.001f * static_cast<float>(k + 1)));
    std::vector<TrendFit> asked;
    for (const SampleArray& t : traces)
        asked.push_back(fits.request(t, t.size()));
    // Taken in another order than asked: some are done, some under way, some still queued.
    for (int k : {5, 0, 3, 1, 4, 2})
        expectSameFit(asked[static_cast<std::size_t>(k)].take(traces[k], traces[k].size()),
                      traces[k], traces[k].size());
    // Same values in another buffer: fitted anew, not mixed up with the one asked for.
    const SampleArray other = SampleArray::fromValues(traces[0].values());
    expectSameFit(asked[0].take(other, other.size()), other, other.size());

    // Never asked for: fitted when taken.
    expectSameFit(TrendFit{}.take(traces[2], traces[2].size()), traces[2], traces[2].size());
    const SampleArray one = SampleArray::fromValues(std::vector<float>{1.0f});
    EXPECT_EQ(fits.request(one, 1).take(one, 1), nullptr);  // one sample has no slope
    const SampleArray inf = SampleArray::fromValues(std::vector<float>{1.0f, INFINITY, 3.0f});
    EXPECT_EQ(TrendFit{}.take(inf, 3), nullptr);
}

/// The fits outlive the thread that was to make them: what it did not make is made when taken.
TEST(TrendFits, FitsAskedOfAThreadThatStoppedAreMadeWhenTaken) {
    std::vector<SampleArray> traces;
    for (int k = 0; k < 4; ++k)
        traces.push_back(ramp(300000, 0.002f * static_cast<float>(k + 1)));
    std::vector<TrendFit> asked;
    {
        TrendFits fits;
        for (const SampleArray& t : traces)
            asked.push_back(fits.request(t, t.size()));
    }
    for (std::size_t k = 0; k < traces.size(); ++k)
        expectSameFit(asked[k].take(traces[k], traces[k].size()), traces[k], traces[k].size());

    // Shared, the thread lives as long as a fit asked of it is held, and no longer.
    std::weak_ptr<TrendFits> watched;
    TrendFit held;
    {
        const auto fits = std::make_shared<TrendFits>();
        watched = fits;
        held = fits->request(traces[0], traces[0].size());
    }
    EXPECT_FALSE(watched.expired());
    expectSameFit(held.take(traces[0], traces[0].size()), traces[0], traces[0].size());
    held = {};
    EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace kalvo

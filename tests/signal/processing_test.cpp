/*
 * Checks the chain of mean, trend, taper and Butterworth filter against an outside reference, and
 * the filter cascade against a plain loop. The oracle tests collect OracleCase entries, pass them
 * to runProcessingOracle in one batch and give each result to expectAgrees, which runs the same
 * case through processSamples and designFilter. Other tests cover refusals, labels, cancellation
 * and empty input. Samples come from a repeatable synthetic trace or from a recorded SAC file, so
 * the oracle tests need the data directory as well as the oracle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sac/sac_reader.h"
#include "signal/processing.h"
#include "support/processing_oracle.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

using testing::OracleCase;

// Microseismic-like noise (a fixed pseudo-random sequence), two sines, an offset and a trend.
std::vector<float> noisyTrace(int n) {
    std::vector<float> v(static_cast<std::size_t>(n));
    uint32_t state = 12345;
    for (int i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; with the fixed
        // start every run and every platform gets the same sequence.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 give a number from 0 up to but not including 1, so
        // noise lies in [-0.5, 0.5) and adds at most 150 either way to the trace.
        const double noise = static_cast<double>(state >> 8) / double(1 << 24) - 0.5;
        v[static_cast<std::size_t>(i)] =
            static_cast<float>(800.0 + 0.05 * i + 300.0 * noise + 200.0 * std::sin(0.02 * i) +
                               50.0 * std::sin(1.3 * i));
    }
    return v;
}

std::vector<float> realTrace() {
    const SacRead read = readSacFile(
        (testing::realDataDir() / "BW.BGLD..EHE.D.2008.001.000018.SAC").string(), false);
    // An EXPECT does not stop the function: after a failed read the message is recorded and the
    // caller still gets whatever samples there are.
    EXPECT_TRUE(read.failure.empty()) << read.failure;
    const auto v = read.samples.values();
    // Copies the values out, because the SampleArray they belong to ends with this function.
    return {v.begin(), v.end()};
}

// Lowpass and highpass take their single corner from low, so callers may pass 0 for high. Corners
// are in Hz, not in fractions of the Nyquist frequency.
ProcessingOptions filtered(FilterBand band, double low, double high, int corners, bool zeroPhase) {
    ProcessingOptions o;
    o.filter = FilterChoice{band, low, high, corners, zeroPhase};
    return o;
}

// Every sample within 1e-5 of the oracle's largest absolute value; the sections as scipy's.
void expectAgrees(const OracleCase& c, const testing::OracleResult& oracle) {
    SCOPED_TRACE("delta " + std::to_string(c.delta) + ", " + c.options.label());
    const auto got = processSamples(c.samples, c.delta, c.options);
    // A failed ASSERT leaves only this helper, so the calling loop goes on to the next case.
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), oracle.samples.size());
    double largest = 0.0;
    for (double v : oracle.samples)
        largest = std::max(largest, std::fabs(v));
    // A line fitted through two or three samples leaves nothing but rounding of the input.
    double input = 0.0;
    for (float v : c.samples)
        input = std::max(input, static_cast<double>(std::fabs(v)));
    // The first term scales with the output. Where detrending leaves almost nothing, largest is
    // itself only rounding error and would allow too little, so the second term adds a floor taken
    // from the input: samples near 1000 give about 1e-9.
    const double tolerance = 1e-5 * largest + 1e-12 * input;
    double worst = 0.0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < got->size(); ++i) {
        const double error = std::fabs((*got)[i] - oracle.samples[i]);
        if (error > worst) {
            worst = error;
            at = i;
        }
    }
    EXPECT_LE(worst, tolerance) << "worst at sample " << at;

    if (c.options.filter) {
        // Sections are compared one by one in sequence, so their order and the split of the gain
        // among them must match too, not just the overall response.
        const auto sections = designFilter(*c.options.filter, c.delta);
        ASSERT_EQ(sections.size(), oracle.sections.size());
        for (std::size_t s = 0; s < sections.size(); ++s)
            for (std::size_t k = 0; k < 6; ++k)
                EXPECT_NEAR(sections[s][k], oracle.sections[s][k],
                            1e-9 * std::max(1.0, std::fabs(oracle.sections[s][k])))
                    << "section " << s << " coefficient " << k;
    }
}

// Every band, 1, 2, 4 and 8 corners, both phases, at sample intervals of 0.01 s to 1 s, with
// the corners placed at the same fractions of each Nyquist frequency; and the real recording
// (200 Hz) through the same filters at 1-10 Hz.
TEST(ProcessingOracle, EveryFilterMatchesScipy) {
    std::vector<OracleCase> cases;
    const std::vector<float> synthetic = noisyTrace(5000);
    struct Band {
        FilterBand band;
        double low;  // fractions of the Nyquist frequency
        double high;
    };
    const Band bands[] = {{FilterBand::Lowpass, 0.2, 0.0},
                          {FilterBand::Highpass, 0.05, 0.0},
                          {FilterBand::Bandpass, 0.04, 0.3},
                          {FilterBand::Bandstop, 0.1, 0.35}};
    for (double delta : {0.01, 0.05, 1.0})
        for (const Band& b : bands)
            for (int corners : {1, 2, 4, 8})
                for (bool zeroPhase : {true, false}) {
                    // The same fractions give different corners in Hz: at 0.01 s the Nyquist
                    // frequency is 50 Hz and the bandpass runs from 2 to 15 Hz, at 1 s it is 0.5
                    // Hz and the band is 0.02 to 0.15 Hz.
                    const double nyquist = 0.5 / delta;
                    cases.push_back(
                        {synthetic, delta,
                         filtered(b.band, b.low * nyquist, b.high * nyquist, corners, zeroPhase)});
                }
    const std::vector<float> real = realTrace();
    for (FilterBand band :
         {FilterBand::Lowpass, FilterBand::Highpass, FilterBand::Bandpass, FilterBand::Bandstop})
        for (bool zeroPhase : {true, false}) {
            // The lowpass sits at 1 Hz, the highpass at 10 Hz, and the two band filters use both
            // corners.
            ProcessingOptions o =
                filtered(band, band == FilterBand::Highpass ? 10.0 : 1.0, 10.0, 4, zeroPhase);
            o.demean = true;
            o.taper = 0.05;
            cases.push_back({real, 0.005, o});
        }
    const auto results = testing::runProcessingOracle(cases);
    // Results are matched to cases by position, so the counts must agree before either is indexed.
    ASSERT_EQ(results.size(), cases.size());
    for (std::size_t n = 0; n < cases.size(); ++n)
        expectAgrees(cases[n], results[n]);
}

// Mean, trend and taper alone and together, on traces whose length makes the taper's halves
// meet (2, 3, 10 samples at half the trace) or not, and on the real recording.
TEST(ProcessingOracle, MeanTrendAndTaperMatchNumpy) {
    std::vector<OracleCase> cases;
    const std::vector<float> real = realTrace();
    for (const std::vector<float>& trace :
         {noisyTrace(1001), noisyTrace(10), noisyTrace(3), noisyTrace(2), real}) {
        // The bits of mask choose the steps, and 1 to 7 covers each combination except none at
        // all: 5, for example, is demean with taper.
        for (int mask = 1; mask < 8; ++mask) {
            ProcessingOptions o;
            o.demean = (mask & 1) != 0;
            o.detrend = (mask & 2) != 0;
            if (mask & 4)
                o.taper = 0.05;
            cases.push_back({trace, 0.01, o});
        }
        ProcessingOptions half;
        // A fraction of 0.5 is the largest used here; 0.6 is refused in the test of options out of
        // range.
        half.taper = 0.5;
        cases.push_back({trace, 0.01, half});
        ProcessingOptions all = filtered(FilterBand::Bandpass, 1.0, 10.0, 4, true);
        // The steps and the filter run together here, down to traces of two samples, far shorter
        // than the filter's response.
        all.demean = all.detrend = true;
        all.taper = 0.1;
        cases.push_back({trace, 0.01, all});
    }
    const auto results = testing::runProcessingOracle(cases);
    ASSERT_EQ(results.size(), cases.size());
    for (std::size_t n = 0; n < cases.size(); ++n)
        expectAgrees(cases[n], results[n]);
}

// The cascade runs in blocks, two halves side by side: every length about the block edges and
// every number of sections give what the textbook loop gives (each sample through each
// section in turn), forward and backward.
TEST(Processing, SectionsInBlocksGiveTheTextbookCascade) {
    // Each section keeps two delayed values in z and hands its output on through v, so section s +
    // 1 filters what section s produced. The coefficients are b0, b1, b2, a0, a1, a2; c[3] is not
    // read, since the recursion takes a0 to be 1.
    auto textbook = [](const std::vector<SecondOrderSection>& sections, std::vector<double> x,
                       bool backward) {
        // Running backward is the forward loop over the reversed samples, with the result turned
        // round again; the state starts at zero at the last sample.
        if (backward)
            std::reverse(x.begin(), x.end());
        std::vector<double> z(2 * sections.size(), 0.0);
        for (double& v : x) {
            for (std::size_t s = 0; s < sections.size(); ++s) {
                const SecondOrderSection& c = sections[s];
                const double y = c[0] * v + z[2 * s];
                // z[2 * s] has to be updated before z[2 * s + 1], because it uses that value from
                // the previous sample. Both need the section's input, so v is overwritten only
                // after them.
                z[2 * s] = c[1] * v - c[4] * y + z[2 * s + 1];
                z[2 * s + 1] = c[2] * v - c[5] * y;
                v = y;
            }
        }
        if (backward)
            std::reverse(x.begin(), x.end());
        return x;
    };
    const std::vector<float> noise = noisyTrace(4200);
    for (int corners : {1, 2, 3, 5, 10}) {
        for (FilterBand band : {FilterBand::Lowpass, FilterBand::Bandpass}) {
            // Corners are fractions of the Nyquist frequency here, with no sample interval
            // involved: one for the lowpass, two for the bandpass.
            const std::vector<double> wn = band == FilterBand::Lowpass
                                               ? std::vector<double>{0.1}
                                               : std::vector<double>{0.1, 0.4};
            const auto sections = designButterworth(band, corners, wn);
            // One sample less, exactly and one more than 1024, then 2048 and one more, besides the
            // shortest inputs and the whole trace of 4200.
            for (std::size_t n : {1u, 2u, 1023u, 1024u, 1025u, 2048u, 2049u, 4200u}) {
                const std::vector<double> x(noise.begin(),
                                            noise.begin() + static_cast<std::ptrdiff_t>(n));
                for (bool backward : {false, true}) {
                    SCOPED_TRACE(std::to_string(sections.size()) + " sections, " +
                                 std::to_string(n) + " samples" + (backward ? ", backward" : ""));
                    const std::vector<double> want = textbook(sections, x, backward);
                    std::vector<double> got = x;
                    if (backward)
                        applySectionsBackward(sections, got);
                    else
                        applySections(sections, got);
                    double largest = 0.0;
                    for (double v : want)
                        largest = std::max(largest, std::fabs(v));
                    // The allowed error is relative to the largest output, not to each sample, so
                    // samples near a zero crossing are not held to a tighter bound.
                    for (std::size_t i = 0; i < n; ++i)
                        ASSERT_NEAR(got[i], want[i], 1e-12 * largest) << "sample " << i;
                }
            }
        }
    }
}

// A corner at or above the trace's Nyquist frequency, and options wrong whatever the trace,
// are refused with a reason before anything is computed.
TEST(Processing, RefusesCornersAtOrAboveNyquistAndOptionsOutOfRange) {
    const std::vector<float> samples = noisyTrace(100);
    struct Case {
        ProcessingOptions options;
        double delta;
        std::string reason;
    };
    ProcessingOptions badTaper;
    badTaper.taper = 0.6;
    // At 0.01 s the Nyquist frequency is 50 Hz, and a corner of exactly 50 is already refused; at
    // 1 s the same holds for 0.5 Hz. A NaN corner has to fall under the \"above 0 Hz\" refusal.
    // The reason is looked up as part of the message, so the words around it may change.
    const Case cases[] = {
        {filtered(FilterBand::Lowpass, 50.0, 0.0, 4, true), 0.01, "Nyquist"},
        {filtered(FilterBand::Highpass, 60.0, 0.0, 4, true), 0.01, "Nyquist"},
        {filtered(FilterBand::Bandpass, 1.0, 50.0, 4, true), 0.01, "Nyquist"},
        {filtered(FilterBand::Bandstop, 0.1, 0.5, 4, true), 1.0, "Nyquist"},
        {filtered(FilterBand::Bandpass, 10.0, 1.0, 4, true), 0.01, "below the high"},
        {filtered(FilterBand::Bandpass, 0.0, 1.0, 4, true), 0.01, "above 0 Hz"},
        {filtered(FilterBand::Lowpass, NAN, 0.0, 4, true), 0.01, "above 0 Hz"},
        {filtered(FilterBand::Lowpass, 1.0, 0.0, 0, true), 0.01, "1 to 10"},
        {filtered(FilterBand::Lowpass, 1.0, 0.0, 11, true), 0.01, "1 to 10"},
        {filtered(FilterBand::Lowpass, 1.0, 0.0, 4, true), 0.0, "sample interval"},
        {badTaper, 0.01, "taper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        try {
            processSamples(samples, c.delta, c.options);
            // Reached only when nothing was thrown; without it, options that were wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << "not refused";
        } catch (const ProcessingRefused& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // Just below Nyquist is a filter.
    EXPECT_TRUE(processSamples(samples, 0.01, filtered(FilterBand::Lowpass, 49.9, 0, 4, true)));
}

TEST(Processing, LabelSaysWhatIsDone) {
    EXPECT_EQ(ProcessingOptions{}.label(), "");
    EXPECT_FALSE(ProcessingOptions{}.active());
    EXPECT_EQ(filtered(FilterBand::Bandpass, 1, 10, 4, true).label(), "BP 1-10 Hz, 4, zero-phase");
    // A highpass has one corner, so the 0 passed for high does not show in the text.
    EXPECT_EQ(filtered(FilterBand::Highpass, 0.5, 0, 2, false).label(), "HP 0.5 Hz, 2, causal");
    ProcessingOptions all = filtered(FilterBand::Bandstop, 0.25, 2.5, 8, true);
    all.demean = all.detrend = true;
    all.taper = 0.05;
    EXPECT_EQ(all.label(), "demean, detrend, taper 0.05, BS 0.25-2.5 Hz, 8, zero-phase");
}

// A computation asked to stop gives nothing; the empty trace gives an empty one.
TEST(Processing, StopsWhenCancelledAndTakesEmptyTraces) {
    // The flag is already set before the call, so the outcome does not depend on timing.
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(processSamples(noisyTrace(1000), 0.01,
                                filtered(FilterBand::Bandpass, 1, 10, 4, true), &cancel));
    ProcessingOptions all = filtered(FilterBand::Bandpass, 1, 10, 4, true);
    all.demean = all.detrend = true;
    all.taper = 0.05;
    const auto empty = processSamples({}, 0.01, all);
    // An empty trace is a finished computation: the optional holds a vector without samples,
    // unlike the cancelled case, where it holds nothing.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace kalvo

/*
 * Runs the command-line program on a temporary folder of three traces and reads back what it
 * wrote. The first test applies one set of processing options in three runs, has a scipy-based
 * oracle process the same raw samples, and then uses the checked big-endian copy as the reference
 * for the cut file and the text export. The second test passes options that must be turned down
 * and compares the folder's contents before and after. The fixture builds a new folder for each
 * test, so the outputs of one test never reach the other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sac/sac_reader.h"
#include "signal/processing.h"
#include "support/kalvo_run.h"
#include "support/processing_oracle.h"
#include "support/recorded_time.h"
#include "support/test_support.h"
#include "synth/synth.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::KalvoRun;
using testing::runKalvo;

// Serves both as the fixture file to copy and as the stem from which the names of the output files
// are derived.
constexpr const char* kReal = "BW.BGLD..EHE.D.2008.001.000018.SAC";

// Uses EXPECT because a function that returns a value cannot hold an ASSERT; after a failed read
// the caller goes on with whatever was read.
SacRead readOrFail(const fs::path& path) {
    SacRead read = readSacFile(path.string(), false);
    EXPECT_TRUE(read.failure.empty()) << path << ": " << read.failure;
    return read;
}

// Copies the samples into a vector, the form in which the oracle and the comparisons below take
// them.
std::vector<float> valuesOf(const SacRead& read) {
    const auto v = read.samples.values();
    return {v.begin(), v.end()};
}

// Returns the first match in directory order, which is unspecified, so the folder should hold one
// subfolder with this ending. Without a match the failure is recorded and an empty path comes
// back, while the test goes on.
fs::path onlyFolderNamed(const fs::path& folder, const std::string& ending) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_directory() && entry.path().filename().string().ends_with(ending))
            return entry.path();
    ADD_FAILURE() << "no folder ending in " << ending << " in " << folder;
    return {};
}

// The real recording (200 Hz), a synthetic event at 100 Hz, and a 1 Hz trace whose Nyquist
// frequency lies below the band.
class ProcessingCli : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running. The event begins at 00:00:20 and
    // lasts 240 s, to 00:04:20, so the cut from 00:01:00 to 00:02:30 lies well inside it.
    void SetUp() override {
        ASSERT_TRUE(testing::copyFixtures(testing::realDataDir(), {kReal}, folder));
        synth::SynthTrace event;
        event.station = "KLV1";
        event.component = "HHZ";
        event.year = 2008;
        event.jday = 1;
        event.hour = 0;
        event.minute = 0;
        event.second = 20;
        event.duration = 240.0;
        event.pArrival = 60.0;
        event.sArrival = 75.0;
        synth::writeTrace((folder / "KLV1.HHZ.SAC").string(), event);
        // Copied from the event after its times are set. One sample a second gives a Nyquist
        // frequency of 0.5 Hz, below even the lower corner of 1 Hz.
        synth::SynthTrace slow = event;
        slow.station = "SLOW";
        slow.component = "LHZ";
        slow.delta = 1.0;
        synth::writeTrace((folder / "SLOW.LHZ.SAC").string(), slow);
    }

    // Must stay above folder: members are initialised in the order of declaration, and folder
    // takes its path from dir.
    testing::TempDir dir;
    fs::path folder = dir.path();
    testing::LogCapture log;
};

// What the tools write with a band-pass: the big-endian copies hold every sample of each trace
// as scipy filters it; each cut file is exactly the matching part of them, with the statistics
// of what it holds; the text export gives them to seven digits. The trace that cannot take the
// band is left out with one line naming its Nyquist frequency.
TEST_F(ProcessingCli, CutConvertAndTextAgreeWithScipy) {
    // Appended to each run and repeated as ProcessingOptions for the oracle further down; change
    // both together.
    const std::vector<std::string> band = {"--bandpass", "1", "10", "--demean", "--taper", "0.05"};
    // The ASSERT leaves only this lambda, not the test. Status 1 together with a single error line
    // means that one trace was left out while the others were still written.
    auto run = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), band.begin(), band.end());
        const KalvoRun r = runKalvo(arguments);
        EXPECT_EQ(r.status, 1) << r.err;
        ASSERT_EQ(r.errLines().size(), 1u) << r.err;
        EXPECT_NE(r.err.find("SLOW.LHZ.SAC"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Nyquist"), std::string::npos) << r.err;
    };
    run({"convert", folder.string(), "--to", "big-endian"});
    run({"cut", folder.string(), "--start", "2008-01-01T00:01:00", "--end", "2008-01-01T00:02:30"});
    run({"convert", folder.string(), "--to", "text"});
    ProcessingOptions options;
    options.demean = true;
    options.taper = 0.05;
    // The 4 and the true are not given on the command line, so agreement with the oracle also pins
    // the program's defaults for them.
    options.filter = FilterChoice{FilterBand::Bandpass, 1.0, 10.0, 4, true};

    const fs::path ux = onlyFolderNamed(folder, "ux");
    const fs::path txt = onlyFolderNamed(folder, "txt");
    const fs::path cut = folder / "cut01";
    for (const std::string& name : {std::string(kReal), std::string("KLV1.HHZ.SAC")}) {
        SCOPED_TRACE(name);
        const SacRead raw = readOrFail(folder / name);
        const SacRead whole = readOrFail(ux / (name + ".ux"));
        EXPECT_TRUE(whole.bigEndian);
        const std::vector<float> processed = valuesOf(whole);

        const auto oracle = testing::runProcessingOracle(
            {{valuesOf(raw), static_cast<double>(raw.header.delta), options}});
        ASSERT_EQ(oracle.size(), 1u);
        ASSERT_EQ(oracle[0].samples.size(), processed.size());
        // The tolerance is a share of the largest oracle value: with a peak of 2000 a sample may
        // differ by 0.02. A tolerance relative to each sample would fail near the zero crossings.
        double largest = 0.0;
        for (double v : oracle[0].samples)
            largest = std::max(largest, std::fabs(v));
        for (std::size_t i = 0; i < processed.size(); ++i)
            ASSERT_NEAR(processed[i], oracle[0].samples[i], 1e-5 * largest) << "sample " << i;
        // Compared exactly, because the extremes must be those of the stored float samples.
        EXPECT_EQ(whole.header.depmax, *std::max_element(processed.begin(), processed.end()));
        EXPECT_EQ(whole.header.depmin, *std::min_element(processed.begin(), processed.end()));

        // The cut: the samples of the copy from the one recorded at the cut's first time on.
        fs::path cutFile;
        // The cut file's name starts with the name of its source, so the prefix is enough to find
        // it.
        for (const auto& entry : fs::directory_iterator(cut))
            if (entry.path().filename().string().starts_with(name))
                cutFile = entry.path();
        ASSERT_FALSE(cutFile.empty());
        const SacRead part = readOrFail(cutFile);
        const std::vector<float> cutValues = valuesOf(part);
        // Distance in samples between the first sample of the trace and that of the cut. For the
        // synthetic trace, 40 s at 0.01 s a sample gives about 4000.
        const long double offset =
            (testing::recordedSeconds(part.header, 0) - testing::recordedSeconds(raw.header, 0)) /
            static_cast<long double>(raw.header.delta);
        const auto first = static_cast<std::size_t>(std::llround(offset));
        // The cut must begin on a sample of the trace, to within a thousandth of the sample
        // interval.
        EXPECT_NEAR(static_cast<double>(offset - static_cast<long double>(first)), 0.0, 1e-3);
        // Has to stop the test before std::equal, which would otherwise read past the end of
        // processed.
        ASSERT_LE(first + cutValues.size(), processed.size());
        // Exact equality holds only if the whole trace is processed before it is cut; filtering
        // the cut piece alone would change the values near its edges.
        EXPECT_TRUE(std::equal(cutValues.begin(), cutValues.end(),
                               processed.begin() + static_cast<std::ptrdiff_t>(first)));
        EXPECT_EQ(part.header.npts, static_cast<int32_t>(cutValues.size()));
        EXPECT_EQ(part.header.depmax, *std::max_element(cutValues.begin(), cutValues.end()));
        EXPECT_EQ(part.header.depmin, *std::min_element(cutValues.begin(), cutValues.end()));
        double sum = 0.0;
        for (float v : cutValues)
            sum += v;
        EXPECT_NEAR(part.header.depmen, sum / static_cast<double>(cutValues.size()),
                    1e-4 * part.header.depmax);

        // The text export, 12 lines of header information, then one value a line.
        std::string upper = name;
        // The text file carries the source name in capitals. The unsigned char parameter matters
        // because toupper is undefined for negative values.
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::ifstream text(txt / (upper + ".txt"));
        ASSERT_TRUE(text) << "no text file " << upper;
        std::string line;
        for (int k = 0; k < 12; ++k)
            std::getline(text, line);
        std::size_t i = 0;
        for (; std::getline(text, line); ++i) {
            ASSERT_LT(i, processed.size());
            // Rounding to seven digits changes a value by at most 5e-7 of itself. The tiny added
            // term keeps the tolerance above zero when the sample is zero.
            ASSERT_NEAR(std::stod(line), processed[i], 1e-6 * std::fabs(processed[i]) + 1e-30)
                << "line " << 13 + i;
        }
        EXPECT_EQ(i, processed.size());
    }
    // Nothing of the refused trace.
    for (const fs::path& out : {ux, cut, txt})
        for (const auto& entry : fs::directory_iterator(out))
            EXPECT_EQ(entry.path().filename().string().find("SLOW"), std::string::npos);
}

// Processing options that cannot be run are refused before the folder is touched.
TEST_F(ProcessingCli, WrongProcessingOptionsAreUsageErrors) {
    const auto before = testing::folderContents(folder.string());
    const std::string f = folder.string();
    // Among the rows are filter details without a filter, a band with one corner or with its
    // corners reversed, two filters at once, and processing combined with overwriting.
    const std::vector<std::vector<std::string>> cases = {
        {"cut", f, "--from", "0", "--to", "60", "--corners", "4"},
        {"cut", f, "--from", "0", "--to", "60", "--causal"},
        {"cut", f, "--from", "0", "--to", "60", "--bandpass", "1"},
        {"cut", f, "--from", "0", "--to", "60", "--bandpass", "10", "1"},
        {"cut", f, "--from", "0", "--to", "60", "--lowpass", "x"},
        {"cut", f, "--from", "0", "--to", "60", "--lowpass", "1", "--highpass", "2"},
        {"cut", f, "--from", "0", "--to", "60", "--lowpass", "1", "--corners", "11"},
        {"cut", f, "--from", "0", "--to", "60", "--lowpass", "1", "--corners", "2.5"},
        {"cut", f, "--from", "0", "--to", "60", "--taper", "0.7"},
        {"cut", f, "--from", "0", "--to", "60", "--lowpass", "1", "--overwrite"},
        {"convert", f, "--to", "big-endian", "--overwrite", "--demean"},
    };
    for (const auto& arguments : cases) {
        std::string shown;
        for (const std::string& a : arguments)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const KalvoRun r = runKalvo(arguments);
        // Status 2 marks a usage error, as opposed to the 1 returned when a trace is left out.
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.errLines().size(), 1u) << r.err;
    }
    EXPECT_EQ(testing::folderContents(folder.string()), before);
    const KalvoRun help = runKalvo({"cut", "--help"});
    EXPECT_NE(help.out.find("--bandpass F1 F2"), std::string::npos);
}

}  // namespace
}  // namespace kalvo

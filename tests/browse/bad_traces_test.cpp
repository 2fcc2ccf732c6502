// One trace with an impossible start or length leaves the others on their common time axis.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/folder_scan.h"
#include "browse/loading.h"
#include "browse/range_selection.h"
#include "browse_fixtures.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

using testing::LogCapture;
using testing::RecordingView;
using testing::startsWith;
using testing::TempDir;
using testing::TinySac;

// The constructor runs the whole folder change, scan and load, so the state is ready to check once
// built. The view holds a reference to s, so s has to stay declared before it.
struct Browsed {
    BrowseState s;
    RecordingView view{s};
    explicit Browsed(const TempDir& dir) { changeFolder(s, view, dir.path().string()); }
};

TEST(TimeAxis, TracesWithoutAValidStartOrLengthAreLeftBlankAndTheOthersPlaced) {
    // Two good traces in different minutes; the axis they give alone.
    const auto writeGood = [](const TempDir& dir) {
        // The scan lists files by name, so a_good and z_good enclose the bad files b_ to e_: they
        // are traces 0 and 1 on their own, but 0 and 5 in the mixed folder.
        TinySac().station("GOOD", "BHZ").start(12, 5, 37).length(600).write(dir.file("a_good"));
        TinySac().station("GOOD", "BHN").start(12, 7, 2).length(900).write(dir.file("z_good"));
    };
    TempDir goodOnly;
    writeGood(goodOnly);
    LogCapture goodLog;
    const Browsed alone(goodOnly);
    ASSERT_EQ(alone.s.traceCount(), 2);
    ASSERT_TRUE(goodLog.lines().empty());

    TempDir mixed;
    writeGood(mixed);
    TinySac hour24;
    hour24.start(24, 0, 0);
    hour24.write(mixed.file("b_hour24"));
    TinySac day366;
    // 2019 is not a leap year, so its last day is 365 and day 366 names no date.
    day366.header.nzyear = 2019;
    day366.header.nzjday = 366;
    day366.write(mixed.file("c_day366_of_2019"));
    TinySac second75;
    second75.start(12, 5, 75);
    second75.write(mixed.file("d_second75"));
    TinySac endless;
    // Three samples 1e30 s apart make about 3e30 s, finite as a float but far beyond a 64-bit
    // integer.
    endless.header.delta = 1.0e30f;
    endless.write(mixed.file("e_delta_times_npts_overflows"));
    LogCapture log;
    const Browsed b(mixed);
    const BrowseState& s = b.s;
    ASSERT_EQ(s.traceCount(), 6);
    EXPECT_EQ(testing::axisReferenceText(s), testing::axisReferenceText(alone.s));
    EXPECT_EQ(s.timeAxisEnd, alone.s.timeAxisEnd);
    EXPECT_EQ(s.traces.at(0).startSec, alone.s.traces.at(0).startSec);
    EXPECT_EQ(s.traces.at(5).startSec, alone.s.traces.at(1).startSec);
    EXPECT_EQ(s.traces.at(0).original.size(), 600);
    EXPECT_EQ(s.traces.at(5).original.size(), 900);
    // The bad ones: listed, their headers read, a blank row each.
    for (int32_t i = 1; i <= 4; ++i) {
        EXPECT_TRUE(s.traceAt(i).original.empty()) << i;
        // npts keeps the header's three samples although none is held, so it can't stand in for
        // the size of original.
        EXPECT_EQ(s.traceAt(i).sac.npts, 3) << i;
    }
    EXPECT_EQ(b.view.drawnSampleCounts, (std::vector<int32_t>{600, 0, 0, 0, 0, 900}));
    EXPECT_TRUE(b.view.reached(BrowseStage::TracesLoaded));

    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 4u);
    const char* names[] = {"b_hour24", "c_day366_of_2019", "d_second75",
                           "e_delta_times_npts_overflows"};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(startsWith(messages[k], "AdjustBeginningTimeN")) << messages[k];
        // The prefix has 20 characters, so index 20 is the one right behind it.
        EXPECT_NE(messages[k][20], ' ') << messages[k];
        EXPECT_NE(messages[k].find(mixed.file(names[k])), std::string::npos) << messages[k];
    }
}

TEST(RangeSelection, TheBandOfTheLargestFiniteSamplesHasAFiniteHeight) {
    struct ScaleView : RecordingView {
        using RecordingView::RecordingView;
        // Stays 0 when no change brings a startScale, and then the check at the end fails.
        double height = 0.0;
        void selectionChanged(const SelectionChange& change) override {
            RecordingView::selectionChanged(change);
            if (change.startScale)
                height = change.startScale->height;
        }
    };
    BrowseState s;
    ScaleView view(s);
    s.resetTraces(1);
    CutTexts boxes{"0", "0", "0"};
    s.traces.at(0).sac.delta = 0.01f;
    s.traces.at(0).sac.npts = 3;
    // The span is 6.8e38, about twice the largest float, so float arithmetic would give infinity.
    // The expected height widens 3.4e38f to double before doubling it for the same reason.
    s.traces.at(0).display = SampleArray::fromValues(std::vector<float>{-3.4e38f, 0.0f, 3.4e38f});
    selectionMousePressed(s, view, boxes, 0, 2, 0.0);
    EXPECT_DOUBLE_EQ(view.height, 2.0 * static_cast<double>(3.4e38f));
}

}  // namespace
}  // namespace kalvo

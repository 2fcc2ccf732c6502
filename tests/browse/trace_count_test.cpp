// The largest folder the 16-bit trace count holds: 32,767 traces are listed, loaded, reset and
// drawn by a selection over all of them; no loop over the traces wraps.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "browse/browse_fixtures.h"
#include "browse/folder_scan.h"
#include "browse/loading.h"
#include "browse/range_selection.h"
#include "browse/zoom_reset.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

constexpr int kRight = 2;
// Beyond the 16-bit counts of old: every file of a large folder lists, loads and draws.
constexpr int32_t kMost = 40000;

class CountingView : public testing::RecordingView {
  public:
    using RecordingView::RecordingView;
    int drawn = 0;
    int32_t lastDrawn = 0;
    void traceDrawn(const TraceDrawing& drawing, DrawnAs as) override {
        RecordingView::traceDrawn(drawing, as);
        if (as != DrawnAs::Redrawn)
            return;
        ++drawn;
        lastDrawn = drawing.trace;
    }
};

TEST(TraceCount, FortyThousandTraces) {
    testing::TempDir dir;
    testing::LogCapture log;
    testing::TinySac().length(8).write(dir.file("f00000"));
    // Names for one small file: hard links cost no space.
    for (int i = 1; i < kMost; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d", i);
        ASSERT_EQ(link(dir.file("f00000").c_str(), dir.file(name).c_str()), 0);
    }
    BrowseState s;
    CountingView view(s);
    changeFolder(s, view, dir.path().string());
    ASSERT_EQ(s.traceCount(), kMost);
    EXPECT_EQ(s.listedFiles.size(), static_cast<size_t>(kMost));
    EXPECT_TRUE(view.reached(BrowseStage::FilesListed)) << "the tools on, the \"Files\" page";
    EXPECT_EQ(static_cast<int32_t>(s.traces.size()), kMost);
    EXPECT_EQ(s.traceAt(kMost - 1).original.size(), 8);
    EXPECT_EQ(s.traceAt(kMost - 1).startSec, 37);
    EXPECT_EQ(view.traceRowCount, kMost);
    EXPECT_EQ(testing::axisReferenceText(s), "2020.04.09 12:05:00");
    EXPECT_TRUE(view.reached(BrowseStage::TracesLoaded));
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();

    resetAllTraces(s, view);
    EXPECT_EQ(view.traceRowCount, kMost);
    EXPECT_EQ(view.drawnSampleCounts.size(), 2u * kMost) << "every trace drawn again";

    s.zoomAll = true;
    CutTexts boxes{"0", "0", "0"};
    selectionMousePressed(s, view, boxes, kMost - 1, kRight, 0.02);
    selectionMouseMoved(s, view, boxes, kMost - 1, kRight, 0.06);
    selectionMouseReleased(s, view, kMost - 1, kRight);
    EXPECT_EQ(view.drawn, kMost);
    EXPECT_EQ(view.lastDrawn, kMost - 1);
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

}  // namespace
}  // namespace kalvo

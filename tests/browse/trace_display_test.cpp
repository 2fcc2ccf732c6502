// The zoom, reset and range-selection procedures against a recording view: which trace is
// drawn where, with which sample positions, and what the state and the range texts become.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "browse/browse_fixtures.h"
#include "browse/range_selection.h"
#include "browse/zoom_reset.h"
#include "signal/statistics.h"
#include "support/test_support.h"
#include "trace/selection_texts.h"

namespace kalvo {
namespace {

constexpr int kLeft = 1;
constexpr int kRight = 2;

/// A RecordingView that also records the windowed drawings.
class DisplayView : public testing::RecordingView {
  public:
    using RecordingView::RecordingView;
    struct Drawing {
        int32_t trace, row;
        int32_t iBegin, iEnd;
        SampleArray samples;
        std::shared_ptr<const DetrendedSamples> trend;
        /// Sample i as drawn: less the line when there is one.
        float drawn(int32_t i) const {
            return trend ? trend->line.less(samples(i), i) : samples(i);
        }
    };
    std::vector<Drawing> drawings;
    void traceDrawn(const TraceDrawing& d, DrawnAs as) override {
        RecordingView::traceDrawn(d, as);
        if (as == DrawnAs::Redrawn)
            drawings.push_back({d.trace, d.row, d.iBegin, d.iEnd, d.samples, d.detrended});
    }
    /// The last vertical scale given to a picture: its top and height.
    double scaleTop = 0.0, scaleHeight = 0.0;
    /// The band changes reported, as "started k at x", "moved k to x", "hidden k".
    std::vector<std::string> bands;
    void selectionChanged(const SelectionChange& change) override {
        RecordingView::selectionChanged(change);
        std::ostringstream band;
        band << change.x;
        const std::string row = std::to_string(change.row);
        if (change.band == SelectionChange::Band::Started)
            bands.push_back("started " + row + " at " + band.str());
        else if (change.band == SelectionChange::Band::Moved)
            bands.push_back("moved " + row + " to " + band.str());
        else if (change.band == SelectionChange::Band::Hidden)
            bands.push_back("hidden " + row);
        if (change.startScale) {
            scaleTop = change.startScale->top;
            scaleHeight = change.startScale->height;
        }
    }
};

/// A session with traces of the given sample intervals, `seconds` long each, loaded.
struct Loaded {
    BrowseState s;
    DisplayView view{s};
    /// The three selection boxes, as the window holds them.
    CutTexts boxes{"0", "0", "0"};
    explicit Loaded(std::vector<float> deltas, int seconds = 600) {
        s.resetTraces(static_cast<int32_t>(deltas.size()));
        s.listedFiles.resize(deltas.size());
        for (int32_t i = 0; i < s.traceCount(); ++i) {
            SacHeader& h = s.traceAt(i).sac;
            h.delta = deltas[static_cast<size_t>(i)];
            h.npts = static_cast<int32_t>(seconds / h.delta + 0.5);
            h.e = static_cast<float>(seconds);
            std::vector<float> values(static_cast<size_t>(h.npts));
            for (size_t j = 0; j < values.size(); ++j)
                values[j] = static_cast<float>(j % 7) + 0.25f * static_cast<float>(j);
            s.traceAt(i).original = SampleArray::fromValues(values);
            s.traceAt(i).display = s.traceAt(i).original;
            s.traceAt(i).view.gain = 1.0f;
        }
        s.currentIndex = 0;
    }
};

TEST(RangeSelection, ThePressAndTheMoveOfTheWorkedExample) {
    Loaded t({0.01f});
    BrowseState& s = t.s;
    selectionMousePressed(s, t.view, t.boxes, 0, kRight, 12.3);
    EXPECT_TRUE(s.selection.dragging);
    EXPECT_EQ(s.traces.at(0).view.window.start, 12);
    EXPECT_EQ(t.view.bands.back(), "started 0 at 12.3");
    EXPECT_EQ(t.boxes, (CutTexts{"12.000", "0", "-12"}));
    EXPECT_EQ(s.selection, (Selection{{12.0, 0.0}, -12.0, true})) << "what the texts say";
    // The vertical frame is the trace's own minimum and maximum.
    const float least =
        minOfSamples(s.traces.at(0).display, 1, s.traces.at(0).sac.npts, testing::errorLog());
    const float most =
        maxOfSamples(s.traces.at(0).display, 1, s.traces.at(0).sac.npts, testing::errorLog());
    EXPECT_EQ(t.view.scaleTop, most);
    EXPECT_EQ(t.view.scaleHeight, static_cast<double>(most) - least);

    selectionMouseMoved(s, t.view, t.boxes, 0, kRight, 20.6);
    EXPECT_EQ(s.traces.at(0).view.window.end, 21);
    EXPECT_TRUE(s.traces.at(0).view.zoomed);
    EXPECT_EQ(t.view.bands.back(), "moved 0 to 20.6");
    EXPECT_EQ(t.boxes, (CutTexts{"12.000", "21", "9.000"}));
    EXPECT_EQ(s.selection, (Selection{{12.0, 21.0}, 9.0, true}));
    EXPECT_TRUE(t.view.drawings.empty());

    // Left of the start the band stays 1 s wide.
    selectionMouseMoved(s, t.view, t.boxes, 0, kRight, 4.0);
    EXPECT_EQ(s.traces.at(0).view.window.end, 13);
    EXPECT_EQ(t.view.bands.back(), "moved 0 to 4");

    selectionMouseReleased(s, t.view, 0, kRight);
    EXPECT_FALSE(s.selection.dragging);
    EXPECT_EQ(t.view.bands.back(), "hidden 0");
    ASSERT_EQ(t.view.drawings.size(), 1u);
    EXPECT_EQ(t.view.drawings[0].iBegin, 1200);
    EXPECT_EQ(t.view.drawings[0].iEnd, 1300);
    EXPECT_EQ(t.view.busyDepth, 0);
}

TEST(RangeSelection, ZoomAllDrawsEveryTraceThroughTheSameSeconds) {
    Loaded t({0.01f, 0.02f});
    BrowseState& s = t.s;
    s.zoomAll = true;
    // Dragged on the second row; its range serves both traces.
    selectionMousePressed(s, t.view, t.boxes, 1, kRight, 12.0);
    selectionMouseMoved(s, t.view, t.boxes, 1, kRight, 21.0);
    selectionMouseReleased(s, t.view, 1, kRight);
    ASSERT_EQ(t.view.drawings.size(), 2u);
    EXPECT_EQ(t.view.drawings[0].trace, 0);
    EXPECT_EQ(t.view.drawings[0].row, 0);
    EXPECT_EQ(t.view.drawings[0].iBegin, 1200);
    EXPECT_EQ(t.view.drawings[0].iEnd, 2100);
    EXPECT_EQ(t.view.drawings[1].trace, 1);
    EXPECT_EQ(t.view.drawings[1].row, 1);
    EXPECT_EQ(t.view.drawings[1].iBegin, 600);
    EXPECT_EQ(t.view.drawings[1].iEnd, 1050);
    EXPECT_TRUE(s.traces.at(0).view.zoomed);
    EXPECT_TRUE(s.traces.at(1).view.zoomed);
    // Only the dragged trace's window changes.
    EXPECT_EQ(s.traces.at(0).view.window.start, 0);
    EXPECT_EQ(s.traces.at(0).view.window.end, 0);
    EXPECT_EQ(s.currentIndex, 1);
    EXPECT_EQ(s.currentRow, 1);
}

TEST(RangeSelection, OtherButtonsAndAClickWithoutMoving) {
    Loaded t({0.01f});
    BrowseState& s = t.s;
    s.traces.at(0).view.window = {0, 30};
    selectionMousePressed(s, t.view, t.boxes, 0, kLeft, 40.0);
    selectionMouseReleased(s, t.view, 0, kLeft);
    EXPECT_FALSE(s.selection.dragging);
    EXPECT_TRUE(t.view.drawings.empty());
    EXPECT_EQ(t.boxes, (CutTexts{"0", "0", "0"}));
    // A right click zooms from the click to the end stored before; the drawing widens it.
    selectionMousePressed(s, t.view, t.boxes, 0, kRight, 40.0);
    selectionMouseReleased(s, t.view, 0, kRight);
    ASSERT_EQ(t.view.drawings.size(), 1u);
    EXPECT_EQ(t.view.drawings[0].iBegin, 4000);
    EXPECT_EQ(t.view.drawings[0].iEnd, 3000);
    // Dragging with the right button while no selection runs shows x as plain text.
    selectionMouseMoved(s, t.view, t.boxes, 0, kRight, 7.25);
    EXPECT_EQ(t.boxes[0], "7.25");
}

TEST(RangeSelection, FailuresThrowForTheHandlerAndRestoreThePointer) {
    Loaded t({0.01f});
    BrowseState& s = t.s;
    EXPECT_THROW(selectionMousePressed(s, t.view, t.boxes, 3, kRight, 1.0), std::out_of_range);
    selectionMousePressed(s, t.view, t.boxes, 0, kRight, 1.0);
    s.traces.at(0).sac.delta = 0.0f;
    EXPECT_THROW(selectionMouseReleased(s, t.view, 0, kRight), std::domain_error);
    EXPECT_EQ(t.view.busyDepth, 0);
    EXPECT_TRUE(t.view.drawings.empty());
}

TEST(ZoomButtons, DrawTheWindowOfTheCurrentTraceIntoItsRow) {
    Loaded t({0.01f, 0.01f}, 3600);
    BrowseState& s = t.s;
    s.currentIndex = 1;
    s.currentRow = 1;
    pressZoomButton(s, t.view, 4);
    EXPECT_EQ(s.traces.at(1).view.window.start, 450);
    EXPECT_EQ(s.traces.at(1).view.window.end, 3150);
    ASSERT_EQ(t.view.drawings.size(), 1u);
    EXPECT_EQ(t.view.drawings[0].row, 1);
    EXPECT_EQ(t.view.drawings[0].iBegin, 45000);
    EXPECT_EQ(t.view.drawings[0].iEnd, 315000);
    EXPECT_TRUE(t.view.drawings[0].samples.sharesWith(s.traces.at(1).display));
    pressZoomButton(s, t.view, 6);
    EXPECT_EQ(t.view.drawings.size(), 1u);
    // Nothing loaded: the handler's caller logs what is thrown.
    s.resetTraces(0);
    EXPECT_THROW(pressZoomButton(s, t.view, 0), std::out_of_range);
}

TEST(ZoomButtons, VerticalZoomInDrawsWithoutTheLineAndKeepsDisplay) {
    Loaded t({0.01f}, 600);
    BrowseState& s = t.s;
    const SampleArray display = s.traces.at(0).display;
    pressZoomButton(s, t.view, 0);
    pressZoomButton(s, t.view, 0);
    EXPECT_EQ(s.traces.at(0).view.gain, 2.0f);
    ASSERT_EQ(t.view.drawings.size(), 2u);
    // Not zoomed: drawn in full, from samples whose least-squares line was removed.
    EXPECT_EQ(t.view.drawings[1].iBegin, 1);
    EXPECT_EQ(t.view.drawings[1].iEnd, s.traces.at(0).sac.npts);
    SampleArray expected = display;
    float intercept = 0.0f;
    removeLine(expected, s.traces.at(0).sac.npts, intercept, testing::errorLog());
    const DisplayView::Drawing& drawn = t.view.drawings[1];
    ASSERT_EQ(drawn.samples.size(), expected.size());
    for (int32_t i = 1; i <= expected.size(); ++i)
        ASSERT_EQ(drawn.drawn(i), expected(i)) << i;
    // The second press reuses the first one's fit; Display is what was read. The line holds
    // for that drawing only.
    EXPECT_EQ(drawn.trend, t.view.drawings[0].trend);
    EXPECT_TRUE(s.traces.at(0).display.sharesWith(display));
    EXPECT_EQ(s.traces.at(0).display(1000), display(1000));
    // Zoom out draws Display again.
    pressZoomButton(s, t.view, 1);
    EXPECT_TRUE(t.view.drawings.back().samples.sharesWith(display));
    EXPECT_EQ(t.view.drawings.back().trend, nullptr);
}

TEST(Resets, ResetTheCurrentTraceOrAllAndUnloadWhenNothingIsLoaded) {
    Loaded t({0.01f, 0.02f}, 600);
    BrowseState& s = t.s;
    s.listedFiles[0].stationText = "AAA  Z  ";
    s.listedFiles[1].stationText = "BBB  Z  ";
    for (int32_t i = 0; i < 2; ++i) {
        s.currentIndex = i;
        s.currentRow = i;
        pressZoomButton(s, t.view, 4);
        pressZoomButton(s, t.view, 0);
    }
    resetCurrentTrace(s, t.view);
    EXPECT_FALSE(s.traces.at(1).view.zoomed);
    EXPECT_EQ(s.traces.at(1).view.gain, 1.0f);
    EXPECT_EQ(s.traces.at(1).view.window.end, 0);
    EXPECT_EQ(t.view.drawings.back().iEnd, s.traces.at(1).sac.npts);
    EXPECT_TRUE(s.traces.at(0).view.zoomed);

    t.view.calls.clear();
    resetAllTraces(s, t.view);
    EXPECT_FALSE(s.traces.at(0).view.zoomed);
    EXPECT_EQ(s.traces.at(0).view.gain, 1.0f);
    EXPECT_EQ(s.currentIndex, 0);
    EXPECT_EQ(t.view.traceRowCount, 2);
    EXPECT_EQ(
        t.view.callsWithoutState(),
        (std::vector<std::string>{"busy on", "remove trace rows", "file rows", "repaint",
                                  "layout reset", "file rows", "draw 0 row 0 current 0", "create 1",
                                  "draw 1 row 1 current 1", "busy off", "finish"}));

    testing::LogCapture log;
    s.resetTraces(0);
    resetCurrentTrace(s, t.view);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(testing::startsWith(log.messages()[0], "ResetCurrentTraceno trace"));
    t.view.calls.clear();
    resetAllTraces(s, t.view);
    EXPECT_EQ(s.listedFiles.size(), 1u);
    EXPECT_EQ(t.view.calls, (std::vector<std::string>{"remove trace rows", "file rows"}))
        << "nothing loaded: only the rows go";
}

}  // namespace
}  // namespace kalvo

#include "browse/tool_requests.h"

#include <gtest/gtest.h>

#include <vector>

namespace kalvo {
namespace {

// The range from 1 s to 2 s after the reference time.
const Selection kOneToTwo{{1.0, 2.0}, 1.0};

// Three loaded traces: two SAC files and a miniSEED segment, each with samples, the second
// row unchecked.
BrowseState threeTraces() {
    BrowseState session;
    session.resetTraces(3);
    session.currentIndex = 1;
    session.folder = "/data/";
    session.referenceTime = DateTime::fromParts({2020, 4, 9, 12, 5, 0});
    session.timeAxisEnd = 75.0;  // the load placed the traces on the axis
    session.listedFiles.assign(3, ListedFile{});
    const std::vector<float> values{1.0f, 2.0f, 3.0f};
    for (int32_t at = 0; at < 3; ++at) {
        TraceRecord& trace = session.traces[static_cast<size_t>(at)];
        trace.path = "/data/T" + std::to_string(at);
        trace.original = SampleArray::fromValues(values);
        session.listedFiles[static_cast<size_t>(at)].checked = at != 1;
    }
    session.traces[2].mseedSegment = 0;
    return session;
}

TEST(ToolRequests, ATraceTakesPartWhenItsRowIsCheckedAndTheOptionsChoseIt) {
    const BrowseState session = threeTraces();
    struct Case {
        std::vector<bool> chosen;
        std::vector<bool> taking;
    };
    for (const Case& c :
         {Case{{}, {true, false, true}}, Case{{true, true, false}, {true, false, false}}}) {
        CutOptions cut;
        cut.chosen = c.chosen;
        ConvertOptions convert;
        convert.chosen = c.chosen;
        const CutRequest cutting = cutRequest(session, kOneToTwo, cut);
        const ConvertRequest converting = convertRequest(session, convert);
        ASSERT_EQ(cutting.traces.size(), 3u);
        ASSERT_EQ(converting.traces.size(), 3u);
        for (size_t at = 0; at < 3; ++at) {
            EXPECT_EQ(cutting.traces[at].checked, c.taking[at]) << at;
            EXPECT_EQ(converting.traces[at].checked, c.taking[at]) << at;
        }
    }
}

TEST(ToolRequests, TheCutCarriesSamplesOnlyWhereItCannotCopyTheFile) {
    const BrowseState session = threeTraces();
    CutOptions options;
    options.applyToAll = false;
    const CutRequest recorded = cutRequest(session, kOneToTwo, options);
    EXPECT_EQ(recorded.range, (TimeRange{1.0, 2.0}));
    EXPECT_EQ(recorded.referenceTime, DateTime::fromParts({2020, 4, 9, 12, 5, 0}));
    EXPECT_EQ(recorded.currentFolder, "/data/");
    EXPECT_EQ(recorded.currentIndex, 1);
    EXPECT_FALSE(recorded.applyToAll);
    EXPECT_TRUE(recorded.traces[0].samples.empty());
    EXPECT_FALSE(recorded.traces[0].inMemory);
    EXPECT_TRUE(recorded.traces[2].inMemory);
    EXPECT_EQ(recorded.traces[2].samples.size(), 3);

    options.processing = ProcessingOptions{};
    const CutRequest processed = cutRequest(session, kOneToTwo, options);
    for (const CutTrace& trace : processed.traces)
        EXPECT_EQ(trace.samples.size(), 3);
}

// The range travels as seconds and the reference time as a time; a selection whose length is
// not above 0 is no range, and before a load placed traces on the time axis (after a folder
// change) there is no reference time, whatever the session held before.
TEST(ToolRequests, TheCutTakesTheSelectedRangeAndTheAxisReferenceOnly) {
    BrowseState session = threeTraces();
    const Selection dragged{{12.5, 40.25}, 27.75, true};
    EXPECT_EQ(cutRequest(session, dragged, {}).range, (TimeRange{12.5, 40.25}));
    for (const double length : {0.0, -3.0}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(cutRequest(session, Selection{{1.0, 2.0}, length}, {}).range);
    }
    session.timeAxisEnd = 0.0;
    EXPECT_FALSE(cutRequest(session, kOneToTwo, {}).referenceTime);
}

TEST(ToolRequests, TheConvertTakesTheRecordedSamplesAndTheOptions) {
    const BrowseState session = threeTraces();
    ConvertOptions options;
    options.option = ConvertOption::PcToUnix;
    options.overwrite = true;
    options.headerInfo = false;
    options.applyToAll = true;
    options.decimalPoint = ",";
    const ConvertRequest request = convertRequest(session, options);
    EXPECT_EQ(request.option, ConvertOption::PcToUnix);
    EXPECT_TRUE(request.overwrite);
    EXPECT_FALSE(request.headerInfo);
    EXPECT_TRUE(request.applyToAll);
    EXPECT_EQ(request.decimalPoint, ",");
    EXPECT_EQ(request.currentIndex, 1);
    EXPECT_EQ(request.currentFolder, "/data/");
    EXPECT_EQ(request.traces[0].path, "/data/T0");
    EXPECT_EQ(request.traces[0].samples.size(), 3);
    EXPECT_TRUE(request.traces[2].inMemory);
}

}  // namespace
}  // namespace kalvo

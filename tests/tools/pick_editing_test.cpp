/*
 * Checks how keys map to pick fields and how PickEditor sets and undoes a pick. Each editor test
 * builds an EditedTrace, which holds the same header in a file on disk and in a trace record, then
 * changes both through the editor and compares them. The undo tests set a pick first, because the
 * editor keeps the change that undo later reverts. Undo depends on the file still being writable
 * and on the trace list still holding the edited trace.
 */
#include "tools/pick_editing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sac/file_layer.h"
#include "sac/sac_writer.h"
#include "support/test_support.h"
#include "tools/header_fixtures.h"

namespace kalvo {
namespace {

using testing::LogCapture;
using testing::readAll;

// Letters work in either case. S takes t0, and the digit 0 gives no pick.
TEST(PickKeys, PSAndTheDigitsSetTheirPicks) {
    const struct {
        char key;
        const char* field;
        const char* label;
    } cases[] = {{'P', "a", "P"},  {'p', "a", "P"},   {'S', "t0", "S"},
                 {'s', "t0", "S"}, {'1', "t1", "T1"}, {'9', "t9", "T9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::optional<PickKey> pick = pickKeyFor(c.key);
        ASSERT_TRUE(pick);
        EXPECT_EQ(sacMarkerFields()[static_cast<std::size_t>(pick->marker)].name, c.field);
        EXPECT_EQ(pick->label, c.label);
    }
    for (const char other : {'0', 'A', 'o', 'f', 'T', ' '})
        EXPECT_FALSE(pickKeyFor(other)) << other;
}

// One loaded trace of 1000 samples at 0.02 s from b 1.5, its file written beside it.
struct EditedTrace {
    EditedTrace() {
        SacHeader h = testing::timeSeriesHeader();
        h.npts = 1000;
        h.delta = 0.02f;
        h.b = 1.5f;
        writeSacFile(path, h, std::vector<float>(1000, 1.0f), ByteOrder::Little);
        TraceRecord trace;
        trace.path = path;
        trace.sac = h;
        trace.meta = sacTraceMeta(h);
        traces.push_back(trace);
        original = readAll(path);
    }
    // Must stay declared before path, whose initializer calls it; members are initialized in
    // declaration order.
    testing::TempDir dir;
    std::string path = dir.file("t.sac");
    std::vector<TraceRecord> traces;
    std::vector<unsigned char> original;
    PickEditor editor;
};

TEST(PickEditor, APickIsTheSamplesTimeInTheFileAndInMemory) {
    LogCapture log;
    EditedTrace t;
    const PickOutcome outcome =
        t.editor.setPick(t.traces, 0, sacMarkerIndex("t4"), 321, "T4", testing::errorLog());
    EXPECT_TRUE(outcome.saved);
    // Sample 321 lies at 1.5 + 321 x 0.02 = 7.92 s. The sum is done in double and rounded to float
    // once, since the exact comparisons below would notice a different last bit.
    const float expected = static_cast<float>(1.5 + 321 * static_cast<double>(0.02f));
    EXPECT_EQ(BinaryFile::openRead(t.path).readHeader().t4, expected);
    EXPECT_EQ(t.traces[0].sac.t4, expected);
    ASSERT_EQ(t.traces[0].markers.size(), 1u);
    EXPECT_EQ(t.traces[0].markers[0].label, "T4");
    EXPECT_EQ(outcome.message, "T4 (t4) set on .ABC..BHZ at 2024-04-09T10:00:07.920, saved");
    EXPECT_EQ(markerText(t.traces[0].sac, t.traces[0].markers[0]),
              "t4 T4 2024-04-09T10:00:07.920 (7.92 s)");
    EXPECT_TRUE(log.lines().empty());
}

TEST(PickEditor, AnUndoTheFileNoLongerTakesIsUndoneInMemoryOnly) {
    LogCapture log;
    EditedTrace t;
    t.editor.setPick(t.traces, 0, sacMarkerIndex("a"), 10, "P", testing::errorLog());
    // Read after the pick and before the file becomes read-only, so the comparison below shows
    // that the failed undo left the picked bytes in place.
    const std::vector<unsigned char> picked = readAll(t.path);
    ::chmod(t.path.c_str(), 0444);
    const PickOutcome undone = t.editor.undo(t.traces, testing::errorLog());
    EXPECT_TRUE(undone.changed);
    EXPECT_FALSE(undone.saved);
    EXPECT_TRUE(undone.message.starts_with("Undone in memory, the file not restored: "))
        << undone.message;
    EXPECT_EQ(readAll(t.path), picked);
    EXPECT_TRUE(t.traces[0].markers.empty());
    EXPECT_EQ(log.messages().size(), 1u);
    // The failed write still uses up the undo step, so it can't be tried again.
    EXPECT_FALSE(t.editor.canUndo());
}

TEST(PickEditor, ChangesOfTracesLoadedSinceAreNotUndone) {
    LogCapture log;
    EditedTrace t;
    t.editor.setPick(t.traces, 0, sacMarkerIndex("a"), 10, "P", testing::errorLog());
    const std::vector<unsigned char> picked = readAll(t.path);
    t.traces[0].path = t.dir.file("another.sac");  // another folder loaded at the same place
    EXPECT_EQ(t.editor.undo(t.traces, testing::errorLog()).message, "No pick change to undo");
    EXPECT_EQ(readAll(t.path), picked);
    // With no traces at all, the index of the edited trace is out of range, and undo gives the
    // same answer.
    std::vector<TraceRecord> none;
    EXPECT_EQ(t.editor.undo(none, testing::errorLog()).message, "No pick change to undo");
}

}  // namespace
}  // namespace kalvo

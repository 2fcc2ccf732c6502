/*
 * Exercises how a folder of SAC files becomes a table of traces on one shared time axis. Small
 * generated files, and a few real recordings, go into a temporary folder. Some tests then call the
 * placing step directly on a prepared BrowseState, while others run a complete folder change and
 * read the result from the session, the captured log and a view that records the calls it
 * receives. Together they pin down the timing arithmetic, the values kept from each header, what
 * remains after an unreadable file or a failing view, and how rows are removed again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <stdexcept>

#include "browse/folder_scan.h"
#include "browse/loading.h"
#include "browse_fixtures.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

using testing::startsWith;

using testing::fileBytes;
using testing::LogCapture;
using testing::RecordingView;
using testing::TempDir;
using testing::TinySac;

// Copies the values into a vector, so that two arrays can be compared by content and a mismatch
// prints its numbers.
std::vector<float> valuesOf(const SampleArray& a) {
    return {a.values().begin(), a.values().end()};
}

// Values are put into different fields of both entries before the table is resized, so an entry
// that was reused without being cleared would show up in one of the checks.
TEST(TraceTable, ResizeDiscardsEveryPreviousValue) {
    BrowseState s;
    s.resetTraces(2);
    s.traces.at(1).path = "/x";
    s.traces.at(0).sac.npts = 7;
    s.traces.at(0).original = SampleArray::fromValues(std::vector<float>{1, 2});
    s.traces.at(1).startSec = 5;
    s.traces.at(0).view.gain = 2;
    s.traces.at(1).view.zoomed = true;
    s.traces.at(0).view.window = {3, 4};
    // Growing from 2 to 3 covers both kinds of entry: 0 and 1 held values before, 2 did not exist.
    s.resetTraces(3);
    EXPECT_EQ(s.traces.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.traceAt(i).path, "");
        EXPECT_EQ(s.traceAt(i).sac, SacHeader{});
        EXPECT_TRUE(s.traceAt(i).original.empty());
        EXPECT_EQ(s.traceAt(i).startSec, 0);
        EXPECT_EQ(s.traceAt(i).view.gain, 1.0f) << "a fresh view";
        EXPECT_FALSE(s.traceAt(i).view.zoomed);
        EXPECT_EQ(s.traceAt(i).view.window.end, 0);
    }
    // The index is signed, so both ends need checking: 3 is one past the last trace, and -1 must
    // not wrap round to a huge index.
    EXPECT_THROW(s.traceAt(3), std::out_of_range);
    EXPECT_THROW(s.traceAt(-1), std::out_of_range);

    // Unlike traceAt, asking for a row outside the list does not throw; with two files, rows 2 and
    // -1 simply count as unchecked.
    s.listedFiles.resize(2);
    s.listedFiles[1].checked = true;
    EXPECT_FALSE(s.isRowChecked(0));
    EXPECT_TRUE(s.isRowChecked(1));
    EXPECT_FALSE(s.isRowChecked(2));
    EXPECT_FALSE(s.isRowChecked(-1));
}

// Header-only files: the time-axis pass reads seven fields and nothing behind the header.
struct AxisTrace {
    // The start as day of the year and time of day. The year is not among the fields, so the cases
    // rely on the 2020 that TinySac supplies: day 100 is then 9 April (31 + 29 + 31 + 9).
    int jday, hour, minute, second, msec;
    float delta;
    int npts;
};

struct AxisCase {
    const char* name;
    std::vector<AxisTrace> traces;
    const char* refTime;
    // Whole seconds from refTime to each trace's start, in the order of `traces`; milliseconds are
    // left out.
    std::vector<int32_t> offsets;
    float timeAxisEnd;
};

TEST(PlaceOnTimeAxis, PutsEveryTraceOnOneAxis) {
    // The axis starts at the whole minute of the earliest trace. It ends 15 s after the latest
    // trace end, which is first rounded up to a whole second. In the first case the traces end at
    // 37 + 600 = 637 s and 70 + 590 = 660 s, so the axis ends at 675 s. In the fourth case the
    // second trace ends at 37.9 + 10 = 47.9 s, which becomes 48 and then 63.
    const AxisCase cases[] = {
        {"two traces in different minutes",
         {{100, 12, 5, 37, 0, 0.01f, 60000}, {100, 12, 6, 10, 0, 0.01f, 59000}},
         "2020.04.09 12:05:00",
         {37, 70},
         675.0f},
        {"a single trace",
         {{100, 12, 5, 37, 0, 0.01f, 60000}},
         "2020.04.09 12:05:00",
         {37},
         652.0f},
        {"a start on the whole minute",
         {{100, 12, 7, 30, 0, 1.0f, 60}, {100, 12, 6, 0, 0, 1.0f, 60}},
         "2020.04.09 12:06:00",
         {90, 0},
         165.0f},
        {"milliseconds place a trace within its second",
         {{100, 12, 5, 37, 0, 1.0f, 10}, {100, 12, 5, 37, 900, 1.0f, 10}},
         "2020.04.09 12:05:00",
         {37, 37},
         63.0f},
        {"2.5 s of samples end the axis at the next second",
         {{100, 12, 5, 37, 0, 0.5f, 5}},
         "2020.04.09 12:05:00",
         {37},
         55.0f},
        {"3.5 s of samples round to 4",
         {{100, 12, 5, 37, 0, 0.5f, 7}},
         "2020.04.09 12:05:00",
         {37},
         56.0f},
        {"across midnight",
         {{101, 0, 0, 10, 0, 1.0f, 10}, {100, 23, 59, 30, 0, 1.0f, 10}},
         "2020.04.09 23:59:00",
         {70, 30},
         30.0f + 50.0f + 15.0f},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        LogCapture log;
        BrowseState s;
        const int32_t n = static_cast<int32_t>(c.traces.size());
        s.resetTraces(n);
        for (int32_t i = 0; i < n; ++i) {
            const AxisTrace& t = c.traces[static_cast<size_t>(i)];
            TinySac sac;
            sac.header.nzjday = t.jday;
            sac.start(t.hour, t.minute, t.second);
            sac.header.nzmsec = t.msec;
            sac.header.delta = t.delta;
            // With the samples cleared, the count passed to write() below is what the header
            // declares; 60000 samples can be stated without writing them.
            sac.samples.clear();
            s.traceAt(i).path = dir.file("t" + std::to_string(i));
            sac.write(s.traceAt(i).path, false, t.npts);
        }
        placeOnTimeAxis(s, n, testing::errorLog());
        // The text meant for display and the stored time are checked separately, since the text
        // can be empty while a time is still stored.
        EXPECT_EQ(testing::axisReferenceText(s), c.refTime);
        EXPECT_EQ(s.referenceTime.format(kDisplayPattern), c.refTime);
        // startSec holds whole seconds and startSeconds the exact position: a start at
        // 12:05:37.900 gives 37 and 37.9.
        for (int32_t i = 0; i < n; ++i) {
            const std::size_t at = static_cast<size_t>(i);
            EXPECT_EQ(s.traceAt(i).startSec, c.offsets[at]) << i;
            // Drawn where its first sample was recorded: its milliseconds included.
            EXPECT_NEAR(s.traceAt(i).startSeconds, c.offsets[at] + c.traces[at].msec / 1000.0, 1e-9)
                << i;
        }
        // An exact comparison is fine here because the expected ends are whole numbers small
        // enough for a float to hold exactly.
        EXPECT_EQ(s.timeAxisEnd, c.timeAxisEnd);
        // The test filled in nothing but the path, so a matching npts shows that the pass itself
        // read the header from the file and kept it.
        EXPECT_EQ(s.traces.at(0).sac.npts, c.traces[0].npts);
        EXPECT_TRUE(log.lines().empty());
    }
}

// The second trace fails in two ways: its file does not exist, or its header gives an hour outside
// 0 to 23. The first trace must be placed as if it were alone.
TEST(PlaceOnTimeAxis, ATraceWithoutAValidStartIsLeftOffTheAxis) {
    const struct {
        const char* name;
        bool missing;
        int hour;
    } cases[] = {{"missing file", true, 12}, {"hour 24", false, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        LogCapture log;
        BrowseState s;
        s.resetTraces(2);
        s.traces.at(0).path = dir.file("a");
        s.traces.at(1).path = dir.file("b");
        TinySac().write(s.traces.at(0).path);
        if (!c.missing)
            TinySac().start(c.hour, 0, 0).write(s.traces.at(1).path);
        // The result has one flag per trace, in table order, telling whether that trace got a
        // place on the axis.
        EXPECT_EQ(placeOnTimeAxis(s, 2, testing::errorLog()), (std::vector<bool>{true, false}));
        EXPECT_EQ(s.traces.at(0).sac.nzhour, 12) << "the first file's fields were read";
        EXPECT_EQ(s.traces.at(0).startSec, 37);
        // Zero is the value resetTraces left, so startSec alone cannot tell a trace that was left
        // off from one starting on the reference minute; the returned flags can.
        EXPECT_EQ(s.traces.at(1).startSec, 0);
        // 37.03 is rounded up to 38, and the 15 s added behind the last trace give 53.
        EXPECT_EQ(s.timeAxisEnd, 53.0f);  // 3 samples from 37 s: the end at 37.03 s
        EXPECT_EQ(testing::axisReferenceText(s), "2020.04.09 12:05:00");
        const auto messages = log.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(startsWith(messages[0], "AdjustBeginningTimeN")) << messages[0];
        // The prefix is 20 characters long, so index 20 is the character right after it. The text
        // runs on without a space, unlike the "ReadFullSACFile " lines.
        EXPECT_NE(messages[0][20], ' ') << messages[0];
        EXPECT_NE(messages[0].find(dir.file("b")), std::string::npos) << messages[0];
    }
}

// Neither trace can be placed: the file of the first is not created and the second starts at hour
// 24. Of the earlier axis only the reference time survives; the end is set back to 0.
TEST(PlaceOnTimeAxis, WithoutAnyValidTraceWhatWasThereStays) {
    TempDir dir;
    LogCapture log;
    BrowseState s;
    s.referenceTime = DateTime::fromParts({2001, 2, 3, 4, 5, 0});
    // A value other than 0, so that the check below can tell a reset from a field that was not
    // touched.
    s.timeAxisEnd = 99;
    s.resetTraces(2);
    s.traces.at(0).path = dir.file("a");
    s.traces.at(1).path = dir.file("b");
    TinySac().start(24, 0, 0).write(s.traces.at(1).path);
    EXPECT_EQ(placeOnTimeAxis(s, 2, testing::errorLog()), (std::vector<bool>{false, false}));
    EXPECT_EQ(s.timeAxisEnd, 0.0f);
    EXPECT_EQ(testing::axisReferenceText(s), "") << "no axis, no reference time to show";
    EXPECT_EQ(s.referenceTime.format(kDisplayPattern), "2001.02.03 04:05:00");
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 3u) << "one per trace, one for the axis";
    for (const std::string& m : messages) {
        EXPECT_TRUE(startsWith(m, "AdjustBeginningTimeN")) << m;
        EXPECT_NE(m[20], ' ') << m;
    }
}

// A folder of files and a session that has scanned and loaded it.
struct LoadedFolder {
    // The order of the members matters: the view is built with a reference to the session, so the
    // session must be declared before it. Members are destroyed in reverse order, so the folder
    // outlives both.
    TempDir dir;
    BrowseState session;
    RecordingView view{session};

    void change() { changeFolder(session, view, dir.path().string()); }
};

// Three files that differ in start, length, file type and zero type go through one folder change.
// The checks then cover the progress texts, the stored headers, the samples, the rows and the
// stages reached.
TEST(LoadTraces, StatusTextsAndTheTraceTable) {
    LoadedFolder f;
    LogCapture log;
    TinySac a;
    a.length(1000);
    a.header.nzmsec = 250;
    // Matches the data: the last of 1000 samples at 0.01 s lies 999 steps after the first.
    a.header.e = 9.99f;
    a.write(f.dir.file("a.sac"));
    TinySac b;
    b.station("BBB", "HHN").start(12, 6, 10).length(10);
    b.header.iftype = SacFileType::IRLIM;  // spectral: the values are doubled
    // Does not fit ten values at 0.01 s, so a load that worked out e again would be caught.
    b.header.e = 7.5f;
    // Ten values are written but 5 declared, as a spectral file holds two values per declared
    // point. After loading, npts is 10, the number of values held.
    b.write(f.dir.file("b.sac"), false, 5);
    TinySac c;
    c.station("CCC", "HHE").length(4).header.b = 2.0f;
    c.header.iztype = SacZeroType::IB;  // b stays as stored
    c.write(f.dir.file("c.sac"));
    // Taken before the folder change, to show further down that loading leaves this file's bytes
    // alone.
    const auto bytesBefore = fileBytes(f.dir.file("a.sac"));

    f.change();
    BrowseState& s = f.session;
    // One text comes before the first file and one after each, which makes four texts for three
    // files.
    EXPECT_EQ(f.view.progressSeen, (std::vector<std::string>{"0/3", "1/3", "2/3", "3/3"}));
    EXPECT_TRUE(f.view.reached(BrowseStage::TracesLoaded));
    ASSERT_EQ(s.traceCount(), 3);
    EXPECT_EQ(s.traces.at(1).path, f.dir.path().string() + "/b.sac");
    // The header keeps its stored times: e as written, b as written with any iztype.
    EXPECT_EQ(s.traces.at(0).sac.e, 9.99f);
    EXPECT_EQ(s.traces.at(1).sac.e, 7.5f);
    EXPECT_EQ(s.traces.at(2).sac.e, c.header.e);
    EXPECT_EQ(s.traces.at(2).sac.b, 2.0f);
    EXPECT_EQ(s.traces.at(1).sac.npts, 10);
    EXPECT_EQ(fileBytes(f.dir.file("a.sac")), bytesBefore);
    // b.sac starts at 12:06:10 and the axis at 12:05:00, the whole minute of the earliest start,
    // so the offset is 70 s.
    EXPECT_EQ(s.traces.at(1).startSec, 70);
    for (int i = 0; i < 3; ++i) {
        const TraceRecord& t = s.traceAt(i);
        EXPECT_EQ(t.original.size(), t.sac.npts);
        EXPECT_TRUE(t.original.sharesWith(t.display)) << "Display shares the samples read";
        EXPECT_EQ(t.view.gain, 1.0f);
        EXPECT_FALSE(t.view.zoomed);
    }
    // TinySac numbers its samples from 1, so a lost, shifted or swapped value would be visible
    // here.
    EXPECT_EQ(valuesOf(s.traces.at(2).display), (std::vector<float>{1, 2, 3, 4}));
    // One drawing per trace, in the order of the list, each with the full number of samples.
    EXPECT_EQ(f.view.drawnSampleCounts, (std::vector<int32_t>{1000, 10, 4}));
    EXPECT_EQ(f.view.traceRowCount, 3);
    // The rows show the full stream codes; these headers have no network or location.
    EXPECT_EQ(s.listedFiles[0].channelCode, ".STA..BHZ");
    EXPECT_EQ(s.listedFiles[2].channelCode, ".CCC..HHE");
    EXPECT_EQ(s.currentIndex, 0);
    EXPECT_EQ(s.currentRow, 0);
    EXPECT_TRUE(f.view.reached(BrowseStage::LoadStarted));
    EXPECT_TRUE(log.lines().empty());
}

// One real recording in four pieces from another program, across the turn of the year: the
// axis starts at the first piece's minute and the others follow in whole seconds.
TEST(LoadTraces, RealRecordingAcrossTheYearEnd) {
    LoadedFolder f;
    LogCapture log;
    const std::vector<std::string> names = {
        "BW.BGLD..EHE.D.2007.365.235959.SAC", "BW.BGLD..EHE.D.2008.001.000004.SAC",
        "BW.BGLD..EHE.D.2008.001.000010.SAC", "BW.BGLD..EHE.D.2008.001.000018.SAC"};
    // Stops the test at once when the recordings could not be copied; the checks below would
    // otherwise fail for a misleading reason.
    ASSERT_TRUE(testing::copyFixtures(testing::realDataDir(), names, f.dir.path()));

    f.change();
    BrowseState& s = f.session;
    ASSERT_EQ(s.traceCount(), 4);
    EXPECT_EQ(s.referenceTime.format(kDisplayPattern), "2007.12.31 23:59:00");
    const int32_t npts[] = {412, 824, 824, 50668};
    // Counted from 23:59:00 on the last day of 2007: 23:59:59 gives 59, and 00:00:04 on the next
    // day gives 60 + 4 = 64.
    const int32_t offsets[] = {59, 64, 70, 78};
    // Each piece on the axis where its first sample was recorded, milliseconds included.
    const double starts[] = {59.915, 64.035, 70.215, 78.455};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.traceAt(i).path, f.dir.file(names[static_cast<size_t>(i)]));
        EXPECT_EQ(s.traceAt(i).startSec, offsets[i]);
        EXPECT_NEAR(s.traceAt(i).startSeconds, starts[i], 1e-6);
        EXPECT_EQ(s.traceAt(i).original.size(), npts[i]);
        EXPECT_EQ(s.listedFiles[static_cast<size_t>(i)].channelCode, "BW.BGLD..EHE");
    }
    EXPECT_TRUE(log.lines().empty());
}

// A real file with iztype 9 and b = 9.46 (its reference time 10:38:14, its first arrival a at
// 10.47 s): browsing changes no byte of it, and it is placed and picked where it was recorded.
TEST(LoadTraces, ARealFileWithBeginTimeKeepsItsTimes) {
    LoadedFolder f;
    LogCapture log;
    ASSERT_TRUE(testing::copyFixtures(testing::sacDataDir(), {"seism.sac"}, f.dir.path()));
    const auto before = fileBytes(f.dir.file("seism.sac"));
    f.change();
    BrowseState& s = f.session;
    ASSERT_EQ(s.traceCount(), 1);
    EXPECT_EQ(fileBytes(f.dir.file("seism.sac")), before);
    EXPECT_EQ(s.referenceTime.format(kDisplayPattern), "1981.03.29 10:38:00");
    // The reference time lies 14 s after the whole minute and b adds 9.46 s, which gives 23.46.
    // The tolerance allows for b being stored as a float.
    EXPECT_NEAR(s.traces.at(0).startSeconds, 23.46, 1e-5);
    EXPECT_NEAR(s.traces.at(0).sac.b, 9.46f, 1e-5f);
    EXPECT_NEAR(s.traces.at(0).sac.a, 10.47f, 1e-5f);
    EXPECT_TRUE(log.lines().empty());
}

TEST(LoadTraces, AFileThatCannotBeReadGetsABlankRowWithItsOwnHeader) {
    // The failing file comes first in one round and in the middle in the other, so neither the
    // start of the axis nor the rows that follow may depend on where it stands.
    for (const bool firstFails : {false, true}) {
        SCOPED_TRACE(firstFails ? "first file fails" : "middle file fails");
        LoadedFolder f;
        LogCapture log;
        TinySac good;
        good.length(3);
        TinySac broken;
        broken.station("BAD", "BHN").length(3);
        // The header declares 1000 values; the file holds three.
        broken.write(f.dir.file(firstFails ? "a.sac" : "b.sac"), false, 1000);
        good.write(f.dir.file(firstFails ? "b.sac" : "a.sac"));
        TinySac last;
        last.station("CCC", "HHE").length(5).write(f.dir.file("c.sac"));

        f.change();
        BrowseState& s = f.session;
        const int bad = firstFails ? 0 : 1;
        ASSERT_EQ(s.traceCount(), 3);
        // Header strings keep their full eight characters, padded with blanks.
        EXPECT_EQ(s.traceAt(bad).sac.kstnm.str(), "BAD     ");
        EXPECT_EQ(s.traceAt(bad).sac.npts, 1000);
        EXPECT_TRUE(s.traceAt(bad).original.empty());
        EXPECT_TRUE(s.traceAt(bad).display.empty());
        EXPECT_EQ(s.traces.at(2).original.size(), 5);
        EXPECT_EQ(s.traces.at(2).sac.kstnm.str(), "CCC     ");
        // The failing trace is still drawn, with 0 samples, so that the rows below it stay in step
        // with the list.
        const std::vector<int32_t> drawn =
            firstFails ? std::vector<int32_t>{0, 3, 5} : std::vector<int32_t>{3, 0, 5};
        EXPECT_EQ(f.view.drawnSampleCounts, drawn);
        EXPECT_EQ(f.view.traceRowCount, 3);
        // The broken file's header is readable, so placing it on the axis adds no message; the one
        // logged line comes from reading its samples.
        EXPECT_EQ(testing::axisReferenceText(s), "2020.04.09 12:05:00");
        EXPECT_TRUE(f.view.reached(BrowseStage::TracesLoaded));
        const auto messages = log.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(startsWith(messages[0], "ReadFullSACFile ")) << messages[0];
    }
}

TEST(LoadTraces, LoadingTheSameFolderTwiceGivesTheSameTable) {
    LoadedFolder f;
    TinySac().length(20).write(f.dir.file("a.sac"));
    TinySac().station("B", "Z").start(12, 7, 0).length(9).write(f.dir.file("b.sac"));
    f.change();
    // A copy, because the second folder change overwrites the session; `second` below is a
    // reference to the live state.
    const BrowseState first = f.session;
    f.change();
    const BrowseState& second = f.session;
    ASSERT_EQ(second.traceCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(second.traceAt(i).sac, first.traceAt(i).sac);
        EXPECT_EQ(valuesOf(second.traceAt(i).original), valuesOf(first.traceAt(i).original));
        EXPECT_EQ(second.traceAt(i).startSec, first.traceAt(i).startSec);
    }
    EXPECT_EQ(second.timeAxisEnd, first.timeAxisEnd);
    // Two rows and not four: the rows of the first load are replaced, not added to.
    EXPECT_EQ(f.view.traceRowCount, 2);
    EXPECT_EQ(second.listedFiles.size(), 2u);
}

// A window whose drawing fails at one trace.
class FailingDrawView : public RecordingView {
  public:
    using RecordingView::RecordingView;
    // Records the call before throwing, so the drawing that fails still appears in the list of
    // calls.
    void traceDrawn(const TraceDrawing& drawing, DrawnAs as) override {
        RecordingView::traceDrawn(drawing, as);
        if (as == DrawnAs::Loaded && drawing.trace == 1)
            throw std::runtime_error("drawing failed");
    }
};

TEST(LoadTraces, AFailureEndsTheLoadWithOneLine) {
    TempDir dir;
    LogCapture log;
    for (int i = 0; i < 4; ++i)
        TinySac().write(dir.file("f" + std::to_string(i)));
    BrowseState s;
    FailingDrawView view(s);
    changeFolder(s, view, dir.path().string());
    // The exception does not leave changeFolder. It becomes one line, made of a fixed prefix and
    // the text of the exception.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"ReadIntoMEM drawing failed"}));
    EXPECT_EQ(view.traceRowCount, 2) << "rows after the failing trace do not exist";
    EXPECT_EQ(s.currentRow, 0);
    EXPECT_EQ(view.busyDepth, 0);
    const auto calls = view.callsWithoutState();
    // The failing drawing and what follows it. "busy off" comes twice because two nested busy
    // states have to end, which is also why busyDepth is back at 0. Without these calls the window
    // would be left busy after a failed load.
    const std::vector<std::string> tail(calls.end() - 5, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"draw 1 row 1 current 1", "busy off", "finish",
                                              "busy off", "repaint"}));
    EXPECT_TRUE(view.reached(BrowseStage::FilesListed)) << "the scan itself succeeded";
    EXPECT_FALSE(view.reached(BrowseStage::TracesLoaded));
}

// removeRows works in two degrees: with false it removes trace rows and leaves the file list
// alone, with true it shortens the file list as well. In both cases row 0 remains, so the counts
// end at 1 and not at 0.
TEST(RemoveRows, RemovesRunTimeRowsAndHidesRowZero) {
    LoadedFolder f;
    for (int i = 0; i < 5; ++i)
        TinySac().write(f.dir.file("f" + std::to_string(i)));
    f.change();
    BrowseState& s = f.session;
    ASSERT_EQ(f.view.traceRowCount, 5);
    // Drops what the load recorded, so that the list below holds the calls of removeRows alone.
    f.view.calls.clear();
    removeRows(s, f.view, false);
    EXPECT_EQ(f.view.traceRowCount, 1);
    EXPECT_EQ(s.listedFiles.size(), 5u);
    EXPECT_EQ(f.view.calls, (std::vector<std::string>{"remove trace rows", "file rows"}));
    removeRows(s, f.view, true);
    EXPECT_EQ(s.listedFiles.size(), 1u);
    EXPECT_EQ(s.traceCount(), 5) << "the count is the folder change's to reset";
}

}  // namespace
}  // namespace kalvo

/*
 * Checks which files of a folder get listed and what a change of folder does to the browse state,
 * to the event order and to the files on disk. Most tests write small SAC files into a temporary
 * folder, call changeFolder, and then compare the state, the recorded events, the log and the file
 * bytes. The scan may rewrite files in place (byte order, names, header version), so bytes that
 * must survive are read before the change and compared after it. A LogCapture likewise has to
 * exist before the change whose messages it is to hold.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>

#include "browse/folder_scan.h"
#include "browse/loading.h"
#include "browse_fixtures.h"
#include "sac/byte_order.h"
#include "support/test_support.h"
#include "trace/selection_texts.h"

namespace kalvo {
namespace {

using testing::entriesOf;
using testing::startsWith;

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::LogCapture;
using testing::RecordingView;
using testing::TempDir;
using testing::TinySac;

// A temporary folder with the session and view that browse it. The view refers to the session, so
// the session must be declared first. Files have to be written before change(), which scans and
// loads in one call; the same session can also be sent to another folder first, to give it
// something to clear.
struct Folder {
    TempDir dir;
    BrowseState session;
    RecordingView view{session};
    std::string path() const { return dir.path().string(); }
    void change() { changeFolder(session, view, path()); }
};

TEST(ListFolderFiles, RegularFilesAndLinksToThemInNameOrder) {
    TempDir dir;
    // Pairs that differ only in case need a file system that tells case apart. They are created
    // out of order so that the result can't come from the order of creation.
    for (const char* name : {"b", "A", "a", "B", "c10", "C2", ".hidden"})
        testing::writeAll(dir.path() / name, {1});
    fs::create_directory(dir.path() / "dir");
    fs::create_symlink(dir.path() / "a", dir.path() / "link");
    fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");
    fs::create_symlink(dir.path() / "dir", dir.path() / "dirlink");
    // Case is ignored at first and decides only between equal names, capital before small. Digits
    // compare as characters, so c10 comes before C2 because '1' is less than '2'. The hidden file,
    // the folder and the links to a folder or to nothing drop out.
    EXPECT_EQ(listFolderFiles(dir.path().string()),
              (std::vector<std::string>{"A", "a", "B", "b", "c10", "C2", "link"}));
    EXPECT_EQ(listFolderFiles(dir.path().string() + "/"), listFolderFiles(dir.path().string()));
    // A missing folder, or a path that is a plain file, gives an empty list and no exception.
    EXPECT_TRUE(listFolderFiles(dir.file("missing")).empty());
    EXPECT_TRUE(listFolderFiles(dir.file("a")).empty());
}

TEST(CurrentFolderFor, KeepsThePathAsItIsAndAddsTheSeparator) {
    EXPECT_EQ(currentFolderFor("/"), "//");
    // Blanks are legal in names: "/data/event1 " is another folder than "/data/event1".
    EXPECT_EQ(currentFolderFor("  /data/event1  "), "  /data/event1  /");
    // The separator is added even when the path already ends in one; code that compares folder
    // texts has to expect the double form.
    EXPECT_EQ(currentFolderFor("/data/event1/"), "/data/event1//");
    EXPECT_EQ(currentFolderFor(""), "/");
}

TEST(FolderChange, AFolderNameEndingInABlankIsThatFolder) {
    TempDir dir;
    LogCapture log;
    fs::create_directory(dir.path() / "data");
    fs::create_directory(dir.path() / "data ");
    TinySac big;
    big.station("NEXT", "BHZ");
    big.write((dir.path() / "data" / "big.sac").string(), true);
    // If the blank were trimmed, the scan would go to the sibling folder "data" and convert its
    // big-endian file. These bytes would then differ at the end.
    const auto untouched = fileBytes((dir.path() / "data" / "big.sac").string());
    TinySac().station("BLANK", "BHZ").write((dir.path() / "data " / "a.sac").string());

    BrowseState s;
    RecordingView view(s);
    changeFolder(s, view, (dir.path() / "data ").string());
    EXPECT_EQ(s.folder, (dir.path() / "data ").string() + "/");
    ASSERT_EQ(s.traceCount(), 1);
    // The text is four characters of the station, a blank and three of the component, so BLANK is
    // cut to BLAN.
    EXPECT_EQ(s.listedFiles[0].stationText, "BLAN BHZ");
    EXPECT_EQ(s.traces.at(0).path, (dir.path() / "data " / "a.sac").string());
    EXPECT_EQ(fileBytes((dir.path() / "data" / "big.sac").string()), untouched);
}

TEST(FolderChange, EveryChannelIsListedWithItsFullStreamCode) {
    // Five-character stations that share their first four, with networks and locations, and
    // one big-endian file whose code bytes need no swapping: no two channels look alike.
    TempDir dir;
    struct File {
        const char *name, *network, *station, *location, *component;
        bool bigEndian;
        const char* code;
    };
    // The names are in listing order, so entry k here is listed file k. "-12345" is SAC's mark for
    // an undefined field: network and location come out empty in the last code, but their dots
    // stay, and component UD becomes Z.
    const std::vector<File> files = {
        {"a.sac", "XX", "STA10", "", "HHZ", false, "XX.STA10..HHZ"},
        {"b.sac", "XX", "STA11", "", "HHZ", false, "XX.STA11..HHZ"},
        {"c.sac", "YY", "STA12", "00", "HHZ", true, "YY.STA12.00.HHZ"},
        {"d.sac", "YY", "STA12", "10", "HHZ", false, "YY.STA12.10.HHZ"},
        {"e.sac", "-12345", "STA12", "-12345", "UD", false, ".STA12..Z"},
    };
    for (const File& f : files) {
        TinySac sac;
        sac.station(f.station, f.component);
        sac.header.knetwk = SacText8(f.network);
        sac.header.khole = SacText8(f.location);
        sac.write(dir.file(f.name), f.bigEndian);
    }
    BrowseState s;
    RecordingView view(s);
    changeFolder(s, view, dir.path().string());
    // Has to stop the test on a mismatch, since the loop below indexes the list by the count of
    // files written.
    ASSERT_EQ(s.traceCount(), static_cast<int32_t>(files.size()));
    for (std::size_t k = 0; k < files.size(); ++k) {
        EXPECT_EQ(s.listedFiles[k].channelCode, files[k].code);
    }
    // The list's text of old stays as it was: four characters of the station.
    EXPECT_EQ(s.listedFiles[0].stationText, "STA1 HHZ");
    EXPECT_EQ(s.listedFiles[1].stationText, "STA1 HHZ");
}

TEST(FolderChange, FullOrderOfAScanAndLoad) {
    Folder f;
    LogCapture log;
    TinySac().write(f.dir.file("a.sac"));
    TinySac().write(f.dir.file("b.sac"));
    // Leftovers as if another folder had been browsed. The checks below want the selection emptied
    // and the axis reference taken from the new files: they start at 12:05:37, which gives
    // 12:05:00, the start of that minute.
    f.session.referenceTime = DateTime::fromParts({2001, 2, 3, 4, 5, 0});
    f.session.timeAxisEnd = 99;
    f.session.selection = selectionOf(CutTexts{"1", "2", "3"});
    f.change();
    // The load runs inside the scan's busy span, hence two "busy on" before the first "busy off"
    // and a greatest depth of 2. Row 0 exists from the start, so only the second trace brings a
    // "create", and it comes before that row is drawn.
    EXPECT_EQ(
        f.view.callsWithoutState(),
        (std::vector<std::string>{"remove trace rows", "file rows",             // folder change
                                  "busy on", "remove trace rows", "file rows",  // scan
                                  "file rows", "repaint",                       // rows listed
                                  "busy on", "repaint", "layout load",          // load
                                  "draw 0 row 0 current 0", "create 1", "draw 1 row 1 current 1",
                                  "busy off", "finish", "busy off", "repaint"}));
    EXPECT_EQ(f.view.stages,
              (std::vector<BrowseStage>{BrowseStage::FolderChanged, BrowseStage::ScanStarted,
                                        BrowseStage::FilesListed, BrowseStage::LoadStarted,
                                        BrowseStage::TracesLoaded, BrowseStage::LoadEnded,
                                        BrowseStage::FolderLoaded}));
    const BrowseState& s = f.session;
    EXPECT_EQ(s.folder, f.path() + "/");
    EXPECT_EQ(s.selection, Selection{}) << "nothing selected in the new folder";
    EXPECT_EQ(testing::axisReferenceText(s), "2020.04.09 12:05:00");
    EXPECT_EQ(f.view.busyDepth, 0);
    EXPECT_EQ(f.view.maxBusyDepth, 2);
    ASSERT_EQ(s.listedFiles.size(), 2u);
    EXPECT_EQ(s.listedFiles[1].path, f.path() + "/b.sac");
    EXPECT_TRUE(s.listedFiles[1].checked);
    EXPECT_TRUE(log.lines().empty());
}

TEST(FolderChange, FoldersWithoutSacFiles) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
    } cases[] = {
        {"empty folder", {}},
        {"only other files",
         {{"notes.txt", std::vector<unsigned char>(2000, 'x')},
          {"tiny", {1, 2, 3}},
          {"empty", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir previous;
        TinySac().write(previous.file("a.sac"));
        TinySac().write(previous.file("b.sac"));
        Folder f;
        LogCapture log;
        // Loads two traces into the same session first, so that the change to the folder under
        // test has rows and traces to remove.
        changeFolder(f.session, f.view, previous.path().string());
        ASSERT_EQ(f.session.traceCount(), 2);
        for (const auto& [name, bytes] : c.files)
            testing::writeAll(f.dir.path() / name, bytes);
        // Drops the events of the first change; otherwise its layout and draw calls would fail the
        // checks below.
        f.view.calls.clear();
        f.view.stages.clear();
        f.change();
        const BrowseState& s = f.session;
        EXPECT_EQ(s.traceCount(), 0);
        EXPECT_EQ(f.view.stages,
                  (std::vector<BrowseStage>{BrowseStage::FolderChanged, BrowseStage::ScanStarted}))
            << "no files listed, no load";
        // The list keeps one entry even with no trace, so its size doesn't tell whether files were
        // found; traceCount() does.
        EXPECT_EQ(s.listedFiles.size(), 1u);
        EXPECT_EQ(f.view.traceRowCount, 1);
        EXPECT_TRUE(s.traces.empty()) << "no trace of the previous folder stays";
        // The scan ends early here, without a load, and still has to close its busy span.
        EXPECT_EQ(f.view.busyDepth, 0);
        for (const std::string& call : f.view.calls)
            EXPECT_FALSE(startsWith(call, "layout") || startsWith(call, "draw")) << call;
        for (const auto& [name, bytes] : c.files)
            EXPECT_EQ(testing::readAll(f.dir.path() / name), bytes);
        // "tiny" and "empty" are shorter than a header too, but pass without a line; the 400-byte
        // stub of the next test is reported.
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(FolderChange, AFileShorterThanAHeaderIsSkippedAndLeftAlone) {
    // 400 bytes whose date words look like a SAC reference time: not a SAC file to list.
    Folder f;
    TinySac().write(f.dir.file("a.sac"));
    std::vector<unsigned char> stub = testing::readAll(f.dir.path() / "a.sac");
    // A SAC header has 632 bytes. 400 cuts it short but keeps the year, which starts at byte 280.
    stub.resize(400);
    testing::writeAll(f.dir.path() / "b.stub", stub);
    TinySac().write(f.dir.file("c.sac"));
    LogCapture log;
    f.change();
    EXPECT_EQ(f.session.traceCount(), 2);
    EXPECT_EQ(f.session.listedFiles.at(1).path, f.path() + "/c.sac");
    EXPECT_EQ(testing::readAll(f.dir.path() / "b.stub"), stub);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0],
              "BuiltFileListGrid " + f.path() + "/b.stub: shorter than a SAC header, skipped");
}

TEST(FolderChange, AFileNamedAsSacThatIsLeftOutGetsOneLine) {
    Folder f;
    TinySac().write(f.dir.file("a.sac"));
    std::vector<unsigned char> odd = testing::readAll(f.dir.path() / "a.sac");
    // The year is header word 70, and 70 * 4 = 280. The file is little-endian, so the low byte
    // 0x10 goes first; the two high bytes are already 0 for 2020 and can stay.
    odd[280] = 0x10;  // year 1808 (0x710): before the first recordings
    odd[281] = 0x07;
    // The capital extension counts as a SAC name as well. notes.txt is left out without a line, so
    // exactly one message is expected.
    testing::writeAll(f.dir.path() / "b.SAC", odd);
    testing::writeAll(f.dir.path() / "notes.txt", std::vector<unsigned char>(700, 'x'));
    LogCapture log;
    f.change();
    EXPECT_EQ(f.session.traceCount(), 1);
    ASSERT_EQ(log.messages().size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // wording of the reason open.
    EXPECT_EQ(log.messages()[0].rfind("BuiltFileListGrid \"" + f.path() + "/b.SAC\" left out: ", 0),
              0u)
        << log.messages()[0];
}

TEST(FolderChange, OneSacFileUsesOnlyRowZero) {
    Folder f;
    TinySac().station("ABCDEFG", "BHZ").write(f.dir.file("one.sac"));
    f.change();
    const BrowseState& s = f.session;
    ASSERT_EQ(s.traceCount(), 1);
    ASSERT_EQ(s.listedFiles.size(), 1u);
    EXPECT_EQ(s.listedFiles[0].stationText, "ABCD BHZ");
    // The view starts with one row and counts up on each added row, so 1 means that none was
    // added.
    EXPECT_EQ(f.view.traceRowCount, 1);
    for (const std::string& call : f.view.calls)
        EXPECT_FALSE(startsWith(call, "create")) << call;
    EXPECT_EQ(static_cast<int32_t>(s.traces.size()), 1);
}

TEST(FolderChange, BigEndianFilesAreConvertedInPlace) {
    Folder f;
    LogCapture log;
    TinySac little;
    little.station("AB", "Z").length(6);
    TinySac big;
    big.station("ABCDEFG", "BHZ").start(12, 6, 10).length(8);
    TinySac wild;  // a big-endian file whose delta rules a conversion out
    wild.header.delta = 300.0f;
    little.write(f.dir.file("a.sac"));
    big.write(f.dir.file("b.sac"), true);
    wild.write(f.dir.file("c.sac"), true);
    const auto wildBefore = fileBytes(f.dir.file("c.sac"));
    f.change();
    const BrowseState& s = f.session;
    // Only a.sac and b.sac are listed; c.sac is left out, and its bytes must stay as they were.
    ASSERT_EQ(s.traceCount(), 2);
    EXPECT_EQ(s.listedFiles[0].stationText, "AB   Z  ");
    EXPECT_EQ(s.listedFiles[1].stationText, "ABCD BHZ");
    EXPECT_EQ(classifySacFile(f.dir.file("a.sac"), testing::errorLog()), kIntel);
    EXPECT_EQ(classifySacFile(f.dir.file("b.sac"), testing::errorLog()), kIntel);
    // The same header and samples encoded little-endian: the conversion may change the byte order
    // and nothing else.
    EXPECT_EQ(fileBytes(f.dir.file("b.sac")), big.bytes(false));
    EXPECT_EQ(fileBytes(f.dir.file("c.sac")), wildBefore);
    // Rewriting b.sac must leave no helper file behind in the folder.
    EXPECT_EQ(entriesOf(f.dir.path()), (std::set<std::string>{"a.sac", "b.sac", "c.sac"}));
    EXPECT_EQ(s.traces.at(1).original.size(), 8);
    // Samples are indexed from 1, and length(8) fills in 1 to 8, so the last one is original(8)
    // with the value 8.
    EXPECT_EQ(s.traces.at(1).original(8), 8.0f);
    EXPECT_TRUE(log.lines().empty());
}

TEST(FolderChange, StationAndComponentNamesAreCleanedInTheFile) {
    Folder f;
    TinySac dirty;
    dirty.station("AB-1", "UD");
    dirty.write(f.dir.file("a.sac"));
    f.change();
    EXPECT_EQ(f.session.listedFiles[0].stationText, "AB   Z  ");
    // A copy of the dirty recording with only the two names replaced, so equal bytes show that
    // cleaning touched no other field. AB-1 is cut at the dash, and UD becomes Z.
    TinySac clean = dirty;
    clean.station("AB", "Z");
    EXPECT_EQ(fileBytes(f.dir.file("a.sac")), clean.bytes());
    // The header text keeps its full width of eight, filled up with blanks.
    EXPECT_EQ(f.session.traces.at(0).sac.kstnm.str(), "AB      ");
}

TEST(FolderChange, TheRootFolderGetsADoubleSeparator) {
    BrowseState s;
    RecordingView view(s);
    LogCapture log;
    // The root folder holds no SAC files; the scan only has to name it and find nothing.
    changeFolder(s, view, "/");
    EXPECT_EQ(s.folder, "//");
    EXPECT_EQ(view.busyDepth, 0);
}

TEST(FolderChange, AReadOnlyFolderIsListedAndLoaded) {
    TempDir dir;
    LogCapture log;
    // Each of the three files calls for a different write: a cleaned name, a newer header version,
    // a change of byte order. None of them can be done here, and the load has to go on without it.
    TinySac needsName;
    needsName.station("ST.A", "BHZ").length(4);
    TinySac needsVersion;
    needsVersion.header.nvhdr = 5;
    needsVersion.length(6);
    TinySac bigEndian;
    needsName.write(dir.file("a.sac"));
    needsVersion.write(dir.file("b.sac"));
    bigEndian.write(dir.file("c.sac"), true);
    std::map<std::string, std::vector<std::byte>> before;
    for (const char* name : {"a.sac", "b.sac", "c.sac"}) {
        before[name] = fileBytes(dir.file(name));
        chmod(dir.file(name).c_str(), 0444);
    }
    // Comes after the files are written, since a folder without write permission takes no new
    // entries. It also rules out putting a converted copy beside the original.
    chmod(dir.path().c_str(), 0555);
    // Root ignores permission bits, so the writes would succeed and the test would prove nothing.
    EXPECT_TRUE(testing::runUnprivileged([&] {
        BrowseState s;
        RecordingView view(s);
        changeFolder(s, view, dir.path().string());
        ASSERT_EQ(s.traceCount(), 3) << "the big-endian file is shown from memory";
        EXPECT_EQ(s.listedFiles[0].stationText, "ST   BHZ");
        EXPECT_EQ(s.traces.at(0).original.size(), 4);
        EXPECT_EQ(s.traces.at(1).original.size(), 6);
        EXPECT_EQ(s.traces.at(2).original.size(), 3);
        // The third sample reads 3 only if the bytes were swapped in memory, as the file itself
        // stays big-endian.
        EXPECT_EQ(s.traces.at(2).original(3), 3.0f);
        // The version is raised in the loaded header, while the file on disk keeps its 5.
        EXPECT_EQ(s.traces.at(1).sac.nvhdr, 6);
        EXPECT_EQ(testing::axisReferenceText(s), "2020.04.09 12:05:00");
        EXPECT_TRUE(view.reached(BrowseStage::TracesLoaded));
        EXPECT_EQ(view.busyDepth, 0);
    }));
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(fileBytes(dir.file(name)), bytes) << name;
    EXPECT_EQ(entriesOf(dir.path()), (std::set<std::string>{"a.sac", "b.sac", "c.sac"}));
    const auto messages = log.messages();
    int scanLines = 0, readerLines = 0;
    for (const std::string& m : messages) {
        // startsWith gives a bool, which adds 1 for a matching line and 0 otherwise.
        scanLines += startsWith(m, "BuiltFileListGrid ");
        readerLines += startsWith(m, "ReadFullSACFile ");
    }
    EXPECT_EQ(scanLines, 2) << "the station name that could not be written back, and the "
                               "big-endian file left as it is";
    EXPECT_EQ(readerLines, 1) << "the header version that could not be written back";
}

}  // namespace
}  // namespace kalvo

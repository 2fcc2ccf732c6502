// Browsing writes only into files it may rewrite; what it must leave alone is shown from memory.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "browse/folder_scan.h"
#include "browse/loading.h"
#include "browse_fixtures.h"
#include "sac/byte_order.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::entriesOf;
using testing::fileBytes;
using testing::LogCapture;
using testing::RecordingView;
using testing::startsWith;
using testing::TempDir;
using testing::TinySac;

// Writes the bytes at the start of the file; positions in BinaryFile count from 1. The tests also
// call this for names that do not exist yet, so opening has to create the file.
void writeBytes(const std::string& path, const std::vector<std::byte>& bytes) {
    BinaryFile file = BinaryFile::openReadWrite(path);
    file.writeBytes(1, bytes);
    file.close();
}

/// The bytes of `t` with npts declared as `npts` (in the file's own byte order).
std::vector<std::byte> declaring(const TinySac& t, int32_t npts, bool bigEndian) {
    // Works on a copy because `t` is const and some tests derive several files from the same one.
    TinySac copy = t;
    copy.header.npts = npts;
    std::vector<std::byte> bytes = copy.bytes(bigEndian, 0);
    // The count is patched into the finished bytes, so that zero and negative values reach the
    // file exactly as given. bit_cast yields the byte order of the machine, and the reversal below
    // turns that into big-endian on a little-endian machine.
    std::array<std::byte, 4> word = std::bit_cast<std::array<std::byte, 4>>(npts);
    if (bigEndian)
        std::reverse(word.begin(), word.end());
    // SacPosition counts bytes from 1 while the vector counts from 0.
    std::copy(word.begin(), word.end(), bytes.begin() + (SacPosition::npts - 1));
    return bytes;
}

/// Every byte of every file of a folder, by name.
std::map<std::string, std::vector<std::byte>> folderBytes(const fs::path& folder) {
    // A map keeps the names sorted, so two snapshots of the same folder compare equal whatever
    // order the directory is listed in.
    std::map<std::string, std::vector<std::byte>> all;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            all[entry.path().filename().string()] = fileBytes(entry.path().string());
    return all;
}

/// What a browse shows of one trace, with samples and header compared bit for bit.
struct ShownTrace {
    std::string name;
    std::string stationText;
    std::vector<std::byte> header;
    // Kept as bit patterns because a NaN does not equal itself as a float, and because a changed
    // NaN payload should count as a difference.
    std::vector<uint32_t> sampleBits;
    int32_t startSec = 0;
    bool operator==(const ShownTrace&) const = default;
};

struct Shown {
    int32_t traceCount = 0;
    std::string refTime;
    float timeAxisEnd = 0.0f;
    std::vector<ShownTrace> traces;
    bool operator==(const Shown&) const = default;
};

// Used by the test library when a comparison fails. It prints counts and names but neither header
// bytes nor sample values, so two results that differ only in those print the same text.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    out << s.traceCount << " traces, " << s.refTime << ", axis end " << s.timeAxisEnd;
    for (const ShownTrace& t : s.traces)
        out << "\n  " << t.name << " [" << t.stationText << "] " << t.sampleBits.size()
            << " samples, start " << t.startSec;
    return out;
}

// Runs a complete folder change with a fresh session and copies out what it shows, so the result
// can be compared after the session is gone.
Shown browse(const std::string& folder) {
    BrowseState s;
    RecordingView view(s);
    changeFolder(s, view, folder);
    Shown shown;
    shown.traceCount = s.traceCount();
    shown.refTime = testing::axisReferenceText(s);
    shown.timeAxisEnd = s.timeAxisEnd;
    for (int32_t i = 0; i < s.traceCount(); ++i) {
        ShownTrace t;
        // The name without its folder, so that copies of one file in two folders compare equal.
        t.name = fs::path(s.traceAt(i).path).filename().string();
        t.stationText = s.listedFiles.at(static_cast<size_t>(i)).stationText;
        // The span below has a fixed length, so the vector must have exactly that size before it
        // is wrapped.
        t.header.resize(kSacHeaderBytes);
        encodeSacHeader(s.traceAt(i).sac, std::span<std::byte, kSacHeaderBytes>(t.header));
        for (const float v : s.traceAt(i).original.values())
            t.sampleBits.push_back(std::bit_cast<uint32_t>(v));
        t.startSec = s.traceAt(i).startSec;
        shown.traces.push_back(t);
    }
    return shown;
}

/// Names of the files whose bytes differ from `before` (or that are gone or new).
std::vector<std::string> changedFiles(const fs::path& folder,
                                      const std::map<std::string, std::vector<std::byte>>& before) {
    // Compares in both directions: the first loop finds files that changed or went away, the
    // second finds files that were added, such as a temporary file left behind. An empty result
    // therefore means the same names with the same bytes.
    const auto now = folderBytes(folder);
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : before) {
        const auto it = now.find(name);
        if (it == now.end() || it->second != bytes)
            changed.push_back(name);
    }
    for (const auto& [name, bytes] : now)
        if (!before.count(name))
            changed.push_back(name);
    return changed;
}

using Names = std::vector<std::string>;

// Counts the messages that begin with `prefix` and contain `containing` anywhere. The empty
// default is found in any text, so leaving it out counts by prefix alone.
int countStarting(const std::vector<std::string>& messages, const std::string& prefix,
                  const std::string& containing = "") {
    int n = 0;
    for (const std::string& m : messages)
        n += startsWith(m, prefix) && m.find(containing) != std::string::npos;
    return n;
}

// A little-endian file that needs every correction browsing makes.
TinySac needsCorrections() {
    // After browsing, the station "KLV.1" is shown as "KLV", the component "ud" as "Z" and header
    // version 5 as 6. The begin time of 12.5 is shown as stored.
    TinySac t;
    t.station("KLV.1", "ud").length(50);
    t.header.nvhdr = 5;
    t.header.b = 12.5f;
    return t;
}

// The folder accepts new files, so nothing but the mode of the files themselves stands against a
// rewrite. Both are shown corrected from memory while their bytes on disk stay the same.
TEST(ProtectedFiles, ReadOnlyFilesAreNeverRewrittenWhoeverBrowses) {
    LogCapture log;
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);  // a folder every user may write
    TinySac big;
    big.station("BIG", "BHN").start(12, 5, 40).length(20);
    big.write(dir.file("big.sac"), true);
    needsCorrections().write(dir.file("little.sac"));
    chmod(dir.file("big.sac").c_str(), 0444);
    chmod(dir.file("little.sac").c_str(), 0444);
    // Taken after the files are written and their modes set; the later comparisons rest on this
    // snapshot.
    const auto before = folderBytes(dir.path());

    // Runs twice, first as an unprivileged user and then as whoever runs the tests. If that is
    // root, the system would allow the write in spite of mode 0444, so the second run shows that
    // the mode itself is respected.
    const auto browseAndCheck = [&] {
        BrowseState s;
        RecordingView view(s);
        changeFolder(s, view, dir.path().string());
        ASSERT_EQ(s.traceCount(), 2);
        EXPECT_EQ(s.listedFiles[0].stationText, "BIG  BHN");
        EXPECT_EQ(s.traces.at(0).original.size(), 20);
        // Samples are addressed from 1, and TinySac gives each its own position as value, so
        // sample 20 is 20.0.
        EXPECT_EQ(s.traces.at(0).original(20), 20.0f);
        // The other file starts at 12:05:37, so both share the reference minute 12:05:00, and
        // 12:05:40 lies 40 s after it.
        EXPECT_EQ(s.traces.at(0).startSec, 40);
        EXPECT_EQ(s.listedFiles[1].stationText, "KLV  Z  ");
        EXPECT_EQ(s.traces.at(1).sac.nvhdr, 6);
        EXPECT_EQ(s.traces.at(1).sac.b, 12.5f);
        EXPECT_EQ(s.traces.at(1).sac.kstnm.str(), "KLV     ");
        EXPECT_EQ(s.traces.at(1).sac.kcmpnm.str(), "Z       ");
        EXPECT_EQ(changedFiles(dir.path(), before), Names{});
        // Also shows that no temporary file was left in the folder.
        EXPECT_EQ(entriesOf(dir.path()), (std::set<std::string>{"big.sac", "little.sac"}));
    };
    // Unprivileged first, so that the log it creates stays writable for root.
    EXPECT_TRUE(testing::runUnprivileged(browseAndCheck));
    const size_t unprivilegedLines = log.messages().size();
    browseAndCheck();
    EXPECT_EQ(changedFiles(dir.path(), before), Names{});

    // Per browse: the big-endian file left as it is, the names and the header of the other.
    const auto messages = log.messages();
    // One line for the big-endian file and two for the little-endian one, whose names and header
    // are handled in separate steps.
    EXPECT_EQ(unprivilegedLines, 3u);
    EXPECT_EQ(messages.size(), 2 * unprivilegedLines);
    EXPECT_EQ(countStarting(messages, "BuiltFileListGrid \"" + dir.file("big.sac") +
                                          "\": big-endian file left as it is on disk: read-only"),
              2);
    EXPECT_EQ(countStarting(messages, "BuiltFileListGrid names not written back", "read-only"), 2);
    EXPECT_EQ(countStarting(messages, "ReadFullSACFile header correction not written", "read-only"),
              2);
}

TEST(ProtectedFiles, AFileWritableOnlyByItsOwnerIsConvertedOnlyByThem) {
    // Made by whoever runs the tests, mode 0644, in a folder everybody may write: when that is
    // root, user nobody may not convert it; otherwise the maker browses their own file.
    LogCapture log;
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const TinySac big;
    big.write(dir.file("big.sac"), true);
    chmod(dir.file("big.sac").c_str(), 0644);
    // The effective user decides who owns the file, and with that which of the two outcomes below
    // is expected.
    const bool madeByRoot = geteuid() == 0;
    EXPECT_TRUE(testing::runUnprivileged([&] {
        BrowseState s;
        RecordingView view(s);
        changeFolder(s, view, dir.path().string());
        ASSERT_EQ(s.traceCount(), 1);
        EXPECT_EQ(s.traces.at(0).original(3), 3.0f);
    }));
    // Made by root, the file keeps its big-endian bytes; otherwise its owner is the one browsing
    // and it ends up little-endian. The samples are shown correctly either way.
    EXPECT_EQ(fileBytes(dir.file("big.sac")), big.bytes(!madeByRoot ? false : true));
    EXPECT_EQ(countStarting(log.messages(), "BuiltFileListGrid", "not writable by this user"),
              madeByRoot ? 1 : 0);
}

TEST(ProtectedFiles, ABigEndianFileInAFolderThatTakesNoNewFileIsShownFromMemory) {
    // The file may be written, but the conversion has nowhere to put its new content.
    LogCapture log;
    TempDir dir;
    TinySac big;
    big.station("RO", "BHZ").length(7);
    big.write(dir.file("big.sac"), true);
    // The file allows writing to everyone and the folder to no one, which separates this case from
    // a read-only file. The folder's mode is set last because big.sac first had to be created in
    // it.
    chmod(dir.file("big.sac").c_str(), 0666);
    chmod(dir.path().c_str(), 0555);
    const auto before = folderBytes(dir.path());
    // Browsed as an unprivileged user only, since root is not held back by the mode of the folder.
    EXPECT_TRUE(testing::runUnprivileged([&] {
        BrowseState s;
        RecordingView view(s);
        changeFolder(s, view, dir.path().string());
        ASSERT_EQ(s.traceCount(), 1);
        EXPECT_EQ(s.traces.at(0).original.size(), 7);
        EXPECT_EQ(s.traces.at(0).original(7), 7.0f);
    }));
    EXPECT_EQ(changedFiles(dir.path(), before), Names{});
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u) << "one line for the file, none from the conversion";
    EXPECT_TRUE(startsWith(messages[0], "BuiltFileListGrid \"" + dir.file("big.sac") +
                                            "\": big-endian file left as it is on disk: "))
        << messages[0];
    // The line carries the system's own reason, so the user can see that a permission stopped the
    // conversion.
    EXPECT_NE(messages[0].find("Permission denied"), std::string::npos) << messages[0];
}

TEST(ProtectedFiles, FilesThatOnlyPassTheDateTestKeepEveryByte) {
    LogCapture log;
    TempDir dir;
    // Little-endian int32 records (year, day, hour, minute, second): the words at 281-293 look
    // like a reference time.
    std::vector<std::byte> table;
    // Each record takes 20 bytes, so byte 281 starts record 14. Its words are 2019, 114, 14 and
    // 14, which read as year, day, hour and minute of a possible date. The 2000 bytes are also
    // longer than a header, so the size alone does not rule the table out.
    for (int record = 0; record < 100; ++record)
        for (const int32_t v : {2019, 100 + record, record % 24, record % 60, record % 60})
            for (int b = 0; b < 4; ++b)
                table.push_back(static_cast<std::byte>(static_cast<uint32_t>(v) >> (8 * b)));
    writeBytes(dir.file("a_table.bin"), table);
    // These files carry the names that browsing would normally correct, so an unchanged file shows
    // that the check held the write back and not that there was nothing to do.
    TinySac zeroDelta = needsCorrections();
    zeroDelta.header.delta = 0.0f;
    zeroDelta.write(dir.file("b_delta0.sac"));
    TinySac tooFew = needsCorrections();
    // The file holds 50 samples and declares 51, so it ends one value too early.
    writeBytes(dir.file("c_count_beyond_end.sac"), declaring(tooFew, 51, false));
    writeBytes(dir.file("d_count0.sac"), declaring(tooFew, 0, false));
    writeBytes(dir.file("e_negative_count.sac"), declaring(tooFew, -3, false));
    const auto before = folderBytes(dir.path());

    BrowseState s;
    RecordingView view(s);
    changeFolder(s, view, dir.path().string());
    EXPECT_EQ(changedFiles(dir.path(), before), Names{});
    EXPECT_EQ(s.traceCount(), 5) << "all are listed, as before";
    // Each is named in a line that says why its names stayed as they are.
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(countStarting(log.messages(), "BuiltFileListGrid names not written back: \"" +
                                                    dir.file(name) + "\": not a SAC file"),
                  1)
            << name;
}

// The files lie in another folder and are reached through links. Their bytes, the links and the
// contents of the browsed folder must all stay as they are, while the traces show the corrected
// values.
TEST(ProtectedFiles, LinkedFilesAreReadButNeverRewritten) {
    LogCapture log;
    TempDir elsewhere;
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    TinySac big;
    big.station("FAR", "BHE").length(30);
    big.write(elsewhere.file("big.sac"), true);
    needsCorrections().write(elsewhere.file("little.sac"));
    // Writable for everybody: only the link keeps them from being rewritten.
    chmod(elsewhere.file("big.sac").c_str(), 0666);
    chmod(elsewhere.file("little.sac").c_str(), 0666);
    fs::create_symlink(elsewhere.file("big.sac"), dir.path() / "a_link");
    fs::create_symlink(elsewhere.file("little.sac"), dir.path() / "b_link");
    // A snapshot of the folder the links point to, since that is where a write through a link
    // would land.
    const auto before = folderBytes(elsewhere.path());

    const auto browseAndCheck = [&] {
        BrowseState s;
        RecordingView view(s);
        changeFolder(s, view, dir.path().string());
        ASSERT_EQ(s.traceCount(), 2);
        EXPECT_EQ(s.listedFiles[0].stationText, "FAR  BHE");
        EXPECT_EQ(s.traces.at(0).original.size(), 30);
        EXPECT_EQ(s.traces.at(0).original(30), 30.0f);
        EXPECT_EQ(s.listedFiles[1].stationText, "KLV  Z  ");
        EXPECT_EQ(s.traces.at(1).original.size(), 50);
        // The header is corrected from version 5 in memory, although the file behind the link
        // still holds 5.
        EXPECT_EQ(s.traces.at(1).sac.nvhdr, 6);
        EXPECT_EQ(changedFiles(elsewhere.path(), before), Names{});
        // Putting a new file under the link's name would leave a regular file here even though the
        // target stayed unchanged.
        EXPECT_TRUE(fs::is_symlink(dir.path() / "a_link"));
        EXPECT_TRUE(fs::is_symlink(dir.path() / "b_link"));
        EXPECT_EQ(entriesOf(dir.path()), (std::set<std::string>{"a_link", "b_link"}));
    };
    EXPECT_TRUE(testing::runUnprivileged(browseAndCheck));
    browseAndCheck();
    EXPECT_EQ(changedFiles(elsewhere.path(), before), Names{});
    // Two links, each reported once in each of the two browses.
    EXPECT_EQ(countStarting(log.messages(), "BuiltFileListGrid", "symbolic link"), 4);
}

TEST(ProtectedFiles, ABigEndianFileThatHoldsMoreThanItDeclaresIsShownFromMemory) {
    LogCapture log;
    TempDir dir;
    TinySac big;
    big.length(1000);
    // Of the 1000 values the header admits to one. A conversion that followed the header would
    // lose the other 999, so the file stays big-endian and its single declared value is shown.
    writeBytes(dir.file("a_declares_1.sac"), declaring(big, 1, true));
    writeBytes(dir.file("b_declares_0.sac"), declaring(big, 0, true));
    writeBytes(dir.file("c_declares_-5.sac"), declaring(big, -5, true));
    const auto before = folderBytes(dir.path());

    BrowseState s;
    RecordingView view(s);
    changeFolder(s, view, dir.path().string());
    EXPECT_EQ(changedFiles(dir.path(), before), Names{});
    // The three files written above and no temporary file beside them.
    EXPECT_EQ(entriesOf(dir.path()).size(), 3u);
    ASSERT_EQ(s.traceCount(), 3);
    EXPECT_EQ(s.traces.at(0).original.size(), 1);
    EXPECT_EQ(s.traces.at(0).original(1), 1.0f);
    EXPECT_TRUE(s.traces.at(1).original.empty());
    EXPECT_TRUE(s.traces.at(2).original.empty());
    const auto messages = log.messages();
    EXPECT_EQ(countStarting(messages,
                            "BuiltFileListGrid \"" + dir.file("a_declares_1.sac") +
                                "\": big-endian file left as it is on disk",
                            "would drop bytes"),
              1);
    // Counts of 0 and -5 leave nothing to read, so on top of the conversion line these two files
    // get a line from the failed read, and their traces stay empty.
    for (const char* name : {"b_declares_0.sac", "c_declares_-5.sac"}) {
        EXPECT_EQ(countStarting(messages, "BuiltFileListGrid \"" + dir.file(name) +
                                              "\": big-endian file left as it is on disk"),
                  1)
            << name;
        EXPECT_EQ(countStarting(messages, "ReadFullSACFile", name), 1) << "its read fails";
    }
}

TEST(FolderChange, RemovesWhatKilledConversionsLeftAndConvertsTheLongestNames) {
    LogCapture log;
    TempDir dir;
    // 251 + 4 = 255 characters, the usual limit for a file name on Linux. A temporary name built
    // by adding to this one would not fit, yet the conversion has to work.
    const std::string longName = std::string(251, 'b') + ".sac";
    TinySac big;
    big.length(12);
    big.write(dir.file(longName), true);
    // A conversion killed while it wrote under a temporary name, and one by an earlier
    // version, which named its files after the original.
    const detail::SiblingTemp killed =
        detail::makeSiblingTempFile(dir.file(longName), detail::TempKind::Named);
    testing::writeAll(killed.path, {1, 2, 3});
    ::close(killed.fd);  // as a kill would: the lock goes with the descriptor
    // There is no a.sac in this folder, so the leftover must be recognised by its own name and not
    // by finding the file it was made for.
    testing::writeAll(dir.path() / ".a.sac.kalvo-x1Y2z3", {4, 5});

    BrowseState s;
    RecordingView view(s);
    changeFolder(s, view, dir.path().string());
    // Both leftovers are gone, and the conversion left no temporary file of its own.
    EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{longName});
    ASSERT_EQ(s.traceCount(), 1);
    EXPECT_EQ(fileBytes(dir.file(longName)), big.bytes(false));
    EXPECT_TRUE(log.lines().empty());
}

// The same eight files are browsed from a writable folder, where conversions and corrections reach
// the disk, and from a read-only one, where they happen in memory. What is shown must agree down
// to the bits of headers and samples.
TEST(ProtectedFiles, AReadOnlyCopyShowsWhatAWritableCopyShowsAfterItsConversion) {
    // Big-endian, little-endian and malformed files together.
    TempDir source;
    needsCorrections().write(source.file("a_little.sac"));
    TinySac big;
    big.station("KLV2", "2").start(12, 6, 3).length(40);
    // Values that arithmetic or a float copy could alter: a NaN, the gap marker and a number close
    // to the lowest a float can hold.
    big.samples[3] = std::numeric_limits<float>::quiet_NaN();
    big.samples[4] = kGapValue;
    big.samples[5] = -3.4e38f;
    big.samples[6] = std::bit_cast<float>(0x7fa00001u);  // a signalling NaN with a payload
    big.header.nvhdr = 4;
    big.write(source.file("b_big.sac"), true);
    TinySac spectral;
    spectral.header.iftype = 2;
    spectral.length(20);
    // Declares 10 points for 20 values, which is the right length for a spectral file with two
    // values per point.
    writeBytes(source.file("c_big_spectral.sac"), spectral.bytes(true, 10));
    TinySac longer;
    longer.length(8);
    // Holds 8 values and declares 5, so a conversion would drop three of them.
    writeBytes(source.file("d_big_longer.sac"), longer.bytes(true, 5));
    TinySac truncated;
    truncated.length(10);
    // The opposite case: 100 values are declared and 10 are present.
    writeBytes(source.file("e_truncated.sac"), truncated.bytes(false, 100));
    TinySac badDelta;
    badDelta.header.delta = 300.0f;
    badDelta.write(source.file("f_big_delta300.sac"), true);
    testing::writeAll(source.path() / "g_notes.txt", {'n', 'o', 't', ' ', 'S', 'A', 'C'});
    // Stops inside the header, but at byte 300, past the words at 281-293 that hold the reference
    // time.
    std::vector<std::byte> header(300);
    std::memcpy(header.data(), TinySac().bytes().data(), header.size());
    writeBytes(source.file("h_short"), header);

    TempDir writable;
    TempDir readOnly;
    for (const auto& entry : fs::directory_iterator(source.path())) {
        fs::copy_file(entry.path(), writable.path() / entry.path().filename());
        fs::copy_file(entry.path(), readOnly.path() / entry.path().filename());
        chmod((readOnly.path() / entry.path().filename()).c_str(), 0444);
    }
    // Must come after the copying, because a folder with this mode takes no new files from an
    // ordinary user.
    chmod(readOnly.path().c_str(), 0555);
    const auto before = folderBytes(readOnly.path());

    LogCapture log;
    const Shown converted = browse(writable.path().string());
    // Three of the eight files are not listed as traces.
    EXPECT_EQ(converted.traceCount, 5) << converted;
    EXPECT_EQ(classifySacFile(writable.file("b_big.sac"), testing::errorLog()), kIntel);
    // Even in the writable folder this file stays big-endian, because it holds more than it
    // declares.
    EXPECT_EQ(classifySacFile(writable.file("d_big_longer.sac"), testing::errorLog()), kMotorola);

    // Runs as whoever started the tests, which is root only if they were started as root; the
    // browse further down covers an unprivileged user in either case.
    const Shown asRoot = browse(readOnly.path().string());
    EXPECT_EQ(asRoot, converted);
    EXPECT_EQ(changedFiles(readOnly.path(), before), Names{});
    EXPECT_TRUE(testing::runUnprivileged([&] {
        const Shown unprivileged = browse(readOnly.path().string());
        EXPECT_EQ(unprivileged, converted);
    }));
    EXPECT_EQ(changedFiles(readOnly.path(), before), Names{});
    // The names match those of the source folder, so neither browse added or removed a file.
    EXPECT_EQ(entriesOf(readOnly.path()), entriesOf(source.path()));
}

}  // namespace
}  // namespace kalvo

#include "sac/file_layer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "sac_bytes.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::readAll;
using testing::SacBytes;
using testing::TempDir;
using testing::writeAll;

std::vector<unsigned char> pattern(size_t n) {
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}

TEST(BinaryFile, WritingInsideAFileNeverShortensIt) {
    TempDir dir;
    const std::string path = dir.file("a.bin");
    const auto before = pattern(2000);
    writeAll(path, before);
    {
        BinaryFile f = BinaryFile::openReadWrite(path);
        f.writeText(441, "NEWSTA", 8);
        f.close();
    }
    auto expected = before;
    const char* text = "NEWSTA  ";
    for (int i = 0; i < 8; ++i)
        expected[440 + static_cast<size_t>(i)] = static_cast<unsigned char>(text[i]);
    EXPECT_EQ(readAll(path), expected);
}

TEST(BinaryFile, NumbersAreLittleEndianAtOneBasedPositions) {
    TempDir dir;
    const std::string path = dir.file("n.bin");
    {
        BinaryFile f = BinaryFile::openReadWrite(path);
        f.writeInt32(1, 0x01020304);
        f.writeReal(5, 1.0f);  // 0x3F800000
        f.writeInt32(9, -1);
        f.writeText(13, "ABCDEFGHIJ", 4);  // cut to 4
        f.writeText(17, "x", 3);           // padded to 3
    }
    const std::vector<unsigned char> expected = {
        4, 3, 2, 1, 0, 0, 0x80, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 'A', 'B', 'C', 'D', 'x', ' ', ' '};
    EXPECT_EQ(readAll(path), expected);

    BinaryFile f = BinaryFile::openRead(path);
    EXPECT_EQ(f.size(), 19);
    EXPECT_EQ(f.readInt32(1), 0x01020304);
    EXPECT_EQ(f.readReal(5), 1.0f);
    EXPECT_EQ(f.readInt32(9), -1);
    EXPECT_EQ(f.readText(13, 6), "ABCDx ");
    EXPECT_THROW(f.readInt32(17), FileError);  // 3 bytes left
    EXPECT_THROW(f.readInt32(0), FileError);
    EXPECT_THROW(f.writeInt32(1, 5), FileError);  // opened for reading only
}

TEST(BinaryFile, OpeningModes) {
    TempDir dir;
    const std::string missing = dir.file("missing.bin");
    EXPECT_THROW(BinaryFile::openRead(missing), FileError);
    EXPECT_FALSE(FileExists(missing));
    EXPECT_THROW(BinaryFile::openExistingReadWrite(missing), FileError);
    EXPECT_FALSE(FileExists(missing));
    {
        BinaryFile f = BinaryFile::openReadWrite(missing);
        EXPECT_EQ(f.size(), 0);
    }
    EXPECT_TRUE(fs::is_regular_file(missing));
    EXPECT_EQ(fs::file_size(missing), 0u);

    // A folder is not a file, whatever the mode.
    EXPECT_THROW(BinaryFile::openRead(dir.path().string()), FileError);
    EXPECT_THROW(BinaryFile::openReadWrite(dir.path().string()), FileError);
    // A FIFO would block a plain open; it is refused at once.
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(BinaryFile::openRead(fifo), FileError);
}

TEST(BinaryFile, ErrorsNameTheFileAndTheCause) {
    TempDir dir;
    const std::string missing = dir.file("gone.sac");
    try {
        BinaryFile::openRead(missing);
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), missing);
        EXPECT_EQ(e.errorNumber(), ENOENT);
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos);
    }
}

TEST(BinaryFile, HeaderAndSamplesRoundTrip) {
    TempDir dir;
    const std::string path = dir.file("h.sac");
    SacBytes file({1.5f, -2.0f, 3.25f, kGapValue});
    writeAll(path, file.bytes());

    BinaryFile f = BinaryFile::openReadWrite(path);
    SacHeader h = f.readHeader();
    EXPECT_EQ(h.npts, 4);
    std::vector<float> s(4);
    f.readSamples(kFirstSamplePosition, s);
    EXPECT_EQ(s, (std::vector<float>{1.5f, -2.0f, 3.25f, kGapValue}));
    std::vector<float> tooMany(5);
    EXPECT_THROW(f.readSamples(kFirstSamplePosition, tooMany), FileError);

    f.writeHeader(h);
    f.writeSamples(kFirstSamplePosition, s);
    f.close();
    EXPECT_EQ(readAll(path), file.bytes());
}

TEST(BinaryFile, LargeSampleBlocksInOneCall) {
    TempDir dir;
    const std::string path = dir.file("big.bin");
    std::vector<float> samples(3'000'000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i) * 0.5f;
    {
        BinaryFile f = BinaryFile::openReadWrite(path);
        f.writeSamples(633, samples);
    }
    EXPECT_EQ(fs::file_size(path), 632u + 4u * samples.size());
    BinaryFile f = BinaryFile::openRead(path);
    std::vector<float> back(samples.size());
    f.readSamples(633, back);
    EXPECT_EQ(back, samples);
}

TEST(TextFiles, LinesEndInCrLfAndWritingReplaces) {
    TempDir dir;
    const std::string path = dir.file("t.txt");
    appendTextLine(path, "one");
    appendTextLine(path, "two");
    const std::string both = "one\r\ntwo\r\n";
    EXPECT_EQ(readAll(path), std::vector<unsigned char>(both.begin(), both.end()));

    const std::vector<std::string> first = {"a", "b", "c"};
    const std::vector<std::string> second = {"z"};
    writeTextLines(path, first);
    writeTextLines(path, second);
    const std::string last = "z\r\n";
    EXPECT_EQ(readAll(path), std::vector<unsigned char>(last.begin(), last.end()));
}

TEST(FileOperations, DeleteCopyFolderExists) {
    TempDir dir;
    const std::string a = dir.file("a");
    const std::string b = dir.file("b");
    EXPECT_THROW(deleteFile(a), FileError);
    writeAll(a, pattern(100));
    writeAll(b, pattern(5000));
    copyFile(a, b);  // replaces the longer target completely
    EXPECT_EQ(readAll(b), pattern(100));
    EXPECT_THROW(copyFile(dir.file("none"), b), FileError);
    EXPECT_EQ(readAll(b), pattern(100));
    deleteFile(a);
    EXPECT_FALSE(FileExists(a));
    EXPECT_THROW(deleteFile(a), FileError);

    const std::string folder = dir.file("cut01");
    createFolder(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    createFolder(folder);  // again: not checked, no throw
    EXPECT_TRUE(FileExists(folder));

    const std::string dangling = dir.file("link");
    ASSERT_EQ(symlink("nowhere", dangling.c_str()), 0);
    EXPECT_TRUE(FileExists(dangling));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(dir.file("nothing")));

    EXPECT_TRUE(fs::exists(programFolder()));
    EXPECT_TRUE(fs::is_directory(programFolder()));
}

size_t entriesIn(const fs::path& folder) {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicReplacement, NewContentKeepsPermissionsAndLeavesNoTemp) {
    TempDir dir;
    const std::string path = dir.file("x.sac");
    writeAll(path, pattern(300));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    replaceFileAtomically(path, [](const std::string& temp) {
        BinaryFile f = BinaryFile::openReadWrite(temp);
        f.writeText(1, "new", 3);
        f.close();
    });
    EXPECT_EQ(readAll(path), (std::vector<unsigned char>{'n', 'e', 'w'}));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(AtomicReplacement, KeepsTheOwnerWhenAllowed) {
    // Root keeps another user's file theirs; anybody else replaces only files they may, which
    // stay theirs.
    const bool root = geteuid() == 0;
    const uid_t owner = root ? 65534 : geteuid();
    const gid_t group = root ? 65534 : getegid();
    TempDir dir;
    const std::string path = dir.file("x.sac");
    writeAll(path, pattern(10));
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    replaceFileAtomically(path, [](const std::string& temp) { writeAll(temp, {9}); });
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
}

TEST(AtomicReplacement, FailureKeepsTheOldContentAndLeavesNoTemp) {
    TempDir dir;
    const std::string path = dir.file("x.sac");
    writeAll(path, pattern(300));
    EXPECT_THROW(replaceFileAtomically(path,
                                       [](const std::string& temp) {
                                           BinaryFile f = BinaryFile::openReadWrite(temp);
                                           f.writeText(1, "half", 4);
                                           throw std::runtime_error("stop");
                                       }),
                 std::runtime_error);
    EXPECT_EQ(readAll(path), pattern(300));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(AtomicReplacement, ThroughALinkReplacesTheLinkedFile) {
    TempDir dir;
    const std::string real = dir.file("real.sac");
    const std::string link = dir.file("link.sac");
    writeAll(real, pattern(10));
    ASSERT_EQ(symlink("real.sac", link.c_str()), 0);
    replaceFileAtomically(link, [](const std::string& temp) { writeAll(temp, {1, 2}); });
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readAll(real), (std::vector<unsigned char>{1, 2}));
    EXPECT_EQ(entriesIn(dir.path()), 2u);
}

TEST(AtomicReplacement, ReadOnlyFolderFailsBeforeAnyChange) {
    TempDir dir;
    const std::string path = dir.file("x.sac");
    writeAll(path, pattern(30));
    fs::permissions(dir.path(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_TRUE(testing::runUnprivileged([&] {
        bool called = false;
        EXPECT_THROW(replaceFileAtomically(path, [&](const std::string&) { called = true; }),
                     FileError);
        EXPECT_FALSE(called);
    }));
    EXPECT_EQ(readAll(path), pattern(30));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

}  // namespace
}  // namespace kalvo

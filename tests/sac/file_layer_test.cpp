/*
 * Exercises the layer that the SAC code uses for its files: positioned reads and writes, text
 * files, folders, atomic replacement, output folders and the removal of leftover temporary files.
 * The basic tests write through BinaryFile and compare the raw bytes on disk. The replacement
 * tests let a callback fill the new content and then check the two possible outcomes: the new file
 * complete, or the old one unchanged with nothing extra in the folder. To see what a sudden end
 * leaves behind, some tests fork a child, wait until it reports that it is in the middle of its
 * work and kill it there.
 */
#include "sac/file_layer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "sac/sac_writer.h"
#include "sac_bytes.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::readAll;
using testing::SacBytes;
using testing::TempDir;
using testing::writeAll;

// Test content in which neighbouring bytes differ: 3, 10, 17 and so on, modulo 256. A shorter
// pattern is the beginning of a longer one, so two of them differ by their length alone.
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
        // Position 441 is offset 440, in the middle of the 2000 bytes. The six letters are padded
        // with two spaces to fill the width of 8, and everything after them must stay.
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
        // The first number is stored as 4, 3, 2, 1, so the order on disk can be read off directly.
        f.writeInt32(1, 0x01020304);
        f.writeReal(5, 1.0f);  // 0x3F800000
        f.writeInt32(9, -1);
        f.writeText(13, "ABCDEFGHIJ", 4);  // cut to 4
        f.writeText(17, "x", 3);           // padded to 3
    }
    const std::vector<unsigned char> expected = {
        4, 3, 2, 1, 0, 0, 0x80, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 'A', 'B', 'C', 'D', 'x', ' ', ' '};
    EXPECT_EQ(readAll(path), expected);

    // Opened again for reading only, which the last check needs. The six characters read from
    // position 13 span both texts and one of the padding spaces.
    BinaryFile f = BinaryFile::openRead(path);
    EXPECT_EQ(f.size(), 19);
    EXPECT_EQ(f.readInt32(1), 0x01020304);
    EXPECT_EQ(f.readReal(5), 1.0f);
    EXPECT_EQ(f.readInt32(9), -1);
    EXPECT_EQ(f.readText(13, 6), "ABCDx ");
    // The file ends at byte 19, and a number at 17 would need byte 20. Neither that nor position
    // 0, which lies before the first byte, may return made-up data.
    EXPECT_THROW(f.readInt32(17), FileError);  // 3 bytes left
    EXPECT_THROW(f.readInt32(0), FileError);
    EXPECT_THROW(f.writeInt32(1, 5), FileError);  // opened for reading only
}

TEST(BinaryFile, OpeningModes) {
    TempDir dir;
    const std::string missing = dir.file("missing.bin");
    EXPECT_THROW(BinaryFile::openRead(missing), FileError);
    EXPECT_FALSE(entryExists(missing));
    // Of the two modes that can write, this one insists on an existing file, while openReadWrite
    // creates an empty one. The checks on the missing name show that a failed open creates
    // nothing.
    EXPECT_THROW(BinaryFile::openExistingReadWrite(missing), FileError);
    EXPECT_FALSE(entryExists(missing));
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
    // Nobody ever opens the other end of this pipe, so a blocking open would hang the test here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(BinaryFile::openRead(fifo), FileError);
}

TEST(BinaryFile, ErrorsNameTheFileAndTheCause) {
    TempDir dir;
    const std::string missing = dir.file("gone.sac");
    try {
        // If this does not throw, FAIL leaves the test at once; otherwise the handler checks path,
        // error number and message.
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
    // The file has 632 + 16 = 648 bytes, and five samples would end at 652. A read that cannot be
    // filled completely throws.
    std::vector<float> tooMany(5);
    EXPECT_THROW(f.readSamples(kFirstSamplePosition, tooMany), FileError);

    // Writes back what was read, header and samples, over the same bytes. The file must come out
    // identical, so any header field lost or changed between reading and writing would show.
    writeSacHeader(f, h, ByteOrder::Little);
    f.writeSamples(kFirstSamplePosition, s);
    f.close();
    EXPECT_EQ(readAll(path), file.bytes());
}

TEST(BinaryFile, LargeSampleBlocksInOneCall) {
    TempDir dir;
    const std::string path = dir.file("big.bin");
    // Twelve million bytes in a single call. Half steps up to 1,500,000 are exact in a float, so
    // the values can be compared for equality.
    std::vector<float> samples(3'000'000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i) * 0.5f;
    {
        BinaryFile f = BinaryFile::openReadWrite(path);
        // Writing at 633 in a new file skips the first 632 bytes, and these still count in the
        // size checked below.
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
    // The first append also has to create the file.
    appendTextLine(path, "one");
    appendTextLine(path, "two");
    const std::string both = "one\r\ntwo\r\n";
    EXPECT_EQ(readAll(path), std::vector<unsigned char>(both.begin(), both.end()));

    const std::vector<std::string> first = {"a", "b", "c"};
    const std::vector<std::string> second = {"z"};
    // Nine bytes, then three: if the second write did not empty the file first, the rest of "b"
    // and "c" would follow the "z".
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
    // A copy whose source is missing must fail before it touches the target, which therefore still
    // holds the 100 bytes of the earlier copy.
    EXPECT_THROW(copyFile(dir.file("none"), b), FileError);
    EXPECT_EQ(readAll(b), pattern(100));
    deleteFile(a);
    EXPECT_FALSE(entryExists(a));
    EXPECT_THROW(deleteFile(a), FileError);

    const std::string folder = dir.file("cut01");
    createFolder(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    createFolder(folder);  // again: not checked, no throw
    EXPECT_TRUE(entryExists(folder));

    const std::string dangling = dir.file("link");
    // The link points nowhere, yet its name is taken. entryExists looks at the entry itself and
    // does not follow it.
    ASSERT_EQ(symlink("nowhere", dangling.c_str()), 0);
    EXPECT_TRUE(entryExists(dangling));
    EXPECT_FALSE(entryExists(""));
    EXPECT_FALSE(entryExists(dir.file("nothing")));

    EXPECT_TRUE(fs::exists(programFolder()));
    EXPECT_TRUE(fs::is_directory(programFolder()));
}

// Hidden names are counted too, so a temporary file that begins with a dot is noticed.
size_t entriesIn(const fs::path& folder) {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicReplacement, NewContentKeepsPermissionsAndLeavesNoTemp) {
    TempDir dir;
    const std::string path = dir.file("x.sac");
    writeAll(path, pattern(300));
    // Permissions 0640, which the new file has to take over from the old one.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The callback receives the old file and an empty new one. Only the 3 bytes written here
    // remain of the 300, since nothing is copied over by itself.
    replaceFileAtomically(path,
                          [](BinaryFile&, BinaryFile& fresh) { fresh.writeText(1, "new", 3); });
    EXPECT_EQ(readAll(path), (std::vector<unsigned char>{'n', 'e', 'w'}));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(AtomicReplacement, KeepsTheOwnerWhenAllowed) {
    // Root keeps another user's file theirs; anybody else replaces only files they may, which
    // stay theirs.
    const bool root = geteuid() == 0;
    // Only root may give a file to somebody else. Without root the test uses its own ids, for
    // which the chown below succeeds and changes nothing.
    const uid_t owner = root ? 65534 : geteuid();
    const gid_t group = root ? 65534 : getegid();
    TempDir dir;
    const std::string path = dir.file("x.sac");
    writeAll(path, pattern(10));
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    replaceFileAtomically(path,
                          [](BinaryFile&, BinaryFile& fresh) { fresh.writeText(1, "\t", 1); });
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
}

TEST(AtomicReplacement, FailureKeepsTheOldContentAndLeavesNoTemp) {
    TempDir dir;
    const std::string path = dir.file("x.sac");
    writeAll(path, pattern(300));
    // The callback fails after it has written part of the new content. Its exception must reach
    // the caller with its own type, not turned into a FileError, and the half-written file must
    // vanish.
    EXPECT_THROW(replaceFileAtomically(path,
                                       [](BinaryFile&, BinaryFile& fresh) {
                                           fresh.writeText(1, "half", 4);
                                           throw std::runtime_error("stop");
                                       }),
                 std::runtime_error);
    EXPECT_EQ(readAll(path), pattern(300));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(AtomicReplacement, NeverThroughALinkAndNeverOverAnotherFile) {
    TempDir dir;
    const std::string real = dir.file("real.sac");
    const std::string link = dir.file("link.sac");
    writeAll(real, pattern(10));
    ASSERT_EQ(symlink("real.sac", link.c_str()), 0);
    bool called = false;
    // Refused before any new content is made, as the flag shows. The link stays a link and its
    // target keeps its bytes.
    EXPECT_THROW(replaceFileAtomically(link, [&](BinaryFile&, BinaryFile&) { called = true; }),
                 FileError);
    EXPECT_FALSE(called);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readAll(real), pattern(10));

    // A link swapped in while the new content is written: the commit puts it back and fails,
    // and the file outside keeps every byte.
    const std::string path = dir.file("x.sac");
    const std::string outside = dir.file("outside.sac");
    writeAll(path, pattern(30));
    writeAll(outside, pattern(40));
    fs::permissions(outside, fs::perms::owner_read);
    EXPECT_THROW(replaceFileAtomically(path,
                                       [&](BinaryFile&, BinaryFile& fresh) {
                                           fresh.writeText(1, "new", 3);
                                           // Takes the place of another program that acts between
                                           // the opening of the file and the commit, a moment that
                                           // a check at the start cannot cover.
                                           fs::remove(path);
                                           fs::create_symlink(outside, path);
                                       }),
                 FileError);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(readAll(outside), pattern(40));
    // The four are real.sac, link.sac, x.sac and outside.sac.
    EXPECT_EQ(entriesIn(dir.path()), 4u) << "no temporary file is left";
}

TEST(AtomicReplacement, ASecondWriterWaitsForTheFirstAndTakesWhatItWrote) {
    TempDir dir;
    const std::string path = dir.file("x.sac");
    writeAll(path, pattern(30));
    // Keeps the file claimed for rewriting until it is closed in the thread below.
    BinaryFile first = BinaryFile::openForRewrite(path);
    try {
        (void)BinaryFile::openForRewrite(path, nullptr, 0);
        ADD_FAILURE() << "a second writer opened the file";
    } catch (const FileError& e) {
        // With 0 as its third argument the call does not wait but fails straight away, and the
        // message says why.
        EXPECT_NE(std::string(e.what()).find("another program is rewriting it"), std::string::npos)
            << e.what();
    }
    // The first replaces the file while the second waits: the second then holds the new file
    // of that name, not the old one it opened first.
    std::thread writer([&] {
        // Gives the main thread time to start waiting in openForRewrite. If that thread is slower,
        // it simply opens the new file, so the result does not depend on the delay.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        replaceCheckedFile(first, [](BinaryFile& fresh) { fresh.writeText(1, "one", 3); });
        // Closing ends the claim, and only then can the waiting open go on.
        first.close();
    });
    BinaryFile second = BinaryFile::openForRewrite(path);
    // Joined before the checks, and before first, which the thread uses by reference, goes out of
    // scope.
    writer.join();
    // Three bytes mean the new file; the old one had 30.
    EXPECT_EQ(second.size(), 3);
    EXPECT_EQ(second.readText(1, 3), "one");
}

TEST(AtomicReplacement, ReadOnlyFolderFailsBeforeAnyChange) {
    TempDir dir;
    const std::string path = dir.file("x.sac");
    writeAll(path, pattern(30));
    // Takes away only the write permissions, so the folder can still be entered and listed.
    fs::permissions(dir.path(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_TRUE(testing::runUnprivileged([&] {
        // The flag and its check both live inside the function that runs unprivileged, because a
        // child process changes only its own copy of a variable.
        bool called = false;
        EXPECT_THROW(replaceFileAtomically(path, [&](BinaryFile&, BinaryFile&) { called = true; }),
                     FileError);
        EXPECT_FALSE(called);
    }));
    EXPECT_EQ(readAll(path), pattern(30));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(AtomicReplacement, TheNewContentHasNoNameUntilItReplacesTheFile) {
    TempDir dir;
    // The longest name the file system takes: a temporary name built from it would not fit.
    const std::string path = dir.file(std::string(255, 'n'));
    writeAll(path, pattern(40));
    replaceFileAtomically(path, [&](BinaryFile&, BinaryFile& fresh) {
        const std::vector<unsigned char> bytes = pattern(20);
        fresh.writeBytes(1, std::as_bytes(std::span(bytes)));
        // Looked at while the new content is already written but not yet committed: the folder
        // must show the original name and nothing else.
        EXPECT_EQ(testing::entriesOf(dir.path()), std::set<std::string>{std::string(255, 'n')})
            << "a half-written file that a kill would leave behind";
    });
    EXPECT_EQ(readAll(path), pattern(20));
    // Afterwards there is still one entry, now with 20 bytes in place of 40.
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// Runs `body` in a child process that stops in the middle of it; gives the child's id once it
// has got there. The caller kills it.
pid_t startStoppedChild(const std::function<void(int readyFd)>& body) {
    // The child writes one byte to this pipe when it has reached the point to stop at.
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(ready[0]);
        // The body normally never returns. If it does, _exit ends the child without running the
        // test program's exit handlers or going on with the remaining tests.
        body(ready[1]);
        _exit(0);
    }
    ::close(ready[1]);
    // The parent has closed its own writing end by now. A child that dies before it signals
    // therefore ends the read with 0 bytes and gives -1, where an open end would leave the parent
    // waiting for ever.
    char byte = 0;
    const bool reached = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return reached ? pid : -1;
}

// Called inside a callback to freeze the child there. It never returns, so no destructor and no
// commit runs afterwards; the loop is needed because pause returns after a handled signal.
void signalReadyAndWait(int readyFd) {
    const char byte = 1;
    (void)!::write(readyFd, &byte, 1);
    for (;;)
        pause();
}

void killChild(pid_t pid) {
    ::kill(pid, SIGKILL);
    // Waiting makes sure the child is gone, with its files closed by the system, before the caller
    // looks at the folder. It also collects the ended process.
    waitpid(pid, nullptr, 0);
}

TEST(AtomicReplacement, AKilledReplacementLeavesNothingBehind) {
    TempDir dir;
    const std::string path = dir.file("x.sac");
    writeAll(path, pattern(300));
    const pid_t child = startStoppedChild([&](int ready) {
        replaceFileAtomically(path, [&](BinaryFile&, BinaryFile& fresh) {
            const std::vector<unsigned char> bytes = pattern(100);
            fresh.writeBytes(1, std::as_bytes(std::span(bytes)));
            // The child stops with 100 bytes written and nothing committed. SIGKILL cannot be
            // caught, so no cleanup code of the child can help; the folder must be in order
            // without it.
            signalReadyAndWait(ready);
        });
    });
    ASSERT_GT(child, 0);
    killChild(child);
    EXPECT_EQ(readAll(path), pattern(300));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

void writeBytesTo(BinaryFile& out, const std::vector<unsigned char>& bytes) {
    out.writeBytes(1, std::as_bytes(std::span(bytes)));
}

TEST(OutputFiles, OnlyWhatTheToolCouldHaveWrittenIsReplaced) {
    // The content that each successful case must end up with.
    const std::vector<unsigned char> fresh = SacBytes({4, 5}).bytes();
    const std::vector<unsigned char> olderSac = SacBytes(std::vector<float>(90, 1.0f)).bytes();
    const std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0};
    struct Case {
        const char* name;
        OutputKind kind;
        // Puts something at `path` (in the output folder), perhaps pointing at `outside`.
        std::function<void(const std::string& path, const std::string& outside)> before;
        bool replaced;
        const char* why;
    };
    // The first four are accepted: a free name, a file of the same kind, an empty file whatever
    // the kind, and text over text. The others must be refused with the reason given: links,
    // read-only files, folders and content of another kind.
    const Case cases[] = {
        {"nothing there", OutputKind::Sac, [](auto&, auto&) {}, true, ""},
        {"an older, longer SAC file", OutputKind::Sac,
         [&](auto& p, auto&) { writeAll(p, olderSac); }, true, ""},
        {"an empty file", OutputKind::Png, [](auto& p, auto&) { writeAll(p, {}); }, true, ""},
        {"text over text", OutputKind::Text,
         [](auto& p, auto&) {
             writeAll(p, {'1', '\r', '\n'});
         },
         true, ""},
        {"a link to a read-only file", OutputKind::Sac,
         [](auto& p, auto& o) { fs::create_symlink(o, p); }, false, "symbolic link"},
        {"a dangling link", OutputKind::Sac,
         [](auto& p, auto&) { fs::create_symlink("/nonexistent/x", p); }, false, "symbolic link"},
        {"a read-only SAC file", OutputKind::Sac,
         [&](auto& p, auto&) {
             writeAll(p, olderSac);
             fs::permissions(p, fs::perms::owner_read);
         },
         false, "read-only"},
        {"a folder", OutputKind::Text, [](auto& p, auto&) { fs::create_directory(p); }, false,
         "folder"},
        {"text where a SAC file goes", OutputKind::Sac,
         [](auto& p, auto&) { writeAll(p, std::vector<unsigned char>(700, 'x')); }, false,
         "not a SAC file"},
        {"a SAC file where a picture goes", OutputKind::Png,
         [&](auto& p, auto&) { writeAll(p, olderSac); }, false, "not a PNG"},
        {"a SAC file where text goes", OutputKind::Text,
         [&](auto& p, auto&) { writeAll(p, olderSac); }, false, "not a text file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string outside = dir.file("outside");
        // Stands for a file that the tool has no business with. It must stay the same in every
        // case, above all in the one where the output name is a link to it.
        writeAll(outside, png);
        fs::permissions(outside, fs::perms::owner_read);
        // A new folder for each case, because an OutputFolder refuses to write the same name
        // twice.
        OutputFolder folder = OutputFolder::create(dir.file("out"));
        const std::string path = folder.pathOf("NAME");
        c.before(path, outside);
        // Does not follow links, so a link is recorded as a link and can be compared with what is
        // there afterwards.
        const auto status = fs::symlink_status(path);
        const std::vector<unsigned char> held =
            fs::is_regular_file(status) ? readAll(path) : std::vector<unsigned char>{};
        try {
            EXPECT_EQ(folder.writeFile("NAME", c.kind,
                                       [&](BinaryFile& out) { writeBytesTo(out, fresh); }),
                      path);
            // Reached only when writeFile did not throw, so a case that should have been refused
            // fails here.
            EXPECT_TRUE(c.replaced);
            EXPECT_EQ(readAll(path), fresh);
        } catch (const FileError& e) {
            EXPECT_FALSE(c.replaced) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
            // After a refusal the entry must be of the same type as before and, if it is a regular
            // file, hold the same bytes.
            EXPECT_EQ(fs::symlink_status(path).type(), status.type());
            if (fs::is_regular_file(status)) {
                EXPECT_EQ(readAll(path), held);
            }
        }
        EXPECT_EQ(readAll(outside), png);
        EXPECT_EQ(testing::entriesOf(dir.file("out")).size(), 1u) << "no temporary file is left";
    }
}

TEST(OutputFiles, NoOutputFolderThroughALinkAndNoNameWrittenTwice) {
    TempDir dir;
    fs::create_directory(dir.path() / "elsewhere");
    fs::create_symlink(dir.path() / "elsewhere", dir.path() / "Merge");
    try {
        (void)OutputFolder::create(dir.file("Merge"));
        ADD_FAILURE() << "an output folder through a link";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("symbolic link"), std::string::npos) << e.what();
    }
    writeAll(dir.path() / "plain", {1});
    // A plain file in the middle of the path cannot hold a folder, so creating one below it must
    // fail.
    EXPECT_THROW((void)OutputFolder::create(dir.file("plain") + "/sub"), FileError);
    EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));

    // Two inputs whose output names agree (a.sac and A.SAC upper-cased): the second is refused
    // and the first one's file stays.
    OutputFolder folder = OutputFolder::create(dir.file("out"));
    // Text may replace older text, as the test above shows. The second call is therefore refused
    // for the repeated name and not for what the file holds.
    folder.writeFile("A.SAC.txt", OutputKind::Text,
                     [](BinaryFile& out) { out.writeText(1, "1", 1); });
    EXPECT_THROW(folder.writeFile("A.SAC.txt", OutputKind::Text,
                                  [](BinaryFile& out) { out.writeText(1, "2", 1); }),
                 FileError);
    EXPECT_EQ(readAll(dir.path() / "out" / "A.SAC.txt"), std::vector<unsigned char>{'1'});

    // A failing writer leaves nothing under the name; failures name the output, not a
    // descriptor.
    try {
        folder.writeFile("B.txt", OutputKind::Text, [](BinaryFile& out) {
            // Writes four bytes and then reads far past them, so the failure comes from the file
            // layer itself after part of the output exists.
            out.writeText(1, "half", 4);
            (void)out.readText(100, 4);
        });
        ADD_FAILURE() << "a read past the end went through";
    } catch (const FileError& e) {
        // The new content may have no name of its own, so the error must carry the path that the
        // user knows.
        EXPECT_EQ(e.path(), folder.pathOf("B.txt"));
    }
    EXPECT_EQ(testing::entriesOf(dir.path() / "out"), std::set<std::string>{"A.SAC.txt"});
}

TEST(OutputFiles, AKilledWriterLeavesNoPartOfTheOutput) {
    TempDir dir;
    const pid_t child = startStoppedChild([&](int ready) {
        OutputFolder folder = OutputFolder::create(dir.file("out"));
        folder.writeFile("NAME", OutputKind::Sac, [&](BinaryFile& out) {
            writeBytesTo(out, pattern(5000));
            signalReadyAndWait(ready);
        });
    });
    ASSERT_GT(child, 0);
    killChild(child);
    // The child had already created the folder, so it exists but must hold no part of the 5000
    // bytes.
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
}

TEST(LeftoverTemporaryFiles, OnlyOursThatNobodyHoldsAreRemoved) {
    TempDir dir;
    writeAll(dir.path() / "x.sac", pattern(30));
    // Named temporary files, as made where the file system has no unnamed ones: one of a
    // replacement still running, one of a replacement killed half way.
    const auto stoppedReplacement = [&](const std::string& name) {
        // The name is captured by value and the rest by reference. The child keeps temp alive
        // while it is stopped, and with it the hold that marks the file as being in use.
        return startStoppedChild([&, name](int ready) {
            const detail::SiblingTemp temp =
                detail::makeSiblingTempFile(dir.file(name), detail::TempKind::Named);
            writeAll(temp.path, pattern(10));
            signalReadyAndWait(ready);
        });
    };
    const pid_t running = stoppedReplacement("x.sac");
    const pid_t killed = stoppedReplacement("x.sac");
    ASSERT_GT(running, 0);
    ASSERT_GT(killed, 0);
    // Only this child ends; the other goes on holding its file during the first removal.
    killChild(killed);
    const std::set<std::string> leftovers = [&] {
        std::set<std::string> names;
        for (const std::string& name : testing::entriesOf(dir.path()))
            if (name != "x.sac")
                names.insert(name);
        return names;
    }();
    // One file from each child, both lying in the folder before the removal starts.
    ASSERT_EQ(leftovers.size(), 2u);
    // Thirteen is the length of ".kalvo-" and six more characters; the name does not grow with
    // that of the original.
    for (const std::string& name : leftovers)
        EXPECT_LE(name.size(), 13u) << name;

    // Left by an earlier version, which named its files after the original; and names that
    // only look alike.
    const std::set<std::string> others = {".kalvo-abc12",     "kalvo-abc123",   ".kalvo-abc12!",
                                          ".x.sac.kalvo-Ab1", ".kalvo-abc1234", "x.kalvo-Ab12Cd"};
    // Each of these misses the pattern in one point: five, seven or three characters at the end
    // where six belong, a character that is no letter or digit, or no dot at the start. They must
    // all survive.
    for (const std::string& name : others)
        writeAll(dir.path() / name, pattern(5));
    // The older form of the name, complete with its six characters. It is absent from the expected
    // set, so it has to be removed.
    writeAll(dir.path() / ".x.sac.kalvo-Q7xZ0a", pattern(5));
    // A folder and a link whose names fit the pattern exactly. They stay, because only regular
    // files are removed.
    fs::create_directory(dir.path() / ".kalvo-Dir123");
    fs::create_symlink(dir.path() / "x.sac", dir.path() / ".kalvo-Lnk123");

    removeLeftoverTempFiles(dir.path().string());
    std::set<std::string> expected = others;
    expected.insert({"x.sac", ".kalvo-Dir123", ".kalvo-Lnk123"});
    // The names do not tell which child made which file, so whichever of the two is still there is
    // added to the expected set. The size check below then allows exactly one.
    std::set<std::string> expectedWithRunning = expected;
    for (const std::string& name : testing::entriesOf(dir.path()))
        if (leftovers.count(name))
            expectedWithRunning.insert(name);
    EXPECT_EQ(testing::entriesOf(dir.path()).size(), expected.size() + 1)
        << "the running replacement keeps its file, the killed one's is gone";
    EXPECT_EQ(testing::entriesOf(dir.path()), expectedWithRunning);

    // Once its holder is gone, the second file is a leftover as well, and the next removal takes
    // it.
    killChild(running);
    removeLeftoverTempFiles(dir.path().string());
    EXPECT_EQ(testing::entriesOf(dir.path()), expected);
    EXPECT_EQ(readAll(dir.path() / "x.sac"), pattern(30));
}

}  // namespace
}  // namespace kalvo

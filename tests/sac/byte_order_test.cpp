/*
 * Checks how SAC files are recognised as little-endian or big-endian, and how they are converted
 * between the two orders, either into a second file or in place. Inputs are built in memory with
 * SacBytes, whose bytes() and swapped() give the same file in both orders, so a conversion is
 * compared byte for byte with the opposite twin. Most tests write such a file into a TempDir, call
 * the function and then look at the result, the files left in the folder and the lines caught by
 * LogCapture. Field positions count from 1: delta at 1, the year at 281, the hour at 289, npts at
 * 317 and iftype at 341.
 */
#include "sac/byte_order.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>

#include "sac/file_layer.h"
#include "sac_bytes.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::readAll;
using testing::SacBytes;
using testing::TempDir;
using testing::writeAll;

// The current year in local time; tm_year counts from 1900.
int thisYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// Counts the names in a folder, hidden ones included, since the iterator leaves out only the dot
// and dot-dot entries. The tests use it to notice a temporary file left behind: a folder holding
// one SAC file must give 1.
size_t entriesIn(const fs::path& folder) {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(PlausibleSacTime, Bounds) {
    struct Case {
        int32_t year, day, hour, minute;
        bool plausible;
    };
    // The upper limit for the year moves with the clock, so the cases around it are built from the
    // current year and do not age.
    const int now = thisYear();
    // Each limit is tried on both sides: years 1900 to next year, days 1 to 366, hours 0 to 24 and
    // minutes 0 to 59. Hour 24 passes even with minute 10, and day 366 passes for next year
    // whether or not that is a leap year. The last row holds -12345, the SAC marker for an
    // undefined value, in each field.
    const Case cases[] = {
        {1899, 100, 10, 10, false},   {1900, 1, 0, 0, true},
        {1965, 100, 10, 10, true},  // a recording of the analogue era, digitised
        {1970, 100, 10, 10, true},    {now, 100, 10, 10, true},
        {now + 1, 366, 23, 59, true},  // a clock set ahead
        {now + 2, 1, 0, 0, false},    {2000, 0, 10, 10, false},
        {2000, 1, 10, 10, true},      {2000, 366, 10, 10, true},
        {2000, 367, 10, 10, false},   {2000, 100, -1, 10, false},
        {2000, 100, 0, 10, true},     {2000, 100, 24, 10, true},
        {2000, 100, 25, 10, false},   {2000, 100, 10, -1, false},
        {2000, 100, 10, 0, true},     {2000, 100, 10, 59, true},
        {2000, 100, 10, 60, false},   {-12345, -12345, -12345, -12345, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plausibleSacTime(c.year, c.day, c.hour, c.minute), c.plausible)
            << c.year << " " << c.day << " " << c.hour << " " << c.minute;
    }
}

TEST(ClassifySacFile, ClassifiesWithoutChangingTheFile) {
    LogCapture log;
    TempDir dir;
    const SacBytes sac;
    // The text is 44 bytes and doubles to 88, 176, 352 and 704, which makes it longer than the
    // 632-byte header. It must therefore be refused for its content and not for its length.
    std::string text = "station,component,time\r\nSTA,BHZ,2020-01-01\r\n";
    while (text.size() < 700)
        text += text;
    // The PNG signature followed by filler. Four equal bytes read the same in both orders, so the
    // words at the date positions give no plausible year either way.
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(1200, 0x5A);
    auto almost = sac.bytes();
    almost.resize(295);  // one byte short of nzmin
    // The minute takes bytes 293 to 296, so 296 bytes are the least that can be classified; the
    // header need not be complete.
    auto enough = sac.bytes();
    enough.resize(296);

    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        std::string_view order;
    };
    // The date limits are tried in both byte orders, because a file counts as SAC only when one of
    // the orders gives a plausible date. Hour 24 is still accepted and hour 25 is not, as in the
    // bounds test above.
    const Case cases[] = {
        {"little.sac", sac.bytes(), kIntel},
        {"big.sac", sac.swapped(), kMotorola},
        {"just-enough.sac", enough, kIntel},
        {"short.sac", almost, kNotSac},
        {"empty", {}, kNotSac},
        {"notes.txt", std::vector<unsigned char>(text.begin(), text.end()), kNotSac},
        {"image.png", png, kNotSac},
        {"year-1965.sac", SacBytes().integer(281, 1965).bytes(), kIntel},
        {"year-1965-big.sac", SacBytes().integer(281, 1965).swapped(), kMotorola},
        {"year-1899.sac", SacBytes().integer(281, 1899).bytes(), kNotSac},
        {"hour-24.sac", SacBytes().integer(289, 24).bytes(), kIntel},
        {"hour-25-big.sac", SacBytes().integer(289, 25).swapped(), kNotSac},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        writeAll(path, c.bytes);
        EXPECT_EQ(classifySacFile(path, testing::errorLog()), c.order);
        // Read back after each call, since classifying must leave the file's bytes as they were.
        EXPECT_EQ(readAll(path), c.bytes);
    }
    // Not being a SAC file is no failure.
    EXPECT_TRUE(log.lines().empty());
}

TEST(ClassifySacFile, FailuresAreLoggedAndGiveNotSac) {
    LogCapture log;
    TempDir dir;
    // The unprivileged child goes first, so that it creates the log file it writes to.
    const std::string locked = dir.file("locked.sac");
    writeAll(locked, SacBytes().bytes());
    chmod(locked.c_str(), 0);
    // Mode 0 does not stop root, so the check runs without privileges; otherwise a test run as
    // root would open the file and classify it as little-endian.
    EXPECT_TRUE(testing::runUnprivileged(
        [&] { EXPECT_EQ(classifySacFile(locked, testing::errorLog()), kNotSac); }));
    EXPECT_EQ(classifySacFile(dir.file("missing.sac"), testing::errorLog()), kNotSac);
    EXPECT_EQ(classifySacFile(dir.path().string(), testing::errorLog()), kNotSac);

    const auto messages = log.messages();
    // One message for each of the three failures, in the order of the calls. The ASSERT stops the
    // test here if one is missing, because the lines below index messages directly.
    ASSERT_EQ(messages.size(), 3u);
    for (const std::string& m : messages)
        EXPECT_EQ(m.rfind("TestSacOrNot ", 0), 0u) << m;
    EXPECT_NE(messages[0].find("Permission denied"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("No such file"), std::string::npos) << messages[1];
    EXPECT_NE(messages[2].find("Is a directory"), std::string::npos) << messages[2];
}

TEST(ClassifySacFile, NeverTouchesTheScratchName) {
    LogCapture log;
    TempDir work;
    TempDir data;
    const fs::path previous = fs::current_path();
    // The scratch name is relative, so the working directory is moved to a folder that the test
    // can inspect. The SAC files lie in a second folder, which lets the entry counts tell the two
    // places apart.
    fs::current_path(work.path());
    const std::vector<unsigned char> scratch = {'k', 'e', 'e', 'p'};
    writeAll("--.--", scratch);
    chmod("--.--", 0444);
    struct stat before {};
    stat("--.--", &before);

    writeAll(data.file("big.sac"), SacBytes().swapped());
    // Every word of this file is 0xEEEEEEEE, a negative number in both orders, so no date in it is
    // plausible.
    writeAll(data.file("junk"), std::vector<unsigned char>(1000, 0xEE));
    EXPECT_EQ(classifySacFile(data.file("big.sac"), testing::errorLog()), kMotorola);
    EXPECT_EQ(classifySacFile(data.file("junk"), testing::errorLog()), kNotSac);

    struct stat after {};
    stat("--.--", &after);
    // The content alone would not show a file rewritten with the same bytes. The modification time
    // catches that, and the inode number catches a file deleted and created again.
    EXPECT_EQ(readAll("--.--"), scratch);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(entriesIn(work.path()), 1u);
    EXPECT_EQ(entriesIn(data.path()), 2u);
    // Second half of the check: with the name free, classifying must not create it either.
    fs::remove("--.--");
    EXPECT_EQ(classifySacFile(data.file("big.sac"), testing::errorLog()), kMotorola);
    EXPECT_FALSE(entryExists("--.--"));
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(previous);
    EXPECT_TRUE(log.lines().empty());
}

TEST(Convert, LittleToBigMatchesTheHandBuiltTwinAndBack) {
    LogCapture log;
    TempDir dir;
    SacBytes little({0.5f, -1.0f, 3.0e10f, kGapValue, 7.0f});
    // Text must be copied as it is, so it holds a control byte and a byte above 127; swapping text
    // like numbers would reorder these characters. The real at 225 adds a header number away from
    // the start.
    little.text(449, "QUAKE\x01\xff", 16).text(609, "G", 8).real(225, 1.25f);
    const std::string source = dir.file("a.sac");
    const std::string target = dir.file("a.ux");
    const std::string back = dir.file("a.back");
    writeAll(source, little.bytes());

    // Source to target and target to back goes through both directions. Comparing with swapped()
    // as well as with the original matters, because a conversion that changed nothing would also
    // survive the round trip.
    ASSERT_TRUE(convertByteOrder(kIntel, source, target, testing::errorLog()));
    EXPECT_EQ(readAll(target), little.swapped());
    EXPECT_EQ(readAll(source), little.bytes());
    EXPECT_EQ(classifySacFile(target, testing::errorLog()), kMotorola);

    ASSERT_TRUE(convertByteOrder(kMotorola, target, back, testing::errorLog()));
    EXPECT_EQ(readAll(back), little.bytes());
    // Any order name but "MOTOROLA" means a little-endian source.
    ASSERT_TRUE(convertByteOrder("intel", source, back, testing::errorLog()));
    EXPECT_EQ(readAll(back), little.swapped());
    EXPECT_TRUE(log.lines().empty());
}

TEST(Convert, SpectralFilesConvertBothComponents) {
    TempDir dir;
    // Six values for an npts of 3: with iftype 2 each point has two components. A conversion that
    // went by npts alone would leave 4, 5 and 6 in the old byte order.
    SacBytes spectral({1, 2, 3, 4, 5, 6});
    spectral.integer(317, 3).integer(341, 2);
    const std::string source = dir.file("s.sac");
    writeAll(source, spectral.swapped());
    // npts and iftype come from the little-endian side, here the target.
    ASSERT_TRUE(convertByteOrder(kMotorola, source, dir.file("s.pc"), testing::errorLog()));
    EXPECT_EQ(readAll(dir.file("s.pc")), spectral.bytes());
}

TEST(Convert, TheOrderNameDecidesWhereDeltaIsRead) {
    TempDir dir;
    const std::string source = dir.file("big.sac");
    // The file is big-endian but is passed as kIntel. The function does not look for the true
    // order itself; the delta it then reads is what gives the mistake away.
    writeAll(source, SacBytes().swapped());
    // Read as little-endian, the big-endian delta 0.01 is about 2e-32: refused, no target.
    EXPECT_FALSE(convertByteOrder(kIntel, source, dir.file("out"), testing::errorLog()));
    EXPECT_FALSE(entryExists(dir.file("out")));
}

TEST(Convert, DeltaBounds) {
    LogCapture log;
    TempDir dir;
    struct Case {
        float delta;
        bool accepted;
    };
    // The accepted range excludes 0.00001 and includes 200; nextafter gives the very next float
    // above 200, so the upper limit is tested exactly. NaN compares false with everything, so it
    // is refused only if the check asks whether delta lies inside the range, not whether it lies
    // outside.
    const Case cases[] = {
        {0.00001f, false},
        {0.0000101f, true},
        {200.0f, true},
        {std::nextafter(200.0f, 300.0f), false},
        {0.0f, false},
        {-0.01f, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {std::numeric_limits<float>::infinity(), false},
        {-12345.0f, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        // Each case gets its own file names, so a target found below can only come from this case.
        const std::string source = dir.file("d" + std::to_string(i) + ".sac");
        const std::string target = source + ".ux";
        ++i;
        const SacBytes file = SacBytes().real(1, c.delta);
        writeAll(source, file.bytes());
        EXPECT_EQ(convertByteOrder(kIntel, source, target, testing::errorLog()), c.accepted);
        // The target must exist exactly when the call succeeded; a refusal may not leave an empty
        // or partial file.
        EXPECT_EQ(entryExists(target), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(readAll(target), file.swapped());
        }
    }
    // A refused delta is not logged.
    EXPECT_TRUE(log.lines().empty());
}

TEST(Convert, ARefusedDeltaLeavesAnExistingTargetAlone) {
    TempDir dir;
    const std::string source = dir.file("a.sac");
    const std::string target = dir.file("a.ux");
    writeAll(source, SacBytes().real(1, 500.0f).bytes());
    // Three bytes that no conversion would produce. They survive only if delta is checked before
    // the target is opened for writing.
    writeAll(target, {1, 2, 3});
    EXPECT_FALSE(convertByteOrder(kIntel, source, target, testing::errorLog()));
    EXPECT_EQ(readAll(target), (std::vector<unsigned char>{1, 2, 3}));
}

TEST(Convert, TheCopyKeepsEveryByteAndEndsWhereItsSourceEnds) {
    TempDir dir;
    // Bytes behind the declared samples (the x values of an unevenly sampled file, a partial
    // word): the copy holds them all, and converting it back gives the source again.
    SacBytes uneven({1, 2, 3});
    // 632 header bytes, 24 bytes for six floats and 3 bytes that do not fill a word, 659 in all,
    // while the count still declares three samples.
    uneven.integer(421, 0).setSamples({1, 2, 3, 10, 20, 30}).resize(632 + 24 + 3, 0x5a);
    const std::string source = dir.file("a.sac");
    const std::string target = dir.file("a.ux");
    writeAll(source, uneven.bytes());
    // An older, longer copy of that name is replaced whole: nothing of it stays behind.
    writeAll(target, SacBytes(std::vector<float>(50, 7.0f)).swapped());
    // The older target had 632 + 200 = 832 bytes, so anything left of it would show behind byte
    // 659.
    ASSERT_TRUE(convertByteOrder(kIntel, source, target, testing::errorLog()));
    EXPECT_EQ(readAll(target), uneven.swapped());
    const std::string back = dir.file("back.sac");
    ASSERT_TRUE(convertByteOrder(kMotorola, target, back, testing::errorLog()));
    EXPECT_EQ(readAll(back), uneven.bytes());

    // What the conversion could not have written is not replaced.
    const std::vector<unsigned char> other(700, 0x77);
    // 700 bytes are enough for a header, but 0x77777777 is no plausible year in either order, so
    // this target is not taken for a SAC file.
    writeAll(target, other);
    // Capturing starts here, so the one message counted below belongs to the refused target.
    // Unlike a refused delta, this refusal is logged.
    LogCapture log;
    EXPECT_FALSE(convertByteOrder(kIntel, source, target, testing::errorLog()));
    EXPECT_EQ(readAll(target), other);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("is not a SAC file the reader accepts"), std::string::npos)
        << log.messages()[0];
}

TEST(Convert, BadSourcesAreLoggedFailuresWithoutTarget) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* why;
    };
    // The byte counts are worked out from the header: "shorter" declares 4 samples and so needs
    // 632 + 16 = 648 bytes, but has 644. "spectral-odd" declares 3 points of two values, 6 in all,
    // and holds 3. In "spectral-overflow" twice 1,073,741,825 is 2,147,483,650, more than an
    // int32_t can hold.
    const Case cases[] = {
        {"shorter", SacBytes({1, 2, 3}).integer(317, 4).bytes(), "holds only 644 bytes"},
        {"huge-count", SacBytes().integer(317, INT32_MAX).resize(1024).bytes(),
         "declares 2147483647 values"},
        {"spectral-odd", SacBytes({1, 2, 3}).integer(341, 2).bytes(), "declares 6 values"},
        {"spectral-overflow", SacBytes().integer(317, (1 << 30) + 1).integer(341, 3).bytes(),
         "Overflow"},
        {"truncated-header", SacBytes().resize(400).bytes(), "ends at byte 400"},
        {"empty", {}, "ends at byte 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that exactly one message is expected every time.
        LogCapture log;
        const std::string source = dir.file(c.name);
        const std::string target = source + ".pc";
        writeAll(source, c.bytes);
        EXPECT_FALSE(convertByteOrder(kIntel, source, target, testing::errorLog()));
        EXPECT_FALSE(entryExists(target));
        const auto messages = log.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("Convert_I2M_or_M2I ", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(c.why), std::string::npos) << messages[0];
        EXPECT_EQ(readAll(source), c.bytes);
    }
    LogCapture log;
    // A source that cannot be opened follows the same rule: false, one message and no target.
    EXPECT_FALSE(
        convertByteOrder(kIntel, dir.file("missing"), dir.file("missing.pc"), testing::errorLog()));
    EXPECT_FALSE(entryExists(dir.file("missing.pc")));
    EXPECT_EQ(log.messages().size(), 1u);
}

TEST(Convert, CountsBelowOneConvertTheHeaderOnly) {
    TempDir dir;
    // INT32_MIN is included because it cannot be negated or multiplied by the sample size within
    // 32 bits. With no samples present, the result is the 632-byte header with its numbers
    // swapped.
    for (int32_t npts : {0, -7, INT32_MIN}) {
        SCOPED_TRACE(npts);
        SacBytes file(std::vector<float>{});
        file.integer(317, npts);
        const std::string source = dir.file("n.sac");
        const std::string target = dir.file("n.ux");
        writeAll(source, file.bytes());
        // Removes the previous round's target, so that each count must create its own. On the
        // first round there is nothing to remove, which is no error.
        fs::remove(target);
        ASSERT_TRUE(convertByteOrder(kIntel, source, target, testing::errorLog()));
        EXPECT_EQ(readAll(target), file.swapped());
    }
}

TEST(Convert, LongFilesGoThroughInSeveralBlocks) {
    TempDir dir;
    // 9 million samples: 36 MB, more than one conversion block.
    const int32_t n = 9'000'000;
    std::vector<unsigned char> bytes = SacBytes(std::vector<float>{}).integer(317, n).bytes();
    bytes.resize(632 + 4 * static_cast<size_t>(n));
    // Starts behind the header. Neighbouring bytes differ by 13, so the four bytes of a word are
    // all different and a word left unswapped is noticed.
    for (size_t i = 632; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 13);
    const std::string source = dir.file("long.sac");
    writeAll(source, bytes);
    ASSERT_TRUE(convertByteOrder(kIntel, source, dir.file("long.ux"), testing::errorLog()));
    auto expected = bytes;
    // The expected file is worked out here without SacBytes: each four-byte word is reversed by
    // exchanging its outer and its inner pair.
    for (size_t off = 632; off < expected.size(); off += 4) {
        std::swap(expected[off], expected[off + 3]);
        std::swap(expected[off + 1], expected[off + 2]);
    }
    // Only the first 440 header bytes are numbers; bytes 440 to 631 are text and stay as they are.
    for (size_t off = 0; off < 440; off += 4) {
        std::swap(expected[off], expected[off + 3]);
        std::swap(expected[off + 1], expected[off + 2]);
    }
    BinaryFile out = BinaryFile::openRead(dir.file("long.ux"));
    ASSERT_EQ(out.size(), static_cast<int64_t>(expected.size()));
    std::vector<unsigned char> converted(expected.size());
    out.readBytes(1, std::as_writable_bytes(std::span(converted)));
    // Compared as a plain condition, so that a failure does not print from two buffers of 36 MB.
    EXPECT_TRUE(converted == expected);
}

TEST(ConvertInPlace, ReplacesTheFileKeepingItsPermissions) {
    LogCapture log;
    TempDir dir;
    const SacBytes file({4, 5, 6, 7});
    const std::string path = dir.file("big.sac");
    writeAll(path, file.swapped());
    // Mode 0640 must be carried over to the file that takes the old one's place.
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(convertInPlace(kMotorola, path, testing::errorLog()));
    EXPECT_EQ(readAll(path), file.bytes());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(classifySacFile(path, testing::errorLog()), kIntel);
    // A second entry would be a temporary file that was not cleaned up.
    EXPECT_EQ(entriesIn(dir.path()), 1u);
    EXPECT_TRUE(log.lines().empty());
}

TEST(ConvertInPlace, FailureLeavesTheFileAndNoTemp) {
    TempDir dir;
    const std::string path = dir.file("bad.sac");
    // A delta of 0 is refused, and an in-place conversion must then keep the old file byte for
    // byte.
    const auto refused = SacBytes().real(1, 0.0f).swapped();
    writeAll(path, refused);
    EXPECT_FALSE(convertInPlace(kMotorola, path, testing::errorLog()));
    EXPECT_EQ(readAll(path), refused);

    // Created only now, so the single message at the end comes from the second failure: 3 samples
    // declared, 2 present.
    LogCapture log;
    const auto shorter = SacBytes({1, 2}).integer(317, 3).swapped();
    writeAll(path, shorter);
    EXPECT_FALSE(convertInPlace(kMotorola, path, testing::errorLog()));
    EXPECT_EQ(readAll(path), shorter);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
    EXPECT_EQ(log.messages().size(), 1u);
}

TEST(ConvertInPlace, NeverDropsBytes) {
    // Declared counts below what the file holds: a conversion of the declared values would
    // shorten the file (the 4,632-byte file of 1,000 values declaring none became 632 bytes).
    std::vector<float> thousand(1000, 7.0f);
    // The last case has 645 bytes where three samples end at 644, so even one extra byte is enough
    // to refuse. This is stricter than convertByteOrder, which carries trailing bytes over into
    // its copy.
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"declares 0 of 1000", SacBytes(thousand).integer(317, 0).swapped()},
        {"declares 1 of 3", SacBytes({1, 2, 3}).integer(317, 1).swapped()},
        {"declares -5 of 3", SacBytes({1, 2, 3}).integer(317, -5).swapped()},
        {"one byte more", SacBytes({1, 2, 3}).resize(645, 9).swapped()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        LogCapture log;
        const std::string path = dir.file("big.sac");
        writeAll(path, c.bytes);
        std::string why;
        // With a string to receive it, the reason goes to the caller and nothing is logged. The
        // second call below passes none, and the same refusal is then logged once.
        EXPECT_FALSE(convertInPlace(kMotorola, path, testing::errorLog(), &why));
        EXPECT_NE(why.find("would drop bytes"), std::string::npos) << why;
        EXPECT_TRUE(log.lines().empty()) << "the caller logs the reason";
        EXPECT_FALSE(convertInPlace(kMotorola, path, testing::errorLog()));
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_EQ(log.messages()[0].rfind("Convert_I2M_or_M2I ", 0), 0u);
        EXPECT_EQ(readAll(path), c.bytes);
        EXPECT_EQ(entriesIn(dir.path()), 1u);
    }
}

TEST(ConvertInPlace, ReadOnlyFolderIsALoggedFailure) {
    LogCapture log;
    TempDir dir;
    const std::string path = dir.file("big.sac");
    const auto bytes = SacBytes().swapped();
    writeAll(path, bytes);
    // The file itself is writable by everyone and only the folder is not. The failure thus shows
    // that replacing the file needs write access to its folder.
    chmod(path.c_str(), 0666);
    chmod(dir.path().c_str(), 0555);
    EXPECT_TRUE(testing::runUnprivileged(
        [&] { EXPECT_FALSE(convertInPlace(kMotorola, path, testing::errorLog())); }));
    EXPECT_EQ(readAll(path), bytes);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Convert_I2M_or_M2I ", 0), 0u);
    EXPECT_NE(messages[0].find("Permission denied"), std::string::npos) << messages[0];
}

}  // namespace
}  // namespace kalvo

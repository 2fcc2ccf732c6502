/*
 * Writes pick times and labels into SAC files through saveMarkers and checks which bytes moved.
 * PickFile lays down a small trace; a request names the path and a list of changes, each with a
 * marker index, a value in seconds or as a UTC time, and an optional label. A successful save
 * returns the header before and after it and an undo list, which goes back through saveMarkers as
 * an ordinary request; several undos have to be played newest first. A refused save leaves the
 * file alone, returns no undo and logs its reason.
 */
#include "tools/marker_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "sac/byte_swap.h"
#include "sac/file_layer.h"
#include "sac/sac_writer.h"
#include "support/test_support.h"
#include "tools/header_fixtures.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::readAll;
using testing::startsWith;
using testing::TempDir;

int marker(std::string_view name) {
    return sacMarkerIndex(name);
}

/// A 100-sample file whose reference time is 2024-04-09 (day 100) 10:00:00.250.
struct PickFile {
    PickFile() {
        header = testing::timeSeriesHeader();
        header.npts = 100;
        // A fraction in the reference time, so that a conversion that ignores nzmsec gives a wrong
        // pick.
        header.nzmsec = 250;
        header.b = 1.5f;
        header.t9 = 7.0f;
        header.kt9 = SacText8("OLD");
        writeSacFile(path, header, std::vector<float>(100, 0.5f), ByteOrder::Little);
    }
    SacHeader read() const { return BinaryFile::openRead(path).readHeader(); }

    // Has to precede path, which is built from it; the constructor body then writes to that path.
    TempDir dir;
    std::string path = dir.file("pick.sac");
    SacHeader header;
};

// 0-based offsets of the bytes in which two file contents differ.
std::vector<std::size_t> differingBytes(const std::vector<unsigned char>& a,
                                        const std::vector<unsigned char>& b) {
    std::vector<std::size_t> at;
    // Does not stop on failure, so the loop below goes by the shorter length and stays inside both
    // vectors.
    EXPECT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            at.push_back(i);
    return at;
}

TEST(SaveMarkers, APickChangesOnlyTheFourBytesOfItsValueAndTheEightOfItsLabel) {
    LogCapture log;
    PickFile file;
    const std::vector<unsigned char> before = readAll(file.path);
    const MarkerSaveResult result =
        saveMarkers({file.path, {{marker("a"), 12.345f, SacText8("P")}}}, testing::errorLog());
    ASSERT_TRUE(result.ok()) << result.failure;
    const std::vector<unsigned char> after = readAll(file.path);
    // Offsets in the SAC header: a is the ninth real, 8 x 4 = 32. The texts start at 440, and
    // kstnm (8), kevnm (16), khole (8) and ko (8) put ka at 480.
    for (const std::size_t at : differingBytes(before, after))
        EXPECT_TRUE((at >= 32 && at < 36) || (at >= 480 && at < 488)) << "byte " << at;
    // Decodes the bytes as little-endian on whatever machine runs the test; the value must match
    // exactly, since the float is stored as given.
    EXPECT_EQ(loadLittle32<float>(reinterpret_cast<const std::byte*>(after.data()) + 32), 12.345f);
    EXPECT_EQ(std::string(after.begin() + 480, after.begin() + 488), "P       ");

    SacHeader expected = file.header;
    expected.a = 12.345f;
    expected.ka = SacText8("P");
    EXPECT_EQ(result.before, file.header);
    EXPECT_EQ(result.after, expected);
    EXPECT_EQ(file.read(), expected);
    EXPECT_TRUE(log.lines().empty());
}

TEST(SaveMarkers, AUtcTimeBecomesSecondsAfterTheFilesReferenceTimeWithItsMilliseconds) {
    LogCapture log;
    PickFile file;
    // 10:04:12.345 is 252.095 s after 10:00:00.250.
    const DateTime whole = DateTime::fromParts({2024, 4, 9, 10, 4, 12});
    ASSERT_TRUE(saveMarkers({file.path, {{marker("t1"), UtcTime{whole, 0.345}, std::nullopt}}},
                            testing::errorLog())
                    .ok());
    // Worked out in double and narrowed to float once at the end; rounding earlier could give a
    // neighbouring float and fail this exact comparison.
    EXPECT_EQ(file.read().t1, static_cast<float>(252.345 - 0.25));
    // A change without a label leaves the stored one alone.
    EXPECT_EQ(file.read().kt1, file.header.kt1);
    // Before the reference time, too.
    ASSERT_TRUE(saveMarkers({file.path,
                             {{marker("o"), UtcTime{whole.addSeconds(-253), 0.0}, std::nullopt}}},
                            testing::errorLog())
                    .ok());
    // 252 - 253 = -1 s from 10:00:00, so -1.25 s from the reference time; a pick before it is a
    // plain negative number.
    EXPECT_EQ(file.read().o, static_cast<float>(-1.0 - 0.25));
}

TEST(SaveMarkers, TheUndoGivesEveryChangedByteBackInTurn) {
    LogCapture log;
    PickFile file;
    const std::vector<unsigned char> original = readAll(file.path);
    // A value that is not a plain float pattern must come back bit for bit as well.
    const MarkerSaveResult first =
        saveMarkers({file.path, {{marker("t9"), kUndefinedReal, SacText8(kUndefinedText8)}}},
                    testing::errorLog());
    ASSERT_TRUE(first.ok());
    const std::vector<unsigned char> afterFirst = readAll(file.path);
    // Two changes of one marker in one save: the undo still gives the bytes before the save.
    const MarkerSaveResult second = saveMarkers({file.path,
                                                 {{marker("a"), 3.0f, SacText8("P")},
                                                  {marker("a"), 4.0f, std::nullopt},
                                                  {marker("t0"), 5.0f, SacText8("S")}}},
                                                testing::errorLog());
    ASSERT_TRUE(second.ok());
    // Changes are applied in list order, so the later 4 replaces the 3.
    EXPECT_EQ(file.read().a, 4.0f);

    // The newest save is undone first. Its undo must bring a back to the undefined value it had,
    // not to the 3 that stood between the two changes.
    ASSERT_TRUE(saveMarkers({file.path, second.undo}, testing::errorLog()).ok());
    EXPECT_EQ(readAll(file.path), afterFirst);
    ASSERT_TRUE(saveMarkers({file.path, first.undo}, testing::errorLog()).ok());
    EXPECT_EQ(readAll(file.path), original);
    EXPECT_TRUE(log.lines().empty());
}

TEST(SaveMarkers, ASaveThatChangesNoByteWritesNothing) {
    LogCapture log;
    PickFile file;
    struct stat before {};
    ASSERT_EQ(::stat(file.path.c_str(), &before), 0);
    // t9 and kt9 already hold exactly this from PickFile.
    const MarkerSaveResult result =
        saveMarkers({file.path, {{marker("t9"), 7.0f, SacText8("OLD")}}}, testing::errorLog());
    ASSERT_TRUE(result.ok());
    struct stat after {};
    ASSERT_EQ(::stat(file.path.c_str(), &after), 0);
    // Writing the same bytes again would still move the modification time, so this tells a skipped
    // write from a repeated one.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

TEST(SaveMarkers, AFileThatMayNotBeRewrittenKeepsEveryByteWithOneLine) {
    PickFile file;
    const std::string link = file.dir.file("link.sac");
    fs::create_symlink(file.path, link);
    const std::string readOnly = file.dir.file("readonly.sac");
    // A copy, since the link case needs the original to stay writable.
    fs::copy_file(file.path, readOnly);
    ::chmod(readOnly.c_str(), 0444);
    const std::string big = file.dir.file("big.sac");
    writeSacFile(big, file.header, std::vector<float>(100, 1.0f), ByteOrder::Big);
    const std::string text = file.dir.file("notes.txt");
    testing::writeAll(text, std::vector<unsigned char>(700, 'x'));
    const std::string shortFile = file.dir.file("short.sac");
    writeSacFile(shortFile, file.header, std::vector<float>(99, 1.0f), ByteOrder::Little);
    std::vector<unsigned char> truncated = readAll(shortFile);
    // Cuts off one 32-bit sample, so the data end before the count in the header is met.
    truncated.resize(truncated.size() - 4);
    testing::writeAll(shortFile, truncated);

    // miniSEED files written by other programs (their records in either byte order).
    ASSERT_TRUE(testing::copyFixtures(
        testing::mseedDataDir(),
        {"CH.BALST..LHE.D.2025.314", "encoding_float32_Float32_littleEndian.mseed"},
        file.dir.path()));

    const struct {
        std::string path;
        const char* why;
    } cases[] = {{link, "symbolic link"},
                 {readOnly, "Permission denied"},
                 {big, "big-endian"},
                 {text, "not a SAC file"},
                 {shortFile, "holds only"},
                 {file.dir.file("missing.sac"), "No such file"},
                 {file.dir.file("CH.BALST..LHE.D.2025.314"), ""},
                 {file.dir.file("encoding_float32_Float32_littleEndian.mseed"), ""}};
    // Taken to show at the end that nothing was written through the link into its target.
    const std::vector<unsigned char> target = readAll(file.path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        const bool existed = fs::exists(c.path);
        const std::vector<unsigned char> before =
            existed ? readAll(c.path) : std::vector<unsigned char>{};
        const MarkerSaveResult result =
            saveMarkers({c.path, {{marker("a"), 1.0f, SacText8("P")}}}, testing::errorLog());
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.undo.empty());
        EXPECT_NE(result.failure.find(c.why), std::string::npos) << result.failure;
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_TRUE(startsWith(log.messages()[0], "SavePicks not rewritten") ||
                    startsWith(log.messages()[0], "SavePicks open"))
            << log.messages()[0];
        // A missing file must not come into being through the attempt.
        EXPECT_EQ(fs::exists(c.path), existed);
        if (existed) {
            EXPECT_EQ(readAll(c.path), before);
        }
    }
    EXPECT_EQ(readAll(file.path), target);
}

TEST(SaveMarkers, AFileAnotherRewriteHoldsIsRefusedUntilItEnds) {
    LogCapture log;
    PickFile file;
    const std::vector<unsigned char> before = readAll(file.path);
    {
        // The block sets how long the lock lasts: other holds it during the refused save and gives
        // it up when destroyed at the closing brace, which lets the last save through.
        BinaryFile other = BinaryFile::openForRewrite(file.path);
        other.lockForRewrite(0);
        MarkerSaveRequest request{file.path, {{marker("a"), 1.0f, std::nullopt}}, 50};
        const MarkerSaveResult refused = saveMarkers(request, testing::errorLog());
        EXPECT_FALSE(refused.ok());
        EXPECT_NE(refused.failure.find("another program is rewriting it"), std::string::npos)
            << refused.failure;
        EXPECT_EQ(readAll(file.path), before);
    }
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(
        saveMarkers({file.path, {{marker("a"), 1.0f, std::nullopt}}, 50}, testing::errorLog())
            .ok());
    EXPECT_EQ(file.read().a, 1.0f);
}

TEST(SaveMarkers, AUtcTimeNeedsAValidReferenceDate) {
    LogCapture log;
    PickFile file;
    SacHeader bad = file.header;
    // One past the last hour of a day, so the reference time is not valid and a UTC pick has
    // nothing to be counted from.
    bad.nzhour = 24;
    writeSacFile(file.path, bad, std::vector<float>(100, 0.5f), ByteOrder::Little);
    const std::vector<unsigned char> before = readAll(file.path);
    const UtcTime time{DateTime::fromParts({2024, 4, 9, 10, 4, 12}), 0.0};
    const MarkerSaveResult result =
        saveMarkers({file.path, {{marker("a"), time, SacText8("P")}}}, testing::errorLog());
    EXPECT_FALSE(result.ok());
    // The label alone could have been stored, but it must not arrive without its value.
    EXPECT_EQ(readAll(file.path), before);
    ASSERT_FALSE(log.messages().empty());
    EXPECT_TRUE(startsWith(log.messages().back(), "SavePicks ")) << log.messages().back();
    // Seconds after the reference time need no date.
    EXPECT_TRUE(
        saveMarkers({file.path, {{marker("a"), 2.0f, std::nullopt}}}, testing::errorLog()).ok());
}

}  // namespace
}  // namespace kalvo

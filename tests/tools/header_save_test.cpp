/*
 * Saves edited grid cells into real SAC files in a temporary directory and checks the result byte
 * by byte or field by field. HeaderFile writes a trace and turns a header into a request holding
 * the texts the grid would show; a test changes some cells, calls saveHeader and reads the file
 * again. What counts as edited comes from the request: its edited flags, else a difference from
 * the shown texts, else all cells are taken from their text. A refused save has to leave the file
 * as it was and name the reason.
 */
#include "tools/header_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "sac/file_layer.h"
#include "sac/sac_writer.h"
#include "support/test_support.h"
#include "synth/synth.h"
#include "tools/header_fixtures.h"
#include "tools/header_grid_model.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::readAll;
using testing::startsWith;
using testing::TempDir;

constexpr float kInf = std::numeric_limits<float>::infinity();

class HeaderFile {
  public:
    explicit HeaderFile(SacHeader h = testing::timeSeriesHeader()) : header(h) {
        // Replaces the caller's count so that it fits the 100 samples; a test that needs another
        // stored count writes the file again itself.
        header.npts = 100;
        std::vector<float> samples(100);
        for (int i = 0; i < 100; ++i)
            samples[static_cast<std::size_t>(i)] = static_cast<float>(i) * 0.25f;
        writeSacFile(path, header, samples, ByteOrder::Little);
    }

    /// A request whose cells are what the grid shows for `shownHeader`.
    HeaderSaveRequest request(const SacHeader& shownHeader, bool withShown = true) const {
        HeaderSaveRequest r;
        r.path = path;
        const HeaderGridContents contents = headerGridContents(shownHeader);
        for (std::size_t i = 0; i < kSacFieldCount; ++i)
            r.cells[i] = contents.cells[i].text;
        // With shown filled, a cell the test leaves alone counts as unedited and its field keeps
        // the bytes in the file.
        if (withShown)
            r.shown = r.cells;
        return r;
    }
    HeaderSaveRequest request() const { return request(header); }

    SacHeader read() const { return BinaryFile::openRead(path).readHeader(); }

    TempDir dir;
    std::string path = dir.file("trace.sac");
    SacHeader header;
};

std::size_t cell(std::string_view name) {
    return static_cast<std::size_t>(sacFieldIndex(name));
}

TEST(SaveHeader, EditedCellsAreReadFromTheirWholeText) {
    LogCapture log;
    HeaderFile file;
    const std::vector<unsigned char> before = readAll(file.path);
    HeaderSaveRequest r = file.request();
    r.cells[cell("stla")] = "1.5e3";
    // Blank and empty cells are stored as undefined and listed in filledCells. A typed NO VALUE,
    // as for kevnm below, is stored the same way but not listed.
    r.cells[cell("stdp")] = "   ";
    r.cells[cell("evdp")] = "0.1";
    r.cells[cell("norid")] = "25";
    r.cells[cell("nwfid")] = "";
    r.cells[cell("nysize")] = "-7";
    r.cells[cell("kstnm")] = "ABCDEFGH";
    r.cells[cell("kcmpnm")] = "XYZ";
    r.cells[cell("knetwk")] = "";
    r.cells[cell("kevnm")] = "NO VALUE";
    const HeaderSaveResult result = saveHeader(r, testing::errorLog());
    ASSERT_TRUE(result.ok()) << result.failure;
    // Counts the whole header, not just the ten cells changed above.
    EXPECT_EQ(result.fieldsWritten, 133);
    EXPECT_EQ(result.filledCells,
              (std::vector<int>{static_cast<int>(cell("stdp")), static_cast<int>(cell("nwfid")),
                                static_cast<int>(cell("knetwk"))}));

    SacHeader expected = file.header;
    expected.stla = 1500.0f;
    expected.stdp = -12345.0f;
    expected.evdp = 0.1f;
    expected.norid = 25;
    expected.nwfid = -12345;
    expected.nysize = -7;
    expected.kstnm.assign("ABCDEFGH");
    expected.kcmpnm.assign("XYZ");
    expected.knetwk.assign("-12345");
    expected.kevnm.assign("-12345");
    EXPECT_EQ(file.read(), expected);
    const std::vector<unsigned char> after = readAll(file.path);
    ASSERT_EQ(after.size(), before.size());
    // A SAC header takes 632 bytes: 70 reals and 40 integers of 4 bytes, then 192 bytes of text.
    // The samples behind it must not move or change.
    EXPECT_TRUE(std::equal(after.begin() + 632, after.end(), before.begin() + 632));
    EXPECT_TRUE(log.lines().empty());
}

TEST(SaveHeader, OneCellThatIsNoValueWritesNothingAndIsNamed) {
    LogCapture log;
    HeaderFile file;
    const std::vector<unsigned char> before = readAll(file.path);
    HeaderSaveRequest r = file.request();
    // A valid edit beside two bad ones: it must not reach the file either, as one bad cell holds
    // back the whole save.
    r.cells[cell("kstnm")] = "NEW";
    r.cells[cell("stel")] = "NO VALUE125.5";
    r.cells[cell("npts")] = "3e9";
    const HeaderSaveResult result = saveHeader(r, testing::errorLog());
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.fieldsWritten, 0);
    EXPECT_EQ(result.refusedCells,
              (std::vector<int>{static_cast<int>(cell("stel")), static_cast<int>(cell("npts"))}));
    EXPECT_EQ(readAll(file.path), before);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "SaveSACHeader \"" + file.path +
                                     "\" not saved: stel: 'NO VALUE125.5' is not a number; npts: "
                                     "'3e9' is outside the 32-bit integer range");
}

TEST(SaveHeader, AValueThatWouldMakeTheFileUnreadableIsRefused) {
    struct Case {
        const char* field;
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {"npts", "101", "npts 101 needs 101 values, the file holds 100"},
        {"npts", "0", "npts 0 is below 1"},
        {"npts", "NO VALUE", "npts -12345 is below 1"},
        {"iftype", "2", "npts 100 needs 200 values"},  // spectral: the second half is missing
        {"delta", "0", "delta 0 is outside"},
        {"delta", "NO VALUE", "delta -12345 is outside"},
        {"nzyear", "1800", "the reference time 1800/"},
        {"nzjday", "366", "is not one the folder scan accepts"},  // in a common year
        {"nzsec", "60", "is not one the folder scan accepts"},
        {"nzmsec", "1000", "is not one the folder scan accepts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        LogCapture log;
        SacHeader h = testing::timeSeriesHeader();
        h.nzyear = 2021;  // a common year
        HeaderFile file(h);
        const std::vector<unsigned char> before = readAll(file.path);
        HeaderSaveRequest r = file.request();
        r.cells[cell(c.field)] = c.text;
        const HeaderSaveResult result = saveHeader(r, testing::errorLog());
        EXPECT_FALSE(result.ok());
        EXPECT_NE(result.failure.find(c.why), std::string::npos) << result.failure;
        // The blame goes to the edited cell even where the message speaks of another field: iftype
        // 2 makes 100 points need 2 x 100 values, and iftype is named, not npts.
        EXPECT_EQ(result.refusedCells, std::vector<int>{static_cast<int>(cell(c.field))});
        EXPECT_EQ(readAll(file.path), before);
    }
}

TEST(SaveHeader, OnlyTheEditedCellsAreWrittenWhateverTheyShow) {
    LogCapture log;
    SacHeader h = testing::timeSeriesHeader();
    h.kuser0.assign("        ");  // blank in the file: the grid shows it blank
    h.kstnm.assign("st a");       // the load shows it cleaned, "STA"
    HeaderFile file(h);
    SacHeader shownHeader = file.header;
    shownHeader.kstnm.assign("STA");
    HeaderSaveRequest r = file.request(shownHeader);
    std::array<bool, kSacFieldCount> edited{};
    // Typed: what the grid already showed. It is written all the same.
    edited[cell("kstnm")] = true;
    // The flags take precedence over shown: kstnm equals its shown text and would otherwise be
    // skipped. kuser0 is not flagged, so its blank cell is not turned into -12345.
    r.edited = edited;
    ASSERT_TRUE(saveHeader(r, testing::errorLog()).ok());
    SacHeader expected = file.header;
    expected.kstnm.assign("STA");
    EXPECT_EQ(file.read(), expected) << "the blank kuser0 nobody edited stays blank";
}

TEST(SaveHeader, WithoutEditsTheFileStaysByteForByte) {
    LogCapture log;
    SacHeader h = testing::timeSeriesHeader();
    // Reals whose 7 shown digits give another 32-bit value.
    h.b = 0.123456789f;
    // The next float above 1: the grid shows "1", which reads back as exactly 1.
    h.depmen = 1.00000012f;
    // 2^24 + 1 does not fit a 32-bit float and is stored as 16777216; rounded to 7 digits it would
    // read back as 16777220.
    h.scale0 = 16777217.0f;
    // Shows as NO VALUE, but saving it from that text would move it to the left edge of the field.
    h.kstnm.assign(" -12345 ");
    HeaderFile file(h);
    const std::vector<unsigned char> before = readAll(file.path);
    // What the grid showed: the header in memory, whose e the load recomputed.
    SacHeader inMemory = file.header;
    // Differs from the 359.99 in the file, yet shown and cells carry the same text, so it is no
    // edit.
    inMemory.e = 1.25f;

    HeaderSaveResult result = saveHeader(file.request(inMemory), testing::errorLog());
    ASSERT_TRUE(result.ok()) << result.failure;
    EXPECT_EQ(readAll(file.path), before);

    // One edited cell changes that field only.
    HeaderSaveRequest r = file.request(inMemory);
    r.cells[cell("kstnm")] = "NEW";
    result = saveHeader(r, testing::errorLog());
    ASSERT_TRUE(result.ok());
    SacHeader expected = file.header;
    expected.kstnm.assign("NEW");
    EXPECT_EQ(file.read(), expected);

    // Read from every text, the shown digits would have changed the reals nobody edited.
    saveHeader(file.request(inMemory, false), testing::errorLog());
    EXPECT_NE(file.read().depmen, h.depmen);
    EXPECT_EQ(file.read().e, 1.25f);
}

TEST(SaveHeader, TheSpectralCountCellKeepsTheFilesCount) {
    LogCapture log;
    SacHeader h = testing::timeSeriesHeader();
    h.iftype = 2;
    HeaderFile file(h);
    // The 100 stored values are two halves of 50, which is the count a spectral file carries.
    file.header.npts = 50;
    writeSacFile(file.path, file.header, std::vector<float>(100, 1.0f), ByteOrder::Little);
    SacHeader inMemory = file.header;
    inMemory.npts = 100;  // the reader doubles a spectral count in memory
    for (const bool withShown : {true, false}) {
        SCOPED_TRACE(withShown);
        // Without shown texts the npts cell is parsed; it reads 100 / 2 = 50, so the doubled count
        // does not reach the file.
        ASSERT_TRUE(saveHeader(file.request(inMemory, withShown), testing::errorLog()).ok());
        EXPECT_EQ(file.read().npts, 50);
    }
}

TEST(SaveHeader, AFileThatMayNotBeRewrittenKeepsEveryByte) {
    LogCapture log;
    HeaderFile file;
    const std::string link = file.dir.file("link.sac");
    fs::create_symlink(file.path, link);
    const std::vector<unsigned char> before = readAll(file.path);

    HeaderSaveRequest r = file.request();
    r.cells[cell("kstnm")] = "NEW";
    // The target is a good, writable file at this point, so the refusal is due to the link itself.
    r.path = link;
    EXPECT_FALSE(saveHeader(r, testing::errorLog()).ok());

    ::chmod(file.path.c_str(), 0444);
    r.path = file.path;
    // Needs an ordinary user: root may open a file for writing whatever its mode.
    EXPECT_FALSE(saveHeader(r, testing::errorLog()).ok());

    r.path = file.dir.file("missing.sac");
    EXPECT_FALSE(saveHeader(r, testing::errorLog()).ok());
    EXPECT_FALSE(fs::exists(r.path));

    // Not a SAC file the reader accepts, and a SAC file stored big-endian.
    const std::string text = file.dir.file("notes.txt");
    // 700 bytes are more than the 632 of a header, so length alone does not rule the file out.
    testing::writeAll(text, std::vector<unsigned char>(700, 'x'));
    const std::string big = file.dir.file("big.sac");
    writeSacFile(big, file.header, std::vector<float>(100, 1.0f), ByteOrder::Big);
    for (const std::string& other : {text, big}) {
        const std::vector<unsigned char> otherBefore = readAll(other);
        r.path = other;
        EXPECT_FALSE(saveHeader(r, testing::errorLog()).ok());
        EXPECT_EQ(readAll(other), otherBefore);
    }

    EXPECT_EQ(readAll(file.path), before);
    // One line each for the link, the read-only file, the missing one, the text and the big-endian
    // trace.
    ASSERT_EQ(log.messages().size(), 5u);
    for (const std::string& m : log.messages())
        EXPECT_TRUE(startsWith(m, "SaveSACHeader ")) << m;
}

}  // namespace
}  // namespace kalvo

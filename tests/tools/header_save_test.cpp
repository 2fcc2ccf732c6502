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

TEST(CellNumber, ReadsTheNumberTheTextBeginsWith) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"1.5e3", 1500.0},   {"12abc", 12.0},       {"abc", 0.0},    {"   7", 7.0},
        {"-2.5D2", -250.0},  {"1d-2", 0.01},        {"+3", 3.0},     {".5", 0.5},
        {"5.", 5.0},         {"1e", 1.0},           {"1E+x", 1.0},   {"1.2.3", 1.2},
        {"--1", 0.0},        {" NO VALUE", 0.0},    {"", 0.0},       {"-0.001", -0.001},
        {"1e999", HUGE_VAL}, {"-1e999", -HUGE_VAL}, {"1e-999", 0.0}, {"0.1", 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cellNumber(c.text), c.value);
    }
}

/// A file with a plain time-series header and 100 samples.
class HeaderFile {
  public:
    explicit HeaderFile(SacHeader h = testing::timeSeriesHeader()) : header(h) {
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

TEST(SaveSACHeader, EditedCellsAreReadFromTheirText) {
    LogCapture log;
    HeaderFile file;
    const std::vector<unsigned char> before = readAll(file.path);
    HeaderSaveRequest r = file.request();
    r.cells[cell("stla")] = "1.5e3";
    r.cells[cell("stlo")] = "12abc";
    r.cells[cell("stel")] = "abc";
    r.cells[cell("stdp")] = "   ";
    r.cells[cell("evla")] = " NO VALUE";
    r.cells[cell("evlo")] = "1e39";
    r.cells[cell("evel")] = "-1e39";
    r.cells[cell("evdp")] = "0.1";
    r.cells[cell("norid")] = "2.5";
    r.cells[cell("nevid")] = "3.5";
    r.cells[cell("nwfid")] = "";
    r.cells[cell("nxsize")] = " NO VALUE";
    r.cells[cell("nysize")] = "-7.5";
    r.cells[cell("kstnm")] = "ABCDEFGHIJ";
    r.cells[cell("kcmpnm")] = "XYZ";
    r.cells[cell("knetwk")] = "";
    r.cells[cell("kinst")] = " NO VALUE";
    r.cells[cell("kevnm")] = "NO VALUE";
    r.cells[cell("delta")] = "NO VALUE";
    const HeaderSaveResult result = SaveSACHeader(r, testing::errorLog());
    ASSERT_TRUE(result.ok()) << result.failure;
    EXPECT_EQ(result.fieldsWritten, 133);
    EXPECT_EQ(result.filledCells,
              (std::vector<int>{static_cast<int>(cell("stdp")), static_cast<int>(cell("nwfid")),
                                static_cast<int>(cell("knetwk"))}));

    SacHeader expected = file.header;
    expected.stla = 1500.0f;
    expected.stlo = 12.0f;
    expected.stel = 0.0f;
    expected.stdp = -12345.0f;
    expected.evla = 0.0f;
    expected.evlo = kInf;
    expected.evel = -kInf;
    expected.evdp = 0.1f;
    expected.norid = 2;
    expected.nevid = 4;
    expected.nwfid = -12345;
    expected.nxsize = 0;
    expected.nysize = -8;
    expected.kstnm.assign("ABCDEFGH");
    expected.kcmpnm.assign("XYZ");
    expected.knetwk.assign("-12345");
    expected.kinst.assign(" NO VALU");
    expected.kevnm.assign("-12345");
    expected.delta = -12345.0f;
    EXPECT_EQ(file.read(), expected);
    const std::vector<unsigned char> after = readAll(file.path);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(after.begin() + 632, after.end(), before.begin() + 632));
    EXPECT_TRUE(log.lines().empty());
}

TEST(SaveSACHeader, WithoutEditsTheFileStaysByteForByte) {
    LogCapture log;
    SacHeader h = testing::timeSeriesHeader();
    // Reals whose 7 shown digits give another 32-bit value.
    h.b = 0.123456789f;
    h.depmen = 1.00000012f;
    h.scale0 = 16777217.0f;
    h.kstnm.assign(" -12345 ");
    HeaderFile file(h);
    const std::vector<unsigned char> before = readAll(file.path);
    // What the grid showed: the header in memory, whose e the load recomputed.
    SacHeader inMemory = file.header;
    inMemory.e = 1.25f;

    HeaderSaveResult result = SaveSACHeader(file.request(inMemory), testing::errorLog());
    ASSERT_TRUE(result.ok()) << result.failure;
    EXPECT_EQ(readAll(file.path), before);

    // One edited cell changes that field only.
    HeaderSaveRequest r = file.request(inMemory);
    r.cells[cell("kstnm")] = "NEW";
    result = SaveSACHeader(r, testing::errorLog());
    ASSERT_TRUE(result.ok());
    SacHeader expected = file.header;
    expected.kstnm.assign("NEW");
    EXPECT_EQ(file.read(), expected);

    // Read from every text, the shown digits would have changed the reals nobody edited.
    SaveSACHeader(file.request(inMemory, false), testing::errorLog());
    EXPECT_NE(file.read().depmen, h.depmen);
    EXPECT_EQ(file.read().e, 1.25f);
}

TEST(SaveSACHeader, TheSpectralCountCellKeepsTheFilesCount) {
    LogCapture log;
    SacHeader h = testing::timeSeriesHeader();
    h.iftype = 2;
    HeaderFile file(h);
    file.header.npts = 50;
    writeSacFile(file.path, file.header, std::vector<float>(100, 1.0f), ByteOrder::Little);
    SacHeader inMemory = file.header;
    inMemory.npts = 100;  // the reader doubles a spectral count in memory
    for (const bool withShown : {true, false}) {
        SCOPED_TRACE(withShown);
        ASSERT_TRUE(SaveSACHeader(file.request(inMemory, withShown), testing::errorLog()).ok());
        EXPECT_EQ(file.read().npts, 50);
    }
}

TEST(SaveSACHeader, AnIntegerOutOfRangeStopsAtThatField) {
    // Just beyond the range, and far beyond it (where no rounding is done at all).
    for (const char* outOfRange : {"3e9", "1e20", "-5e9"}) {
        SCOPED_TRACE(outOfRange);
        LogCapture log;
        HeaderFile file;
        HeaderSaveRequest r = file.request();
        r.cells[cell("delta")] = "0.5";
        r.cells[cell("npts")] = outOfRange;
        r.cells[cell("kstnm")] = "LATE";
        const HeaderSaveResult result = SaveSACHeader(r, testing::errorLog());
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.fieldsWritten, static_cast<int>(cell("npts")));
        const SacHeader saved = file.read();
        EXPECT_EQ(saved.delta, 0.5f);
        EXPECT_EQ(saved.npts, 100);
        EXPECT_EQ(saved.kstnm, file.header.kstnm);
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_TRUE(startsWith(log.messages()[0], "SaveSACHeaderOverflow")) << log.messages()[0];
    }
}

TEST(SaveSACHeader, AFileThatMayNotBeRewrittenKeepsEveryByte) {
    LogCapture log;
    HeaderFile file;
    const std::string link = file.dir.file("link.sac");
    fs::create_symlink(file.path, link);
    const std::vector<unsigned char> before = readAll(file.path);

    HeaderSaveRequest r = file.request();
    r.cells[cell("kstnm")] = "NEW";
    r.path = link;
    EXPECT_FALSE(SaveSACHeader(r, testing::errorLog()).ok());

    ::chmod(file.path.c_str(), 0444);
    r.path = file.path;
    EXPECT_FALSE(SaveSACHeader(r, testing::errorLog()).ok());

    r.path = file.dir.file("missing.sac");
    EXPECT_FALSE(SaveSACHeader(r, testing::errorLog()).ok());
    EXPECT_FALSE(fs::exists(r.path));

    // Not a SAC file the reader accepts, and a SAC file stored big-endian.
    const std::string text = file.dir.file("notes.txt");
    testing::writeAll(text, std::vector<unsigned char>(700, 'x'));
    const std::string big = file.dir.file("big.sac");
    writeSacFile(big, file.header, std::vector<float>(100, 1.0f), ByteOrder::Big);
    for (const std::string& other : {text, big}) {
        const std::vector<unsigned char> otherBefore = readAll(other);
        r.path = other;
        EXPECT_FALSE(SaveSACHeader(r, testing::errorLog()).ok());
        EXPECT_EQ(readAll(other), otherBefore);
    }

    EXPECT_EQ(readAll(file.path), before);
    ASSERT_EQ(log.messages().size(), 5u);
    for (const std::string& m : log.messages())
        EXPECT_TRUE(startsWith(m, "SaveSACHeader")) << m;
}

}  // namespace
}  // namespace kalvo

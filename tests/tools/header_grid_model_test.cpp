/*
 * Pins the texts the header grid shows for a header in memory. Each test takes a fixture header,
 * changes some fields, passes it to headerGridContents and compares cells, their undefined flag or
 * the caption; no file is involved. Cells are picked by field index, written as a number, a named
 * constant or a sacFieldIndex lookup, so the numbered ones depend on the field order.
 */
#include "tools/header_grid_model.h"

#include <gtest/gtest.h>

#include "tools/header_fixtures.h"

namespace kalvo {
namespace {

using testing::timeSeriesHeader;
using testing::undefinedHeader;

TEST(HeaderGridContents, ShowsEveryKindOfField) {
    SacHeader header = timeSeriesHeader();
    header.stla = 40.5f;
    header.kevnm.assign("Quake near X");
    const HeaderGridContents grid = headerGridContents(header);

    EXPECT_EQ(grid.cells[0].text, "0.01");  // delta
    EXPECT_FALSE(grid.cells[0].undefined);
    EXPECT_EQ(grid.cells[5].text, "0");  // b
    EXPECT_EQ(grid.cells[sacFieldIndex("stla")].text, "40.5");
    EXPECT_EQ(grid.cells[70].text, "2024");  // nzyear
    EXPECT_EQ(grid.cells[kNptsCell].text, "36000");
    EXPECT_EQ(grid.cells[sacFieldIndex("leven")].text, "1");
    // Texts keep the blanks that pad them to their field width, so three letters come with five
    // blanks.
    EXPECT_EQ(grid.cells[kStationCell].text, "ABC     ");
    EXPECT_EQ(grid.cells[111].text, "Quake near X    ");  // kevnm, 16 wide
    EXPECT_EQ(grid.cells[kComponentCell].text, "BHZ     ");
    EXPECT_EQ(grid.caption, "ABC     BHZ     ");
}

TEST(HeaderGridContents, UndefinedFieldsOfEveryKindReadNoValue) {
    const HeaderGridContents grid = headerGridContents(undefinedHeader());
    for (int i = 0; i < kHeaderGridRows; ++i) {
        SCOPED_TRACE(sacFields()[static_cast<std::size_t>(i)].name);
        EXPECT_EQ(grid.cells[static_cast<std::size_t>(i)].text, "NO VALUE");
        EXPECT_TRUE(grid.cells[static_cast<std::size_t>(i)].undefined);
    }
    // The caption is taken before the replacement.
    EXPECT_EQ(grid.caption, "-12345  -12345  ");
}

TEST(HeaderGridContents, OnlyTheTrimmedTextMinus12345IsUndefined) {
    SacHeader header = timeSeriesHeader();
    header.kuser0.assign(" -12345");   // blanks around: still undefined
    header.kuser1.assign("-123456");   // a different text
    header.kuser2.assign("-12345.0");  // a different text
    header.user0 = -12345.5f;          // shows "-12345.5"
    // Floats near 12345 lie 1/1024 apart, so this is stored as -12345.0009765625 and a comparison
    // of numbers would not take it for the undefined value.
    header.user1 = -12345.001f;        // rounds to 7 digits: "-12345", undefined by its text
    header.norid = 12345;
    const HeaderGridContents grid = headerGridContents(header);
    auto cell = [&](const char* name) { return grid.cells[sacFieldIndex(name)]; };
    EXPECT_TRUE(cell("kuser0").undefined);
    EXPECT_EQ(cell("kuser1").text, "-123456 ");
    EXPECT_FALSE(cell("kuser1").undefined);
    EXPECT_EQ(cell("kuser2").text, "-12345.0");
    EXPECT_FALSE(cell("kuser2").undefined);
    EXPECT_EQ(cell("user0").text, "-12345.5");
    EXPECT_FALSE(cell("user0").undefined);
    EXPECT_TRUE(cell("user1").undefined);
    EXPECT_EQ(cell("norid").text, "12345");
}

TEST(HeaderGridContents, SpectralFilesShowTheFileSampleCount) {
    struct Case {
        int32_t iftype;
        const char* npts;
    };
    // The two middle codes count as spectral: 1024 / 2 = 512 is shown. Codes 1 and 4 guard against
    // halving the others.
    for (const Case c : {Case{1, "1024"}, Case{2, "512"}, Case{3, "512"}, Case{4, "1024"}}) {
        SCOPED_TRACE(c.iftype);
        SacHeader header = timeSeriesHeader();
        header.iftype = c.iftype;
        header.npts = 1024;  // in memory: doubled for spectral files
        EXPECT_EQ(headerGridContents(header).cells[kNptsCell].text, c.npts);
    }
}

TEST(HeaderGridContents, TextsKeepUnusualBytes) {
    SacHeader header = timeSeriesHeader();
    // The length has to be given: built from the pointer alone, the view would end at the zero
    // byte and hold just "A".
    header.kstnm.assign(std::string_view("A\0B\xE9", 4));
    const HeaderGridContents grid = headerGridContents(header);
    EXPECT_EQ(grid.cells[kStationCell].text, std::string("A\0B\xE9    ", 8));
}

}  // namespace
}  // namespace kalvo

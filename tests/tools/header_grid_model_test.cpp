#include "tools/header_grid_model.h"

#include <gtest/gtest.h>

#include <limits>

#include "tools/header_fixtures.h"

namespace kalvo {
namespace {

using testing::timeSeriesHeader;
using testing::undefinedHeader;

struct NumberCase {
    float value;
    const char* text;
};

TEST(GeneralNumberText, SevenSignificantDigitsWithoutTrailingZeros) {
    const NumberCase cases[] = {
        {0.01f, "0.01"},
        {40.5f, "40.5"},
        {-12345.0f, "-12345"},
        {100.0f, "100"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {1.0f / 3.0f, "0.3333333"},
        {3.14159265f, "3.141593"},
        {1234567.0f, "1234567"},
        {-0.25f, "-0.25"},
        {359.99f, "359.99"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {12345678.0f, "1.234568E+07"},
        {1.5e7f, "1.5E+07"},
        {std::numeric_limits<float>::max(), "3.402823E+38"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(generalNumberText(c.value), c.text);
    }
}

TEST(GeneralNumberText, NonFiniteValuesHaveWords) {
    EXPECT_EQ(generalNumberText(std::numeric_limits<float>::infinity()), "Infinity");
    EXPECT_EQ(generalNumberText(-std::numeric_limits<float>::infinity()), "-Infinity");
    EXPECT_EQ(generalNumberText(std::numeric_limits<float>::quiet_NaN()), "NaN");
}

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
    header.kstnm.assign(std::string_view("A\0B\xE9", 4));
    const HeaderGridContents grid = headerGridContents(header);
    EXPECT_EQ(grid.cells[kStationCell].text, std::string("A\0B\xE9    ", 8));
}

}  // namespace
}  // namespace kalvo

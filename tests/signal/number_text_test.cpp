#include "signal/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace kalvo {
namespace {

TEST(SignSpacedText, LeadingBlankForNonNegativeNumbers) {
    EXPECT_EQ(signSpacedText(0), " 0");
    EXPECT_EQ(signSpacedText(12), " 12");
    EXPECT_EQ(signSpacedText(-3), "-3");
}

TEST(TypedNumber, ReadsTheLongestLeadingNumber) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},      {"abc", 0},  {"  12", 12},    {"2.5", 2.5},  {"-4", -4},
        {"+7", 7},    {".5", 0.5}, {"5.", 5},       {"12abc", 12}, {"1e3", 1000},
        {"1e", 1},    {"1e+", 1},  {"3.5x2", 3.5},  {"- 3", 0},    {"1,5", 1},
        {"\t 9 ", 9}, {"0x10", 0}, {"-.25", -0.25}, {".", 0},      {"1.2.3", 1.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(typedNumber(c.text), c.value);
    }
    EXPECT_EQ(typedNumber("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(typedNumber("-1e999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(typedNumber("1e-999"), 0.0);
}

TEST(SelectionNumberTexts, PlainAndSeconds) {
    struct Case {
        double value;
        const char* plain;
        const char* seconds;
    };
    const Case cases[] = {
        {12, "12", "12.000"},
        {-12, "-12", "-12.000"},
        {1.5, "1.5", "1.500"},
        {0, "0", "0.000"},
        {-0.0, "0", "0.000"},
        {86400, "86400", "86400.000"},
        {123456.789, "123456.789", "123456.789"},
        {1e15, "1E+15", "1000000000000000.000"},
        {0.00001, "1E-05", "0.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(plainNumberText(c.value), c.plain);
        EXPECT_EQ(secondsText(c.value), c.seconds);
    }
}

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

}  // namespace
}  // namespace kalvo

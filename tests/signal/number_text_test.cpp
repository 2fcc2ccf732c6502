/*
 * Pins down the text forms of numbers: how values are written in several styles, how a number is
 * read from the front of a text, and which texts a SAC header field refuses. The tests run tables
 * of input and expected result, with SCOPED_TRACE naming the row that failed. Writing and reading
 * meet in the shortest form, where a pseudo-random sweep parses the text again and compares bits.
 * The two readers differ in strictness: typedNumber takes what it can from the start and falls
 * back to 0, while fieldValueRefusal judges the whole text.
 */
#include "signal/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace kalvo {
namespace {

// The blank stands where a minus sign would, so 12 and -12 take the same width; zero gets the
// blank too.
TEST(SignSpacedText, LeadingBlankForNonNegativeNumbers) {
    EXPECT_EQ(signSpacedText(0), " 0");
    EXPECT_EQ(signSpacedText(12), " 12");
    EXPECT_EQ(signSpacedText(-3), "-3");
}

TEST(TypedNumber, ReadsTheLongestLeadingNumber) {
    // An incomplete exponent is dropped and not held against the number: \"1e+\" reads as 1.
    // Leading blanks and tabs are skipped, but a blank after the sign ends the reading, so \"- 3\"
    // gives 0. A comma ends it as well, and \"0x10\" stops after its first digit.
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
    // Overflow keeps the sign and becomes infinity, while a number too small for a double becomes
    // 0.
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
    // The two styles part at the extremes: 1e15 turns to an exponent in the plain text but is
    // written out in seconds, and 0.00001 keeps its value in the plain text but rounds to 0.000
    // with three decimals. Negative zero loses its sign in both.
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
    // The switch to an exponent depends on size: 1234567 fits seven digits and stays plain,
    // 12345678 needs eight and is rounded to 1.234568E+07. At the small end 0.0001 is still plain
    // and 0.00001 is not. The exponent has a sign and at least two digits.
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

// The shortest text that reads back as the same 32-bit number, plain or with an exponent.
TEST(ShortestNumberText, ShortestTextThatReadsBackAndTheRegionalSeparator) {
    struct Case {
        float value;
        const char* point;
        const char* text;
    };
    // Shortest means the fewest digits that still pick out the float, not its exact value.
    // 123456789 is stored as 123456792, and since neighbouring floats there are 8 apart, 123456790
    // is enough to find it again. Just above 16777216 the floats are 2 apart, hence 16777218.
    const Case cases[] = {
        {1.5f, ".", "1.5"},
        {-0.25f, ".", "-0.25"},
        {0.0f, ".", "0"},
        {-0.0f, ".", "0"},
        {0.01f, ".", "0.01"},
        {27.25f, ".", "27.25"},
        {1234567.0f, ".", "1234567"},
        {12345678.0f, ".", "12345678"},
        {0.00001f, ".", "1E-05"},
        {1.0f / 3.0f, ".", "0.33333334"},
        {0.1f, ".", "0.1"},
        {123456789.0f, ".", "123456790"},
        {3.4028235e38f, ".", "3.4028235E+38"},
        {1.0e-45f, ".", "1E-45"},
        {16777216.0f * 1.0000001f, ".", "16777218"},
        {-12345.0f, ".", "-12345"},
        {2.5f, ",", "2,5"},
        {-1.5e-7f, ",", "-1,5E-07"},
        {0.5f, "\xd9\xab",
         "0\xd9\xab"
         "5"},  // a separator of more than one byte
        {std::numeric_limits<float>::quiet_NaN(), ".", "NaN"},
        {-std::numeric_limits<float>::infinity(), ".", "-Infinity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shortestNumberText(c.value, c.point), c.text);
    }
    // Every value reads back bit for bit, with at most 9 significant digits: a sweep over
    // magnitudes and mantissas.
    uint32_t state = 2463534242u;
    // A xorshift generator: from a nonzero state it never reaches zero, and the fixed seed repeats
    // the same values on every run. Taking the state's bits as a float spreads the values over all
    // exponents; the patterns for infinity and NaN are skipped below.
    for (int k = 0; k < 20000; ++k) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const float value = std::bit_cast<float>(state);
        if (!std::isfinite(value))
            continue;
        const std::string text = shortestNumberText(value, ".");
        float back = 0.0f;
        std::string parsed = text;
        // The search for 'e' further down relies on the lower case; without an exponent it finds
        // nothing and the mantissa is the whole text.
        std::replace(parsed.begin(), parsed.end(), 'E', 'e');
        std::from_chars(parsed.data(), parsed.data() + parsed.size(), back);
        // Negative zero is written as \"0\" and reads back positive, so the expected bits are
        // those of +0 for either zero.
        ASSERT_EQ(std::bit_cast<uint32_t>(back),
                  std::bit_cast<uint32_t>(value == 0.0f ? 0.0f : value))
            << text;
        const std::string mantissa = parsed.substr(0, parsed.find('e'));
        // Sign, leading zeros and point are no significant digits: 0.01 counts as one. For the
        // text \"0\" nothing is found, the position is past the end and the loop adds no digits.
        const auto first = mantissa.find_first_not_of("-0.");
        std::string digits;
        for (std::size_t i = first; i < mantissa.size(); ++i)
            if (mantissa[i] != '.')
                digits += mantissa[i];
        // Trailing zeros only carry magnitude, so 123456790 counts as eight digits.
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        ASSERT_LE(digits.size(), 9u) << text;
    }
}

TEST(FieldValueRefusal, AWholeTextIsAValueOfItsFieldOrIsRefused) {
    struct Case {
        const char* field;
        const char* text;
        const char* refusal;  // empty: a value of the field
    };
    // The field decides what is accepted: stel takes a 32-bit real, norid a 32-bit integer, leven
    // 0 or 1, kstnm 8 characters and kevnm 16. Integers may use an exponent as long as the value
    // is whole, so 1e3 passes and 2.5 does not. The unset mark NO VALUE counts for stel only when
    // it is the entire text. In kstnm a blank in front of it makes nine characters, one too many.
    const Case cases[] = {
        {"stel", "125.5", ""},
        {"stel", " -2.5D2 ", ""},
        {"stel", "1e-2", ""},
        {"stel", ".5", ""},
        {"stel", "5.", ""},
        {"stel", "+3", ""},
        {"stel", "1e-999", ""},  // below the smallest real: 0
        {"stel", "NO VALUE", ""},
        {"stel", "NO VALUE125.5", "stel: 'NO VALUE125.5' is not a number"},
        {"stel", "abc", "stel: 'abc' is not a number"},
        {"stel", "nan", "stel: 'nan' is not a number"},
        {"stel", "inf", "stel: 'inf' is not a number"},
        {"stel", "O.5", "stel: 'O.5' is not a number"},
        {"stel", "0x10", "stel: '0x10' is not a number"},
        {"stel", "1,5", "stel: '1,5' is not a number"},
        {"stel", "12abc", "stel: '12abc' is not a number"},
        {"stel", "1e", "stel: '1e' is not a number"},
        {"stel", "1.2.3", "stel: '1.2.3' is not a number"},
        {"stel", "1 2", "stel: '1 2' is not a number"},
        {"stel", "--1", "stel: '--1' is not a number"},
        {"stel", "1e39", "stel: '1e39' is beyond the range of a 32-bit real"},
        {"stel", "-1e999", "stel: '-1e999' is beyond the range of a 32-bit real"},
        {"norid", "7", ""},
        {"norid", "1e3", ""},
        {"norid", "-2147483648", ""},
        {"norid", "2.5", "norid: '2.5' is not a whole number"},
        {"norid", "3e9", "norid: '3e9' is outside the 32-bit integer range"},
        {"norid", "2147483648", "norid: '2147483648' is outside the 32-bit integer range"},
        {"leven", "1", ""},
        {"leven", "2", "leven: '2' is not 0 (false) or 1 (true)"},
        {"kstnm", "ABCDEFGH", ""},
        {"kstnm", "ABC   ", ""},
        {"kstnm", "ABCDEFGHI", "kstnm: 'ABCDEFGHI' is longer than 8 characters"},
        {"kstnm", " NO VALUE", "kstnm: ' NO VALUE' is longer than 8 characters"},
        {"kevnm", "SIXTEEN LETTERS!", ""},
        {"kevnm", "SEVENTEEN LETTERS", "kevnm: 'SEVENTEEN LETTERS' is longer than 16 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        EXPECT_EQ(fieldValueRefusal(sacFields()[static_cast<std::size_t>(sacFieldIndex(c.field))],
                                    c.text),
                  c.refusal);
    }
}

}  // namespace
}  // namespace kalvo

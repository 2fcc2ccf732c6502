#include "trace/selection_texts.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace kalvo {
namespace {

TEST(CutTexts, PressAndMoveOfTheMouseLeaveTheWorkedExampleTexts) {
    // A right press at 12.3 and a move to 20.6: the press writes the start, the move the end
    // and then the length, each with three decimals; the rules rewrite the others in between.
    CutTexts texts{"0", "0", "0"};
    setCutText(texts, kCutBegin, secondsText(12));
    EXPECT_EQ(texts, (CutTexts{"12.000", "0", "-12"}));
    setCutText(texts, kCutEnd, secondsText(21));
    EXPECT_EQ(texts, (CutTexts{"12.000", "21", "9"}));
    setCutText(texts, kCutLength,
               secondsText(cutTextValue(texts[kCutEnd]) - cutTextValue(texts[kCutBegin])));
    EXPECT_EQ(texts, (CutTexts{"12.000", "21", "9.000"}));
}

TEST(CutTexts, TypedChangesRunTheRulesUntilNothingChanges) {
    struct Case {
        CutTexts before;
        int box;
        CutTexts after;
    };
    const Case cases[] = {
        // A typed length sets the end; the length recomputed from it is the same number.
        {{"12.000", "0", "30"}, kCutLength, {"12.000", "42", "30"}},
        // A typed start or end sets the length.
        {{"100", "250.5", "0"}, kCutEnd, {"100", "250.5", "150.5"}},
        {{"300", "250.5", "150.5"}, kCutBegin, {"300", "250.5", "-49.5"}},
        // Texts without a number count as 0; blanks before a number are skipped. The new length
        // changes the end's text to the plain text of its number.
        {{"abc", "  17.25 s", "0"}, kCutBegin, {"abc", "17.25", "17.25"}},
        // Decimal sums are shown without the binary noise of the addition.
        {{"0.1", "0", "0.2"}, kCutLength, {"0.1", "0.3", "0.2"}},
        // No box 3: nothing happens.
        {{"1", "2", "3"}, 3, {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before[0] + " | " + c.before[1] + " | " + c.before[2]);
        CutTexts texts = c.before;
        cutTextChanged(texts, c.box);
        EXPECT_EQ(texts, c.after);
    }
}

TEST(CutTexts, TheBoxBeingTypedInKeepsAHalfTypedNumber) {
    // Typing 1.5 into the length: at "1." the literal rules write "1" back into the box.
    CutTexts literal{"12", "0", "1."};
    cutTextChanged(literal, kCutLength);
    EXPECT_EQ(literal, (CutTexts{"12", "13", "1"}));

    CutTexts typed{"12", "0", "1."};
    cutTextTyped(typed, kCutLength);
    EXPECT_EQ(typed, (CutTexts{"12", "13", "1."}));
    typed[kCutLength] = "1.5";
    cutTextTyped(typed, kCutLength);
    EXPECT_EQ(typed, (CutTexts{"12", "13.5", "1.5"}));
    // A different number is still written back into the box typed in.
    CutTexts end{"12", "0", "0"};
    end[kCutEnd] = "1e400x";
    EXPECT_THROW(cutTextTyped(end, kCutEnd), std::overflow_error);
}

TEST(CutTexts, SettingTheTextABoxHoldsChangesNothing) {
    CutTexts texts{"5", "8", "99"};
    setCutText(texts, kCutEnd, "8");
    EXPECT_EQ(texts, (CutTexts{"5", "8", "99"}));
    setCutText(texts, -1, "1");
    EXPECT_EQ(texts, (CutTexts{"5", "8", "99"}));
}

TEST(CutTexts, ANumberBeyondTheRangeOfADoubleFailsAndKeepsTheTexts) {
    CutTexts texts{"1e999", "20", "0"};
    EXPECT_THROW(cutTextChanged(texts, kCutEnd), std::overflow_error);
    EXPECT_EQ(texts, (CutTexts{"1e999", "20", "0"}));
    EXPECT_THROW(secondsText(std::numeric_limits<double>::infinity()), std::overflow_error);
}

}  // namespace
}  // namespace kalvo

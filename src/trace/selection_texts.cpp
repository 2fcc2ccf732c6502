#include "trace/selection_texts.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "signal/number_text.h"

namespace kalvo {

namespace {

// Enough for every text the rules can produce; a cascade of typed texts settles within a few
// steps (the worked example takes four), so this only stops texts that keep changing.
constexpr int kMaxCascadeSteps = 64;

}  // namespace

double cutTextValue(std::string_view text) {
    return typedNumber(text);
}

Selection selectionOf(const CutTexts& texts) {
    Selection selection;
    selection.range = {cutTextValue(texts[kCutBegin]), cutTextValue(texts[kCutEnd])};
    selection.length = cutTextValue(texts[kCutLength]);
    return selection;
}

namespace {

// The rules after a change of box `box`; `typed` is the box the user is typing in, or -1.
void runRules(CutTexts& texts, int box, int typed) {
    for (int step = 0; step < kMaxCascadeSteps; ++step) {
        int target = 0;
        double value = 0.0;
        if (box == kCutLength) {
            target = kCutEnd;
            value = cutTextValue(texts[kCutBegin]) + cutTextValue(texts[kCutLength]);
        } else if (box == kCutBegin || box == kCutEnd) {
            target = kCutLength;
            value = cutTextValue(texts[kCutEnd]) - cutTextValue(texts[kCutBegin]);
        } else {
            return;
        }
        std::string text = plainNumberText(value);
        std::string& current = texts[static_cast<size_t>(target)];
        if (current == text)
            return;
        // Half-typed numbers ("1.", "05") read as what the rules would write back; rewriting
        // them would turn the 1.5 being typed into 15.
        if (target == typed && cutTextValue(current) == cutTextValue(text))
            return;
        current = std::move(text);
        box = target;
    }
    throw std::overflow_error("the Cut and Save texts do not settle");
}

}  // namespace

void cutTextChanged(CutTexts& texts, int box) {
    runRules(texts, box, -1);
}

void cutTextTyped(CutTexts& texts, int box) {
    runRules(texts, box, box);
}

void setCutText(CutTexts& texts, int box, std::string text) {
    if (box < kCutBegin || box > kCutLength)
        return;
    std::string& current = texts[static_cast<size_t>(box)];
    if (current == text)
        return;
    current = std::move(text);
    cutTextChanged(texts, box);
}

}  // namespace kalvo

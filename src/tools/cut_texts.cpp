#include "tools/cut_texts.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "browse/loading.h"

namespace kalvo {

namespace {

// Enough for every text the rules can produce; a cascade of typed texts settles within a few
// steps (the worked example takes four), so this only stops texts that keep changing.
constexpr int kMaxCascadeSteps = 64;

void requireFinite(double value, const char* what) {
    if (!std::isfinite(value))
        throw std::overflow_error(std::string("Overflow: ") + what + " is not a finite number");
}

}  // namespace

double cutTextValue(std::string_view text) {
    return typedNumber(text);
}

std::string secondsText(double seconds) {
    requireFinite(seconds, "the selection's seconds");
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 3);
    std::string text(buffer, result.ptr);
    if (text == "-0.000")
        text = "0.000";
    return text;
}

std::string plainNumberText(double value) {
    requireFinite(value, "the selection's seconds");
    if (value == 0.0)
        return "0";
    // General form with 15 significant digits drops the trailing zeros itself and switches
    // to the exponent form below 1E-4 and from 1E+15 on.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    if (const size_t e = text.find('e'); e != std::string::npos)
        text[e] = 'E';
    return text;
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

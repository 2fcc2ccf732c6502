#include "signal/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kalvo {

namespace {

void requireFinite(double value, const char* what) {
    if (!std::isfinite(value))
        throw std::overflow_error(std::string("Overflow: ") + what + " is not a finite number");
}

}  // namespace

std::string signSpacedText(int64_t x) {
    std::string text = x < 0 ? std::string() : std::string(1, ' ');
    text += std::to_string(x);
    return text;
}

double typedNumber(std::string_view text) {
    size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
        ++p;
    std::string number;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        if (text[p] == '-')
            number += '-';
        ++p;
    }
    auto isDigit = [&](size_t at) {
        return at < text.size() && text[at] >= '0' && text[at] <= '9';
    };
    bool anyDigit = false;
    while (isDigit(p)) {
        number += text[p++];
        anyDigit = true;
    }
    if (p < text.size() && text[p] == '.') {
        ++p;
        std::string fraction;
        while (isDigit(p))
            fraction += text[p++];
        if (!fraction.empty()) {
            number += (anyDigit ? "." : "0.") + fraction;
            anyDigit = true;
        }
    }
    if (!anyDigit)
        return 0.0;
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        size_t q = p + 1;
        std::string exponent = "e";
        if (q < text.size() && (text[q] == '+' || text[q] == '-'))
            exponent += text[q++];
        if (isDigit(q)) {
            while (isDigit(q))
                exponent += text[q++];
            number += exponent;
        }
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Too large (or too small) for a double: as far in that direction as a number goes.
        const bool tiny = number.find("e-") != std::string::npos;
        if (tiny)
            return 0.0;
        return number.front() == '-' ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity();
    }
    return error == std::errc{} ? value : 0.0;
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

std::string generalNumberText(float value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0.0f)
        return "0";
    // Formatting the float itself (not its double widening) keeps 0.01f at "0.01".
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 7);
    std::string text(buffer.data(), result.ptr);
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

}  // namespace kalvo

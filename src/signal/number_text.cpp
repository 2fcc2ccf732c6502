/*
 * Turns typed texts into numbers and numbers into texts; reals go through std::from_chars and
 * std::to_chars, which ignore the C locale. typedNumber takes what it can from the start of a text
 * and falls back to 0, while strictNumber accepts a whole text or nothing. Header fields use the
 * strict reading in two calls: fieldValueRefusal must have returned empty for a text before
 * setFieldFromText stores it, because the second call dereferences the parse result unchecked. The
 * writing functions differ in digit count and exponent rule, and no state is kept between calls.
 */
#include "signal/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace kalvo {

namespace {

void requireFinite(double value, const char* what) {
    if (!std::isfinite(value))
        throw std::overflow_error(std::string("Overflow: ") + what + " is not a finite number");
}

// The shortest text that reads back as the same finite 32-bit number, with "." and "e", into
// `buffer` (32 bytes).
std::string_view shortestText(char* buffer, float value) {
    // A float needs at most 9 significant digits, so the longest text is like "-1.17549435e-38",
    // 15 characters. The value must be finite, since the code below relies on finding an 'e'.
    char scientific[32];
    const std::to_chars_result r = std::to_chars(scientific, scientific + sizeof scientific, value,
                                                 std::chars_format::scientific);
    const std::string_view s(scientific, static_cast<std::size_t>(r.ptr - scientific));
    const std::size_t e = s.find('e');
    const bool negative = s.front() == '-';
    std::string digits;
    // Keeps the significant digits alone: 1234.5 is "1.2345e+03" here and leaves "12345" with
    // exponent 3.
    for (char c : s.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    int exponent = 0;
    // from_chars reads a minus sign but stops at a plus, so a '+' is stepped over.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
    const int d = static_cast<int>(digits.size());
    std::string plain = negative ? "-" : "";
    // A whole number, filled up with zeros if needed: 123456790 has the 8 digits 12345679 and
    // exponent 8, so 8 - 8 + 1 = 1 zero is added.
    if (exponent >= d - 1) {
        plain += digits + std::string(static_cast<std::size_t>(exponent - d + 1), '0');
    } else if (exponent >= 0) {
        plain += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                 digits.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        plain += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    // Plain is taken only when it is no longer than the scientific text, so `buffer` holds either.
    // "0.001" and "1e-03" tie at 5 characters and plain wins.
    const std::string_view chosen = plain.size() <= s.size() ? std::string_view(plain) : s;
    std::copy(chosen.begin(), chosen.end(), buffer);
    return std::string_view(buffer, chosen.size());
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

/// The number a whole text is: an optional sign, digits with at most one "." (at least one
/// digit), an optional exponent E or D (either case) with an optional sign and digits. Nothing
/// else: no blanks inside, no "nan", "inf", hexadecimal or decimal comma.
std::optional<double> strictNumber(std::string_view text) {
    // The scan copies what it accepts in a spelling from_chars understands: "+.5D3" ends up as
    // "0.5e3".
    std::string number;
    std::size_t p = 0;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        number += text[p++];
    bool digits = false;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        number += text[p++];
        digits = true;
    }
    if (p < text.size() && text[p] == '.') {
        number += text[p++];
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            number += text[p++];
            digits = true;
        }
    }
    // A sign or a point alone is no number. Past this check `number` is not empty, which the
    // front() calls need.
    if (!digits)
        return std::nullopt;
    if (p < text.size() && (text[p] == 'E' || text[p] == 'e' || text[p] == 'D' || text[p] == 'd')) {
        number += 'e';
        ++p;
        if (p < text.size() && (text[p] == '+' || text[p] == '-'))
            number += text[p++];
        bool exponent = false;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            number += text[p++];
            exponent = true;
        }
        // An exponent letter needs digits after it: "1E" is refused here, while typedNumber reads
        // it as 1.
        if (!exponent)
            return std::nullopt;
    }
    if (p != text.size())
        return std::nullopt;
    // from_chars takes no "+" and no "." without a digit before it.
    if (number.front() == '+')
        number.erase(0, 1);
    const std::size_t digit = number.front() == '-' ? 1 : 0;
    if (digit < number.size() && number[digit] == '.')
        number.insert(digit, "0");
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Beyond the double range, or below its smallest value: an exponent tells which.
        const auto e = number.find('e');
        const bool tiny = e != std::string::npos && number[e + 1] == '-';
        // The infinity is returned as a value, not as a failure, so that fieldValueRefusal can
        // tell a number out of range from a text that is no number.
        return tiny ? 0.0 : (number.front() == '-' ? -HUGE_VAL : HUGE_VAL);
    }
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return value;
}

/// The nearest single-precision value; beyond the largest finite one (by at least half its
/// last place) an infinity of the same sign.
float toSingle(double value) {
    // 2^128 - 2^103: the midpoint between FLT_MAX and the next power of two, which rounds up.
    constexpr double kOverflow = 3.4028235677973366e38;
    // Decided before the cast, so that the result does not rest on how the cast treats values far
    // beyond the float range. 1E39 gives infinity; 3.4028235E38 is under the limit and rounds to
    // the largest float.
    if (std::isfinite(value) && std::fabs(value) >= kOverflow)
        return value < 0 ? -std::numeric_limits<float>::infinity()
                         : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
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
        // The point is copied only when digits follow it: "5." is read as "5", and ".5" as "0.5".
        if (!fraction.empty()) {
            number += (anyDigit ? "." : "0.") + fraction;
            anyDigit = true;
        }
    }
    if (!anyDigit)
        return 0.0;
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        // The exponent is read ahead with `q` and joined to the number only if it has digits:
        // "2e+" stays 2, "2e3x" gives 2000. The letter D is not taken here, unlike in
        // strictNumber.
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
    // The largest double has 309 digits before the point; sign, point and three decimals make 314
    // characters, so to_chars cannot run out of room.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 3);
    std::string text(buffer, result.ptr);
    // A small negative value such as -0.0004 rounds to "-0.000" and loses its sign here.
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
    // With 7 significant digits 1234567 stays plain, and 12345678 becomes "1.234568E+07".
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 7);
    std::string text(buffer.data(), result.ptr);
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

// Writes no terminating zero; the returned end gives the length. `decimalPoint` is not checked
// here, so the caller must keep it short: at most 15 characters come from the number, and a 4-byte
// separator in place of the point makes 18 of the 32 bytes.
char* writeShortestNumber(char* out, float value, std::string_view decimalPoint) {
    // -0 is not negative: it prints as 0.
    if (value == 0.0f)
        value = 0.0f;
    if (!std::isfinite(value)) {
        // The words of the header grid, which spreadsheets and numpy read as well.
        const std::string_view word = std::isnan(value) ? "NaN"
                                      : value < 0       ? "-Infinity"
                                                        : "Infinity";
        return std::copy(word.begin(), word.end(), out);
    }
    char digits[32];
    const std::string_view text = shortestText(digits, value);
    for (const char* p = text.data(); p != text.data() + text.size(); ++p) {
        if (*p == '.') {
            for (char c : decimalPoint)
                *out++ = c;
        } else {
            *out++ = *p == 'e' ? 'E' : *p;
        }
    }
    return out;
}

std::string shortestNumberText(float value, std::string_view decimalPoint) {
    if (decimalPoint.size() > 4)
        throw std::invalid_argument("decimal separator longer than 4 bytes");
    char buffer[32];
    return std::string(buffer, writeShortestNumber(buffer, value, decimalPoint));
}

std::string fieldValueRefusal(const SacField& field, std::string_view text) {
    // Compared as typed, before trimming. setFieldFromText compares in the same way, so both agree
    // on which text means undefined.
    if (text == kNoValueText)
        return {};
    const std::string name(field.name);
    const std::string_view value = trimmed(text);
    switch (field.type) {
        case SacFieldType::Real: {
            const std::optional<double> number = strictNumber(value);
            if (!number)
                return name + ": " + quoted(text) + " is not a number";
            // Catches doubles beyond the float range, such as 1E39, and the infinities
            // strictNumber gives for texts such as 1E999. A number far too small for a float
            // passes and is stored as zero.
            if (std::isinf(toSingle(*number)))
                return name + ": " + quoted(text) + " is beyond the range of a 32-bit real";
            return {};
        }
        case SacFieldType::Integer:
        case SacFieldType::Enumeration:
        case SacFieldType::Logical: {
            const std::optional<double> number = strictNumber(value);
            if (!number)
                return name + ": " + quoted(text) + " is not a number";
            // The value is tested, not the spelling: "1.25E2" is 125 and passes. An infinity
            // equals its own floor and is caught by the range check below.
            if (*number != std::floor(*number))
                return name + ": " + quoted(text) + " is not a whole number";
            // Both limits are exact as doubles, and the check keeps the later cast to int32_t
            // defined.
            if (*number < -2147483648.0 || *number > 2147483647.0)
                return name + ": " + quoted(text) + " is outside the 32-bit integer range";
            if (field.type == SacFieldType::Logical && *number != 0.0 && *number != 1.0)
                return name + ": " + quoted(text) + " is not 0 (false) or 1 (true)";
            return {};
        }
        case SacFieldType::Text8:
        case SacFieldType::Text16: {
            // Trailing blanks are the padding of the field itself.
            const std::size_t length = text.find_last_not_of(' ') + 1;
            if (length > static_cast<std::size_t>(field.width))
                return name + ": " + quoted(text) + " is longer than " +
                       std::to_string(field.width) + " characters";
            return {};
        }
    }
    return {};
}

void setFieldFromText(SacHeader& header, const SacField& field, std::string_view text) {
    const bool undefined = text == kNoValueText;
    // The type of the member that field.member points to, not field.type, selects the branch:
    // float, int32_t, or else a text.
    std::visit(
        [&](auto member) {
            using Value = std::remove_reference_t<decltype(header.*member)>;
            if constexpr (std::is_same_v<Value, float>) {
                header.*member =
                    undefined ? kUndefinedReal : toSingle(*strictNumber(trimmed(text)));
            } else if constexpr (std::is_same_v<Value, int32_t>) {
                // The cast would truncate, but a value that fieldValueRefusal has passed is whole
                // and in range, so nothing is lost.
                header.*member = undefined ? kUndefinedInteger
                                           : static_cast<int32_t>(*strictNumber(trimmed(text)));
            } else {
                // `kept` is a view into `value`, so this string must live until assign is done.
                // Leading blanks stay, as they are part of a text value.
                const std::string value = undefined ? sacUndefinedText(field) : std::string(text);
                const std::string_view kept = std::string_view(value).substr(
                    0, std::string_view(value).find_last_not_of(' ') + 1);
                (header.*member).assign(kept);
            }
        },
        field.member);
}

}  // namespace kalvo

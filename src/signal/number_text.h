#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sac/sac_header.h"

namespace kalvo {

// Numbers as texts: how typed numbers are read and how the program writes the numbers it
// shows. Files are never read or written through the C locale.

/// The decimal text of x with one leading blank when x is not negative (where a minus sign
/// would stand), as the status texts have always shown counts.
std::string signSpacedText(int64_t x);

/// A typed number read leniently, as every box the user types a number into is read: leading
/// blanks skipped, the longest leading number with "." as decimal point, otherwise 0.
double typedNumber(std::string_view text);

/// `seconds` with three decimals, as the mouse writes it: 12 gives "12.000", -12 "-12.000".
/// Throws std::overflow_error for a value that is not a finite number.
std::string secondsText(double seconds);

/// The shortest decimal text of `value`: no leading blank, no trailing zeros, "." as the
/// decimal point, a minus sign when negative (12 "12", -12 "-12", 1.5 "1.5"). At most 15
/// significant digits, so 0.1 + 0.2 gives "0.3"; exponent form ("1E+15") from 1E+15 on and
/// below 1E-4 in magnitude. Throws std::overflow_error for a value that is not finite.
std::string plainNumberText(double value);

/// A real in general number format: up to 7 significant digits, no trailing zeros, "." as the
/// decimal point, exponent form ("1.5E+07", "1E-05") below 1E-4 and from 1E+7 on in magnitude.
/// -12345.0 gives "-12345", 0.01f gives "0.01"; a negative zero gives "0".
std::string generalNumberText(float value);

/// The shortest text that reads back as the same 32-bit real, as the text files hold their
/// values: its fewest significant digits (at most 9), plain (1234.5, 0.001, 123456790) or with
/// an exponent ("1.5E-07"), whichever is shorter (plain on a tie); `decimalPoint` (at most 4
/// bytes, else std::invalid_argument) as the separator; a negative zero gives "0", and the
/// values that are no numbers "NaN", "Infinity" and "-Infinity", as the header grid shows them.
std::string shortestNumberText(float value, std::string_view decimalPoint = ".");

/// shortestNumberText written at `out`, which has room for 32 bytes; gives the end of it.
char* writeShortestNumber(char* out, float value, std::string_view decimalPoint);

/// The text of a header cell for an undefined field, and the text that makes a field undefined.
inline constexpr std::string_view kNoValueText = "NO VALUE";

/// Why a typed text is no value of a header field ("stel: 'NO VALUE125.5' is not a number"), or
/// empty. Blanks around the text do not count. A real is a decimal number (sign, digits with at
/// most one ".", an optional exponent E or D with sign and digits) within the range of a 32-bit
/// real; an integer such a number that is whole and within the 32-bit range, and 0 or 1 for a
/// logical field; a text at most the field's width. kNoValueText is a value of every field.
std::string fieldValueRefusal(const SacField& field, std::string_view text);

/// Sets `field` of `header` to the value of a text that is one (fieldValueRefusal is empty):
/// kNoValueText gives the undefined value, a number the nearest value of the field's type, a
/// text itself, blank padded (its own trailing blanks are that padding).
void setFieldFromText(SacHeader& header, const SacField& field, std::string_view text);

}  // namespace kalvo

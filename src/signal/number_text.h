#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace kalvo

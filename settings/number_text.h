// The number notations of the settings file. All conversions are exact and
// independent of the process's locale and floating-point state; the decimal
// separator is always passed in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zp {

// Reads an integer value: optional leading spaces (the space character only),
// then either decimal digits with an optional '+' or '-' that must fit a
// 32-bit signed integer, or a hexadecimal number introduced by "$", "0x",
// "0X", "x" or "X" (no sign before the prefix) of at most 8 significant
// digits, 80000000 to FFFFFFFF standing for the negative numbers (FFFFFFFF is
// -1). Returns nullopt for empty text, a value out of range, anything after
// the digits (trailing blanks included) or any other text.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

// Reads a decimal value: optional leading spaces, an optional sign, digits
// with at most one `separator` (at least one digit or the separator; the
// separator alone reads as 0), then optionally 'E' or 'e' with an optional
// sign and digits, then optional trailing spaces, and nothing else. Only the
// space character counts as a blank. The exponent letter may stand alone or
// with a sign and no digits ("1.5E", "1.5E+", "1.5E-" read as 1.5).
// The result is the double nearest to the exact decimal value; a value too
// small for a double reads as zero of its sign. Returns nullopt for empty
// text, any other text, and a value too large for a double (such as 1E400).
// `separator` must not be a digit, a sign, a space, 'E' or 'e'.
std::optional<double> ParseIniDecimal(std::string_view text, char separator);

// For a decimal number that from_chars finds out of range, given as its
// whole and fractional digits (not all zeros) and its exponent's digits and
// sign: whether it is too large for a double. Else it is too small, and
// reads as zero of its sign.
bool IsTooLargeForDouble(std::string_view whole, std::string_view fraction,
                         std::string_view exponent, bool exponent_negative);

// Writes a decimal value as the settings file stores it: rounded to 15
// significant digits (to 18 digits with ties to even, then half away from
// zero), trailing zeros dropped, no separator when no digit follows it,
// `separator` between the whole and the fractional digits, a leading '-' for
// negative values and "0" for both zeros. Non-zero magnitudes below 0.0001
// and values with more than 15 digits before the separator take the exponent
// form: one digit, the separator and the remaining digits if any, 'E', '-'
// for a negative exponent and the exponent without leading zeros (1.5E-5,
// 1E20). Infinities and NaN, which no tariff should hold, are written as
// "INF", "-INF" and "NAN", texts that read back as unreadable.
std::string FormatIniDecimal(double value, char separator);

}  // namespace zp

// Decimal digits of a double, rounded the way the settings file and the
// dialog show numbers: first to 18 significant digits (to nearest, ties to
// even, on the exact binary value), then half away from zero at the place the
// format keeps. Independent of the locale and of the floating-point state.
#pragma once

#include <string>

namespace zp {

struct DecimalDigits {
  bool negative = false;  // never set for a zero
  std::string digits;     // significant digits, no leading zeros; "0" for zero
  int exponent = 0;       // value = d1.d2d3... x 10^exponent
  bool IsZero() const { return digits == "0"; }
};

// The value to 18 significant digits, trailing zeros dropped. `value` must be
// finite. Negative zero gives a plain zero.
DecimalDigits ToDecimal18(double value);

// Keeps `keep` significant digits, rounding half away from zero on the digits
// (a 5 in the first dropped place rounds up), then drops trailing zeros. A
// `keep` of 0 or less keeps nothing: the result is zero or, when the first
// dropped digit is 5 or more, one unit in the place just above it.
DecimalDigits RoundHalfAway(DecimalDigits d, int keep);

}  // namespace zp

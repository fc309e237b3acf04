/*
 * Turns a double into decimal digits and an exponent, then shortens them on the digit string
 * alone, so that the second rounding involves no floating-point arithmetic.
 */
#include "settings/decimal_digits.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zp {
namespace {

// The exponent belongs to the first digit, so dropping zeros at the end leaves it as it is.
// Nothing but zeros becomes the plain, unsigned zero.
void DropTrailingZeros(DecimalDigits& d) {
  const auto last = d.digits.find_last_not_of('0');
  if (last == std::string::npos) {
    d = DecimalDigits{false, "0", 0};
  } else {
    d.digits.erase(last + 1);
  }
}

}  // namespace

DecimalDigits ToDecimal18(double value) {
  // std::to_chars rounds the exact binary value to nearest with ties to even,
  // in integer arithmetic, whatever the rounding mode or locale.
  char buf[64];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
  const std::string text(buf, res.ptr);  // d.ddddddddddddddddde+XX
  DecimalDigits d;
  d.negative = std::signbit(value);
  const auto e = text.find('e');
  d.digits = text.substr(0, 1) + text.substr(2, e - 2);
  d.exponent = std::atoi(text.c_str() + e + 1);
  DropTrailingZeros(d);
  if (d.IsZero()) d.negative = false;
  return d;
}

DecimalDigits RoundHalfAway(DecimalDigits d, int keep) {
  if (d.IsZero() || keep >= static_cast<int>(d.digits.size())) return d;
  if (keep < 0) return DecimalDigits{false, "0", 0};
  const bool up = d.digits[keep] >= '5';
  d.digits.erase(keep);
  if (up) {
    // The carry runs left through nines: 9996 kept to 3 digits becomes 000, gains a leading 1 and
    // one in the exponent, and ends as the single digit 1.
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  if (d.digits.empty()) return DecimalDigits{false, "0", 0};
  DropTrailingZeros(d);
  return d;
}

}  // namespace zp

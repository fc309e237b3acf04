/*
 * Converts the integers and decimals of the settings file between text and value. ParseIniDecimal
 * checks the syntax itself, respells the number for from_chars and turns to IsTooLargeForDouble
 * when the result is out of range. FormatIniDecimal goes the other way, through decimal digits
 * that are rounded and laid out by DecimalText, and reads its own output back for the largest
 * magnitudes. The functions share no state, and text that does not parse gives nullopt.
 */
#include "settings/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "settings/decimal_digits.h"

namespace zp {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::size_t SkipSpaces(std::string_view text, std::size_t i) {
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

// Returns i unchanged when no digit stands there, which is how the callers recognise an empty run.
std::size_t SkipDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

std::optional<std::int32_t> ParseHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (!IsHexDigit(c)) return std::nullopt;
  }
  // Leading zeros do not count towards the eight digits: 00000000FF is cut to FF and reads as 255.
  // All zeros must leave here, since there is no first significant digit to cut to.
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;
  digits.remove_prefix(first);
  if (digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  // The result needs no check: one to eight hexadecimal digits always parse and fit 32 bits.
  std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  return static_cast<std::int32_t>(value);
}

// Saturates far beyond any exponent a double can need.
std::int64_t SaturatingExponent(std::string_view digits, bool negative) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 40;
  std::int64_t e = 0;
  for (char c : digits) {
    // Before each step e is at most 2^40, so e * 10 + 9 cannot overflow 64 bits.
    e = e * 10 + (c - '0');
    if (e > kLimit) {
      e = kLimit;
      break;
    }
  }
  return negative ? -e : e;
}

}  // namespace

std::optional<std::int32_t> ParseIniInteger(std::string_view text) {
  std::size_t i = SkipSpaces(text, 0);
  text.remove_prefix(i);
  if (text.empty()) return std::nullopt;
  // The prefixes are tested before the sign, so "-$10" takes the decimal path and fails there on
  // the '$'.
  if (text.front() == '$') return ParseHex(text.substr(1));
  if (text.front() == 'x' || text.front() == 'X') return ParseHex(text.substr(1));
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseHex(text.substr(2));
  }
  const bool negative = text.front() == '-';
  if (negative || text.front() == '+') text.remove_prefix(1);
  // Rejects a lone sign, a second sign as in "+-5" and a trailing blank, so that from_chars is
  // given digits alone.
  if (text.empty() || SkipDigits(text, 0) != text.size()) return std::nullopt;
  // Magnitudes are gathered in 64 bits so that -2147483648 fits before the
  // sign is applied; from_chars reports longer numbers as out of range.
  std::uint64_t magnitude = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (res.ec != std::errc()) return std::nullopt;
  // 2147483648 passes only with a minus sign; without one the largest magnitude is 2147483647.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  if (magnitude > limit) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                            : static_cast<std::int64_t>(magnitude));
}

std::optional<double> ParseIniDecimal(std::string_view text, char separator) {
  std::size_t i = SkipSpaces(text, 0);
  bool negative = false;
  // The character is compared before i moves on, so either sign is consumed but only '-' sets the
  // flag.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t whole_begin = i;
  i = SkipDigits(text, i);
  const std::string_view whole = text.substr(whole_begin, i - whole_begin);
  std::string_view fraction;
  bool has_separator = false;
  if (i < text.size() && text[i] == separator) {
    has_separator = true;
    const std::size_t fraction_begin = ++i;
    i = SkipDigits(text, i);
    fraction = text.substr(fraction_begin, i - fraction_begin);
  }
  // A separator without digits passes, while "-" or "E5" stops here.
  if (whole.empty() && !has_separator) return std::nullopt;
  std::string_view exponent;
  bool exponent_negative = false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    const std::size_t exponent_begin = i;
    i = SkipDigits(text, i);
    exponent = text.substr(exponent_begin, i - exponent_begin);
  }
  // Whatever the steps above did not consume, such as a second separator, makes the whole text
  // unreadable.
  if (SkipSpaces(text, i) != text.size()) return std::nullopt;

  // from_chars wants its own spelling: a point, and no '+' anywhere.
  std::string normal;
  normal.reserve(whole.size() + fraction.size() + exponent.size() + 5);
  if (negative) normal += '-';
  // An empty part is spelled "0": with a comma as separator, ",5" becomes "0.5", "7," becomes
  // "7.0" and "," becomes "0.0".
  normal.append(whole.empty() ? std::string_view("0") : whole);
  normal += '.';
  normal.append(fraction.empty() ? std::string_view("0") : fraction);
  // An exponent letter without digits is dropped here, as from_chars would not take it as an
  // exponent.
  if (!exponent.empty()) {
    normal += 'e';
    if (exponent_negative) normal += '-';
    normal.append(exponent);
  }
  double value = 0;
  const auto res = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (res.ec == std::errc()) return value;
  if (res.ec != std::errc::result_out_of_range) return std::nullopt;
  if (IsTooLargeForDouble(whole, fraction, exponent, exponent_negative)) return std::nullopt;
  return negative ? -0.0 : 0.0;
}

bool IsTooLargeForDouble(std::string_view whole, std::string_view fraction,
                         std::string_view exponent, bool exponent_negative) {
  // Out of range either way: the place of the first significant digit tells
  // whether the number is too large (no tariff value) or too small (zero).
  std::int64_t magnitude = SaturatingExponent(exponent, exponent_negative);
  // The number lies from 10^(magnitude-1) up to, but not including, 10^magnitude. As it is already
  // known to be out of range, the sign of magnitude settles the case: 1E400 gives 401, too large,
  // and 0.001E-400 gives -402, too small.
  const std::size_t lead = whole.find_first_not_of('0');
  if (lead != std::string_view::npos) {
    magnitude += static_cast<std::int64_t>(whole.size() - lead);
  } else {
    magnitude -= static_cast<std::int64_t>(fraction.find_first_not_of('0'));
  }
  return magnitude > 0;
}

namespace {

// The exponent is the power of ten of the first digit. With digits 12345 and a point as separator,
// exponent 2 gives 123.45, 6 gives 1234500, -2 gives 0.012345 and 20 gives 1.2345E20.
std::string DecimalText(const DecimalDigits& d, char separator) {
  if (d.IsZero()) return "0";
  const std::string& digits = d.digits;
  const int count = static_cast<int>(digits.size());
  const int e = d.exponent;
  std::string out;
  if (d.negative) out += '-';
  if (e >= 15 || e < -4) {
    out += digits[0];
    if (count > 1) {
      out += separator;
      out.append(digits, 1);
    }
    out += 'E';
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, e);
    out.append(buf, res.ptr);
  } else if (e >= 0) {
    if (count <= e + 1) {
      out.append(digits).append(e + 1 - count, '0');
    } else {
      out.append(digits, 0, e + 1).append(1, separator).append(digits, e + 1);
    }
  } else {
    out.append("0").append(1, separator).append(-e - 1, '0').append(digits);
  }
  return out;
}

}  // namespace

std::string FormatIniDecimal(double value, char separator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  const DecimalDigits exact = ToDecimal18(value);
  std::string text = DecimalText(RoundHalfAway(exact, 15), separator);
  // The test is for an empty optional, not for a zero value. The largest double,
  // 1.7976931348623157E308, rounds up to 1.79769313486232E308, which does not read back, so it is
  // written as 1.79769313486231E308.
  if (exact.exponent >= 308 && !ParseIniDecimal(text, separator)) {
    // Within half a unit of the 15th digit of the largest double, rounding
    // up gives a number no double holds, which would load back as 0: cut the
    // digits instead, so that what is written reads back as a number.
    DecimalDigits cut = exact;
    if (cut.digits.size() > 15) cut.digits.erase(15);
    text = DecimalText(RoundHalfAway(cut, 15), separator);
  }
  return text;
}

}  // namespace zp

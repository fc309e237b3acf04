#include "tools/zonepricer/callfile/cost_text.h"

#include <cmath>
#include <cstring>
#include <string>

#include "tools/zonepricer/callfile/call_csv.h"

namespace zp::tool {
namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

std::size_t WriteHundredths(std::int64_t hundredths, char decimal_mark, char* out) {
  const bool negative = hundredths < 0;
  // Unsigned, so that the most negative value has a magnitude too.
  const std::uint64_t magnitude = negative ? ~static_cast<std::uint64_t>(hundredths) + 1
                                           : static_cast<std::uint64_t>(hundredths);
  std::uint64_t whole = magnitude / 100;
  const char* const cents = kDigitPairs + 2 * (magnitude % 100);
  // The sign is written always and written over when there is none.
  out[0] = '-';
  char* const start = out + (negative ? 1 : 0);
  if (whole < 100) [[likely]] {
    // One digit or two, without a branch on which: the pair "0d" or "dd" is
    // written from its second byte or its first, and the byte after one digit
    // is written over by the decimal mark.
    const bool two_digits = whole >= 10;
    std::memcpy(start, kDigitPairs + 2 * whole + (two_digits ? 0 : 1), 2);
    char* const mark = start + (two_digits ? 2 : 1);
    *mark = decimal_mark;
    std::memcpy(mark + 1, cents, 2);
    return static_cast<std::size_t>(mark + 3 - out);
  }
  std::size_t whole_digits = 1;
  for (std::uint64_t rest = whole; rest >= 10; rest /= 10) ++whole_digits;
  char* p = start + whole_digits + 3;
  const std::size_t length = static_cast<std::size_t>(p - out);
  p -= 2;
  std::memcpy(p, cents, 2);
  *--p = decimal_mark;
  while (whole >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (whole % 100), 2);
    whole /= 100;
  }
  if (whole >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * whole, 2);
  } else {
    *--p = static_cast<char>('0' + whole);
  }
  return length;
}

namespace {

// A 128-bit magnitude as four 32-bit limbs, the lowest first: products and
// quotients of a limb and a small number fit 64 bits, on every target.
struct Limbs {
  std::uint32_t w[4] = {};

  static Limbs Of(std::uint64_t low, std::uint64_t high) {
    return {{static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32),
             static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(high >> 32)}};
  }
  std::uint64_t low() const { return w[0] | std::uint64_t{w[1]} << 32; }
  std::uint64_t high() const { return w[2] | std::uint64_t{w[3]} << 32; }
  bool zero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }

  // *this = *this * factor + add; false when it no longer fits.
  bool MultiplyAdd(std::uint32_t factor, std::uint32_t add) {
    std::uint64_t carry = add;
    for (std::uint32_t& limb : w) {
      const std::uint64_t v = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    return carry == 0;
  }
  // *this /= divisor; returns the remainder.
  std::uint32_t Divide(std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (int i = 3; i >= 0; --i) {
      const std::uint64_t v = rest << 32 | w[i];
      w[i] = static_cast<std::uint32_t>(v / divisor);
      rest = v % divisor;
    }
    return static_cast<std::uint32_t>(rest);
  }
};

// Two's complement negation of a 128-bit number.
void Negate(std::uint64_t& low, std::uint64_t& high) {
  low = ~low + 1;
  high = ~high + (low == 0 ? 1 : 0);
}

}  // namespace

bool HundredthsSum::AddText(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.size() < 4) return false;
  const std::size_t mark = text.size() - 3;
  if (static_cast<unsigned char>(text[mark]) - unsigned{'0'} <= 9) return false;
  Limbs magnitude;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == mark) continue;
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    if (digit > 9 || !magnitude.MultiplyAdd(10, digit)) return false;
  }
  std::uint64_t low = magnitude.low(), high = magnitude.high();
  if (negative) Negate(low, high);
  HundredthsSum other;
  other.low_ = low;
  other.high_ = high;
  Add(other);
  return true;
}

std::string HundredthsSum::Text(char decimal_mark) const {
  std::uint64_t low = low_, high = high_;
  const bool negative = (high >> 63) != 0;
  if (negative) Negate(low, high);
  Limbs magnitude = Limbs::Of(low, high);
  std::string digits;  // backwards
  for (int i = 0; i < 3 || !magnitude.zero(); ++i) {
    if (i == 2) digits.push_back(decimal_mark);
    digits.push_back(static_cast<char>('0' + magnitude.Divide(10)));
  }
  if (negative) digits.push_back('-');
  return std::string(digits.rbegin(), digits.rend());
}

std::size_t WriteCost(double cost, char decimal_mark, char* out) {
  std::int64_t hundredths = 0;
  if (CostHundredths(cost, hundredths)) return WriteHundredths(hundredths, decimal_mark, out);
  std::string text = FormatCost(cost);
  if (text.size() > kCostTextBytes) text.resize(kCostTextBytes);
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text[point] = decimal_mark;
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

std::string CostText(double cost, char decimal_mark) {
  char text[kCostTextBytes];
  return std::string(text, WriteCost(cost, decimal_mark, text));
}

}  // namespace zp::tool

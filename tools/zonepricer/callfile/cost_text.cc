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

#include "tools/zonepricer/cost_text.h"

#include <cmath>
#include <cstring>
#include <string>

#include "tools/zonepricer/call_csv.h"

namespace zp::tool {

bool CostHundredths(double cost, std::int64_t& hundredths) {
  // A cost is H / 100 rounded to a double; below 10^13 the product with 100
  // is within far less than half a hundredth of H, so rounding recovers it.
  if (!(std::fabs(cost) < 1e13)) return false;
  const double scaled = cost * 100.0;
  hundredths = static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
  return true;
}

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
  std::size_t whole_digits = 1;
  for (std::uint64_t rest = whole; rest >= 10; rest /= 10) ++whole_digits;
  const std::size_t length = (negative ? 1 : 0) + whole_digits + 3;
  // Written from the end, two digits a step, straight into `out`.
  char* p = out + length;
  p -= 2;
  std::memcpy(p, kDigitPairs + 2 * (magnitude % 100), 2);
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
  if (negative) out[0] = '-';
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

}  // namespace zp::tool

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

std::size_t WriteHundredths(std::int64_t hundredths, char decimal_mark, char* out) {
  char digits[24];
  std::size_t n = 0;
  const bool negative = hundredths < 0;
  // Unsigned, so that the most negative value has a magnitude too.
  std::uint64_t magnitude = negative ? ~static_cast<std::uint64_t>(hundredths) + 1
                                     : static_cast<std::uint64_t>(hundredths);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 || n < 3);
  std::size_t length = 0;
  if (negative) out[length++] = '-';
  while (n > 2) out[length++] = digits[--n];
  out[length++] = decimal_mark;
  out[length++] = digits[1];
  out[length++] = digits[0];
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

// Costs as the output file shows them: whole hundredths, two decimals.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zp::tool {

// Room for any text WriteCost produces.
constexpr std::size_t kCostTextBytes = 512;

// The cost as a whole number of hundredths when it is one that the double
// holds exactly enough (|cost| below 10^13); false otherwise (NaN, infinity,
// larger costs). Inline: it runs for every row priced.
inline bool CostHundredths(double cost, std::int64_t& hundredths) {
  // A cost is H / 100 rounded to a double; below 10^13 the product with 100
  // is within far less than half a hundredth of H, so rounding recovers it.
  if (!(std::fabs(cost) < 1e13)) return false;
  const double scaled = cost * 100.0;
  hundredths = static_cast<std::int64_t>(scaled + std::copysign(0.5, scaled));
  return true;
}

// Writes the cost with exactly two decimals after `decimal_mark` and no
// "-0.00", into `out` (at least kCostTextBytes); returns the bytes written.
// Costs CostHundredths takes are written from their integer hundredths;
// others as FormatCost writes them.
std::size_t WriteCost(double cost, char decimal_mark, char* out);

// The same as a string, for the tool's own messages and answers.
std::string CostText(double cost, char decimal_mark);

// `hundredths` as text with two decimals; returns the bytes written (at most 24).
std::size_t WriteHundredths(std::int64_t hundredths, char decimal_mark, char* out);

// A total of costs in hundredths, exact: 128 bits, in which any number of
// rows' costs (each below 2^63 hundredths) can be added without wrapping.
// Not thread-safe; a value.
class HundredthsSum {
 public:
  // Inline and without branches: it runs for every row priced.
  void Add(std::int64_t hundredths) {
    const std::uint64_t low = low_ + static_cast<std::uint64_t>(hundredths);
    // The carry out of the low half, and the sign of the number added.
    high_ += static_cast<std::uint64_t>(low < low_) - static_cast<std::uint64_t>(hundredths < 0);
    low_ = low;
  }
  void Add(const HundredthsSum& other) {
    const std::uint64_t low = low_ + other.low_;
    high_ += other.high_ + static_cast<std::uint64_t>(low < low_);
    low_ = low;
  }
  // Adds the cost a text of WriteCost shows: an optional '-', digits, the
  // decimal mark and two digits. False, adding nothing, for any other text
  // ("inf", "nan").
  bool AddText(std::string_view text);

  // Every digit, with two decimals after `decimal_mark`, and no "-0.00".
  std::string Text(char decimal_mark) const;

 private:
  std::uint64_t low_ = 0, high_ = 0;  // two's complement
};

}  // namespace zp::tool

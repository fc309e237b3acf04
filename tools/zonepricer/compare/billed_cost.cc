#include "tools/zonepricer/compare/billed_cost.h"

#include <cstddef>

#include "settings/text_bytes.h"

namespace zp::tool {
namespace {

constexpr std::size_t kMostWholeDigits = 15;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks as spreadsheets and invoices write them, in either encoding.
std::string_view TrimCellBlanks(std::string_view text) {
  for (bool trimmed = true; trimmed && !text.empty();) {
    trimmed = false;
    for (std::string_view blank : {" ", "\t", "\xC2\xA0", "\xA0"}) {
      if (text.substr(0, blank.size()) == blank) {
        text.remove_prefix(blank.size());
        trimmed = true;
      }
      if (text.size() >= blank.size() && text.substr(text.size() - blank.size()) == blank) {
        text.remove_suffix(blank.size());
        trimmed = true;
      }
    }
  }
  return text;
}

// A currency's sign or short name, alone.
bool IsCurrency(std::string_view text) {
  static constexpr std::string_view kSigns[] = {
      "$", "\xE2\x82\xAC", "\x88", "\xE2\x82\xBD", "\xC2\xA3", "\xA3",
      // р., р, руб., руб in UTF-8, then in Windows-1251
      "\xD1\x80.", "\xD1\x80", "\xD1\x80\xD1\x83\xD0\xB1.", "\xD1\x80\xD1\x83\xD0\xB1", "\xF0.",
      "\xF0", "\xF0\xF3\xE1.", "\xF0\xF3\xE1"};
  for (std::string_view sign : kSigns) {
    if (text == sign) return true;
  }
  for (std::string_view name : {"RUB", "USD", "EUR"}) {
    if (SameAsciiName(text, name)) return true;
  }
  return false;
}

}  // namespace

BilledCell ReadBilledCost(std::string_view value, std::int64_t& hundredths) {
  std::string_view text = TrimCellBlanks(value);
  if (text.empty()) return BilledCell::kEmpty;
  // The number is the run from the first sign or digit to the last digit;
  // what stands before and after it may only be a currency.
  std::size_t begin = 0;
  while (begin < text.size() && !IsDigit(text[begin]) && text[begin] != '-' && text[begin] != '+') {
    ++begin;
  }
  std::size_t end = text.size();
  while (end > begin && !IsDigit(text[end - 1])) --end;
  const std::string_view before = TrimCellBlanks(text.substr(0, begin));
  const std::string_view after = TrimCellBlanks(text.substr(end));
  if ((!before.empty() && !IsCurrency(before)) || (!after.empty() && !IsCurrency(after))) {
    return BilledCell::kUnreadable;
  }
  std::string_view number = text.substr(begin, end - begin);
  bool negative = false;
  if (!number.empty() && (number.front() == '-' || number.front() == '+')) {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  std::size_t i = 0;
  std::int64_t whole = 0;
  for (; i < number.size() && IsDigit(number[i]); ++i) {
    if (i == kMostWholeDigits) return BilledCell::kUnreadable;
    whole = whole * 10 + (number[i] - '0');
  }
  if (i == 0) return BilledCell::kUnreadable;
  std::int64_t cents = 0;
  if (i < number.size()) {
    if (number[i] != '.' && number[i] != ',') return BilledCell::kUnreadable;
    const std::string_view decimals = number.substr(i + 1);
    if (decimals.empty()) return BilledCell::kUnreadable;
    for (std::size_t d = 0; d < decimals.size(); ++d) {
      if (!IsDigit(decimals[d])) return BilledCell::kUnreadable;
      const int digit = decimals[d] - '0';
      if (d < 2) {
        cents += digit * (d == 0 ? 10 : 1);
      } else if (digit != 0) {
        // A fraction of a hundredth is no cost anyone can be charged.
        return BilledCell::kUnreadable;
      }
    }
  }
  hundredths = (whole * 100 + cents) * (negative ? -1 : 1);
  return BilledCell::kRead;
}

}  // namespace zp::tool

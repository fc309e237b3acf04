/*
 * Turns comma-separated call lines into numbers, and a cost back into text. ParseHeader finds
 * where the four needed columns stand and how many fields the header has; ParseRow needs that
 * result for each row, so the header comes first. ParseRow splits the line and hands each needed
 * field to its own parser, which gives nullopt unless the whole text is one value. ParseHeader and
 * ParseRow set `error` only when they fail.
 */
#include "tools/zonepricer/call_csv.h"

#include <charconv>
#include <chrono>
#include <cmath>

#include "tools/zonepricer/messages.h"

namespace zp::tool {
namespace {

// A CR is dropped only at the end, so the last field of a CRLF line comes out clean.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The fields are views into `line`, whose text must outlive them. Quotes mean nothing here: every
// comma splits. An empty line gives one empty field, and "a,,b" gives three.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto comma = line.find(',');
    fields.push_back(Trim(line.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

// Only `a` is folded, and only its ASCII letters, so `b` must already be in small letters.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// One optional sign, '+' or '-': from_chars takes only the '-', so a '+' is
// dropped here, but never in front of another sign.
bool DropPlusSign(std::string_view& text) {
  // False only for a "+-" start. A lone "+" leaves an empty text, which the callers reject.
  if (text.empty() || text.front() != '+') return true;
  text.remove_prefix(1);
  return text.empty() || text.front() != '-';
}

template <typename T>
std::optional<T> ParseExactInteger(std::string_view text) {
  T value{};
  if (!DropPlusSign(text)) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it can't use, so "12x" is caught by the `end` test and
  // a value too big for T by `ec`.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A fixed-width field of a date or a time: digits only, no sign.
std::optional<int> ParseDigits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Callers pass at most four digits, so the sum cannot overflow.
    value = value * 10 + (c - '0');
  }
  return value;
}

// Day numbers count from 30 December 1899, as the host's dates do.
constexpr std::chrono::sys_days kDayZero = std::chrono::year_month_day{
    std::chrono::year{1899}, std::chrono::month{12}, std::chrono::day{30}};

}  // namespace

std::optional<CallColumns> ParseHeader(std::string_view line, std::string& error) {
  const auto names = SplitFields(line);
  CallColumns columns;
  columns.count = names.size();
  // Runs parallel to `wanted`: both must keep the same order.
  std::size_t* const slots[] = {&columns.date, &columns.start, &columns.duration, &columns.zone};
  const char* const wanted[] = {"date", "start", "duration", "zone"};
  for (int w = 0; w < 4; ++w) {
    bool found = false;
    // The first of two columns with the same name wins; unknown columns are passed over but still
    // count in columns.count.
    for (std::size_t i = 0; i < names.size() && !found; ++i) {
      if (EqualsIgnoreCase(names[i], wanted[w])) {
        *slots[w] = i;
        found = true;
      }
    }
    if (!found) {
      error = Fill(Tr("the header has no \"{1}\" column (expected date,start,duration,zone)"),
                   {wanted[w]});
      return std::nullopt;
    }
  }
  return columns;
}

std::optional<std::int32_t> ParseDate(std::string_view text) {
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    const auto y = ParseDigits(text.substr(0, 4));
    const auto m = ParseDigits(text.substr(5, 2));
    const auto d = ParseDigits(text.substr(8, 2));
    if (!y || !m || !d) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{*y},
                                           std::chrono::month{static_cast<unsigned>(*m)},
                                           std::chrono::day{static_cast<unsigned>(*d)}};
    // Refuses days the calendar lacks, such as 2023-02-29.
    if (!date.ok()) return std::nullopt;
    // 1900-01-01 gives 2; earlier dates than day zero give negative numbers.
    return static_cast<std::int32_t>((std::chrono::sys_days{date} - kDayZero).count());
  }
  return ParseExactInteger<std::int32_t>(text);
}

std::optional<std::int32_t> ParseStartTime(std::string_view text) {
  if (text.size() == 8 && text[2] == ':' && text[5] == ':') {
    const auto h = ParseDigits(text.substr(0, 2));
    const auto m = ParseDigits(text.substr(3, 2));
    const auto s = ParseDigits(text.substr(6, 2));
    if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
    // "01:02:03" gives 3600 + 120 + 3 = 3723.
    return *h * 3600 + *m * 60 + *s;
  }
  // Plain seconds have no range check: 90000 or -5 is accepted.
  return ParseExactInteger<std::int32_t>(text);
}

std::optional<std::int32_t> ParseWholeNumber(std::string_view text) {
  return ParseExactInteger<std::int32_t>(text);
}

std::optional<double> ParseZonePrice(std::string_view text) {
  if (!DropPlusSign(text)) return std::nullopt;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // The fixed format leaves the "e3" of "1e3" unread, which the `end` test refuses; from_chars
  // does accept "inf" and "nan", hence isfinite.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<CallFields> ParseRow(std::string_view line, const CallColumns& columns,
                                   std::string& error) {
  const auto fields = SplitFields(line);
  // Column indexes are below columns.count, so this test keeps the lookups in `fields` within
  // range.
  if (fields.size() != columns.count) {
    error = Fill(TrN("expected {1} field, found {2}", "expected {1} fields, found {2}",
                     columns.count),
                 {std::to_string(columns.count), std::to_string(fields.size())});
    return std::nullopt;
  }
  CallFields call;
  // The first bad field, in the order date, start, duration, zone, ends the row and is the one
  // reported.
  auto fail = [&](const char* what, std::string_view text) {
    error = Fill(Tr("bad {1} \"{2}\""), {what, text});
    return std::nullopt;
  };
  if (auto v = ParseDate(fields[columns.date]))
    call.day = *v;
  else
    return fail("date", fields[columns.date]);
  if (auto v = ParseStartTime(fields[columns.start]))
    call.start = *v;
  else
    return fail("start", fields[columns.start]);
  if (auto v = ParseWholeNumber(fields[columns.duration]))
    call.duration = *v;
  else
    return fail("duration", fields[columns.duration]);
  if (auto v = ParseZonePrice(fields[columns.zone]))
    call.zone = *v;
  else
    return fail("zone", fields[columns.zone]);
  return call;
}

std::string FormatCost(double cost) {
  if (cost == 0) cost = 0;  // no "-0.00"
  // The largest double has 309 digits before the point; with sign, point and two decimals that is
  // 313 characters.
  char buf[512];
  const auto res = std::to_chars(buf, buf + sizeof buf, cost, std::chars_format::fixed, 2);
  if (res.ec != std::errc()) return std::isnan(cost) ? "nan" : "inf";
  // to_chars writes no terminating zero, so the end comes from res.ptr.
  return std::string(buf, res.ptr);
}

}  // namespace zp::tool

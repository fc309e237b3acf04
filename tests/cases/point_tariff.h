// A settings file written where the decimal separator is a point, loaded
// where it is a comma: its fractional values do not read. Shared by the
// Linux and the Windows dialog tests, which check that the operator's OK
// changes only the lines the operator edited.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zp::test {

// Mixed line ends and a note after one value; UTF-8 titles without a
// byte-order mark. Under a comma locale only Price1 of each column reads.
// Line 12 holds Area1's Price1, line 10 Area1's MarkPrice, line 11 its PriceWE.
inline constexpr char kPointTariff[] =
    "[Parameters]\r\n"
    "Col1label=Город\r\n"
    "Col2label=Межгород\r\n"
    "TimeBoundary1=8\r\nTimeBoundary2=20\r\nTimeBoundary3=23\r\nRoundPeriod=60\r\n"
    "\r\n"
    "[Area1]\r\n"
    "MarkPrice=1.5\r\n"
    "PriceWE=0.5\n"
    "Price1=1\r\n"
    "Price2 = 0.8 ; evening\r\n"
    "Price3=0.6\r\n"
    "\r\n"
    "[Area2]\r\n"
    "MarkPrice=2.5\r\n"
    "PriceWE=1.2\r\n"
    "Price1=2.4\r\n"
    "Price2=1.9\r\n"
    "Price3=1.5";

struct LineChange {
  std::size_t line;  // 1-based
  std::string before, after;
};

// The lines of `after` that differ from those of `before`, each with its
// own line end; a line that one text has and the other has not counts too.
inline std::vector<LineChange> ChangedLines(std::string_view before, std::string_view after) {
  const auto lines = [](std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
      out.emplace_back(text.substr(0, next));
      text.remove_prefix(next);
    }
    return out;
  };
  const std::vector<std::string> a = lines(before), b = lines(after);
  std::vector<LineChange> changes;
  for (std::size_t i = 0; i < a.size() || i < b.size(); ++i) {
    const std::string old_line = i < a.size() ? a[i] : "", new_line = i < b.size() ? b[i] : "";
    if (old_line != new_line) changes.push_back({i + 1, old_line, new_line});
  }
  return changes;
}

}  // namespace zp::test

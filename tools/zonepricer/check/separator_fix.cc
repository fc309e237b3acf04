/*
 * Loads the text to learn which decimals fail with `separator` but parse with the other one, then
 * walks a copy of the text once and swaps one byte on each of their lines. A byte replaces a byte,
 * so offsets and line numbers hold throughout the walk.
 */
#include "tools/zonepricer/check/separator_fix.h"

#include <algorithm>
#include <variant>

#include "settings/number_text.h"

namespace zp::tool {

std::optional<char> OtherSeparatorOf(const KeyReading& reading, char separator) {
  if (reading.outcome != KeyOutcome::kUnreadable || !reading.found ||
      !std::holds_alternative<double>(reading.used)) {
    return std::nullopt;
  }
  for (const char other : {'.', ','}) {
    if (other != separator && ParseIniDecimal(*reading.found, other)) return other;
  }
  return std::nullopt;
}

std::string FixSeparators(std::string_view text, char separator, std::vector<FixedLine>& fixed) {
  TTariffParams params{};
  const KeyReadings readings = LoadParamsFromText(text, separator, params);
  struct Wanted {
    std::size_t line;
    char other;
  };
  std::vector<Wanted> wanted;
  for (const KeyReading& r : readings) {
    if (const auto other = OtherSeparatorOf(r, separator); other && r.line != 0) {
      wanted.push_back({r.line, *other});
    }
  }
  // The walk below only moves forward, so the wanted lines must ascend.
  std::sort(wanted.begin(), wanted.end(),
            [](const Wanted& a, const Wanted& b) { return a.line < b.line; });
  std::string out(text);
  std::size_t line = 1;
  std::size_t begin = 0;
  auto next = wanted.begin();
  // Lines are found as the reader counts them: at CR, LF and CRLF.
  for (std::size_t i = 0; next != wanted.end() && i <= out.size(); ++i) {
    const bool at_end = i == out.size() || out[i] == '\r' || out[i] == '\n';
    if (!at_end) continue;
    if (line == next->line) {
      const std::string_view content = std::string_view(out).substr(begin, i - begin);
      const std::size_t eq = content.find('=');
      // Searching from '=' leaves a '.' or ',' in the key's name alone: in "a,b=1,5" the second
      // comma changes.
      const std::size_t at = eq == std::string_view::npos ? eq : content.find(next->other, eq);
      if (at != std::string_view::npos) {
        // `content` is a view into `out`, so both copies are taken before `out` changes.
        FixedLine change{line, std::string(content), std::string(content)};
        change.after[at] = separator;
        out[begin + at] = separator;
        fixed.push_back(std::move(change));
      }
      while (next != wanted.end() && next->line == line) ++next;
    }
    // Steps over the LF of a CRLF, which would otherwise count as another line and shift every
    // later number.
    if (i < out.size() && out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') ++i;
    ++line;
    begin = i + 1;
  }
  return out;
}

}  // namespace zp::tool

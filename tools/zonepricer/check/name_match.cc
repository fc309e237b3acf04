#include "tools/zonepricer/check/name_match.h"

#include <algorithm>
#include <vector>

#include "settings/text_bytes.h"

namespace zp::tool {

std::string NormalizedName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A' || c == '_' || c == '-') {
      continue;
    }
    out += AsciiLower(c);
  }
  return out;
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Three rows of the table are all it needs; names are short, so they sit
  // on the stack but for odd, long ones.
  constexpr std::size_t kShort = 32;
  std::size_t short_rows[3][kShort + 1];
  std::vector<std::size_t> long_rows;
  std::size_t* rows[3] = {short_rows[0], short_rows[1], short_rows[2]};
  if (b.size() > kShort) {
    long_rows.resize(3 * (b.size() + 1));
    for (std::size_t r = 0; r < 3; ++r) rows[r] = long_rows.data() + r * (b.size() + 1);
  }
  for (std::size_t j = 0; j <= b.size(); ++j) rows[1][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t* const before = rows[0];  // row i - 2
    std::size_t* const above = rows[1];   // row i - 1
    std::size_t* const row = rows[2];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({above[j] + 1, row[j - 1] + 1, above[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    rows[0] = above;
    rows[1] = row;
    rows[2] = before;
  }
  return rows[1][b.size()];
}

namespace {

// EditDistance(a, b) when it is at most `limit`, else limit + 1. Only the
// cells within `limit` of the diagonal can stay within it, and a row whose
// every cell is past it ends the search: a few cells a row instead of all.
std::size_t EditDistanceWithin(std::string_view a, std::string_view b, std::size_t limit) {
  if (std::max(a.size(), b.size()) - std::min(a.size(), b.size()) > limit) return limit + 1;
  constexpr std::size_t kShort = 32;
  if (b.size() > kShort) return std::min(EditDistance(a, b), limit + 1);
  const std::size_t past = limit + 1;
  std::size_t rows[3][kShort + 1];
  std::size_t* before = rows[0];  // row i - 2
  std::size_t* above = rows[1];   // row i - 1
  std::size_t* row = rows[2];
  for (std::size_t j = 0; j <= b.size(); ++j) above[j] = std::min(j, past);
  std::fill(before, before + b.size() + 1, past);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::fill(row, row + b.size() + 1, past);
    row[0] = std::min(i, past);
    const std::size_t from = i > limit ? i - limit : 1;
    const std::size_t to = std::min(b.size(), i + limit);
    std::size_t best = row[0];
    for (std::size_t j = from; j <= to; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      std::size_t d = std::min({above[j] + 1, row[j - 1] + 1, above[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d = std::min(d, before[j - 2] + 1);
      }
      row[j] = std::min(d, past);
      best = std::min(best, row[j]);
    }
    if (best > limit) return past;
    std::size_t* const oldest = before;
    before = above;
    above = row;
    row = oldest;
  }
  return above[b.size()];
}

}  // namespace

// The distance of a name to a known one, both Normalized, when it counts as a
// misspelling of it.
std::optional<std::size_t> NormalizedMisspellingDistance(std::string_view a, std::string_view b) {
  if (a.empty()) return std::nullopt;
  const std::size_t distance = EditDistanceWithin(a, b, kMisspellingDistance);
  if (distance > kMisspellingDistance) return std::nullopt;
  return distance;
}

// The distance of `name` to `known` when it counts as a misspelling of it.
std::optional<std::size_t> MisspellingDistance(std::string_view name, std::string_view known) {
  return NormalizedMisspellingDistance(NormalizedName(name), NormalizedName(known));
}

}  // namespace zp::tool

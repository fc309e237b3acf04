/*
 * Turns a settings text, or the settings file of a folder, into a report of what the pricing will
 * use and what in the text looks mistaken. Both entry points at the end load the parameters first
 * and then hand the readings to Complete, which cuts the day into periods and runs a
 * ReportBuilder. The builder splits the same text into entries, finds the line behind each key,
 * and checks first the values and then the headers and key lines. Misspelt names are found by an
 * edit distance over normalized names. The order matters: separator, BOM flag, params, readings
 * and day must be in the report before the builder runs, because its messages use them.
 */
#include "tools/zonepricer/check_report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <variant>

#include "platform/platform.h"
#include "plugin/settings_path.h"
#include "settings/ini_text.h"
#include "settings/number_text.h"
#include "settings/text_bytes.h"
#include "settings/title_text.h"
#include "tariff/calc_call_price.h"
#include "tools/zonepricer/messages.h"

namespace zp::tool {
namespace {

// Also serves as the exclusive end of the last stretch of the day, which FormatTimeOfDay shows as
// 24:00.
constexpr std::int32_t kSecondsPerDay = 86400;
constexpr std::int32_t kSecondsPerHour = 3600;
constexpr int kLastHour = 23;
// Names this close to one the plug-in reads (after blanks, '_' and '-' are
// dropped and case is ignored) are taken for misspellings of it.
constexpr std::size_t kMisspellingDistance = 2;

// The position of a name here is also its index in section_lines_. The order settles ties when a
// misspelt header is equally close to two sections.
constexpr std::string_view kSections[] = {"Parameters", "Area1", "Area2"};

// Compares without Normalized, so "Area_1" is not a known section and goes on to the misspelling
// search in CheckHeaders.
bool IsKnownSection(std::string_view name) {
  return std::any_of(std::begin(kSections), std::end(kSections),
                     [&](std::string_view s) { return SameAsciiName(s, name); });
}

// The name reduced to what a reader of the file would still recognise.
std::string Normalized(std::string_view name) {
  std::string out;
  for (char c : name) {
    // Dropping these makes "Price_1" and "price 1" both "price1". A name made only of such
    // characters becomes empty, which NormalizedMisspellingDistance refuses.
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A' || c == '_' || c == '-') {
      continue;
    }
    out += AsciiLower(c);
  }
  return out;
}

}  // namespace

// Counts insertions, deletions, substitutions and swaps of two neighbouring bytes, each as one
// edit: "Kye" is 1 away from "Key". Swapped bytes are not edited again, so "ca" to "abc" is 3.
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
  // Row 0 of the table: j insertions build the first j bytes of b from nothing. rows[0] needs no
  // start value, since it is read only from i = 2 on, when it holds this row.
  for (std::size_t j = 0; j <= b.size(); ++j) rows[1][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t* const before = rows[0];  // row i - 2
    std::size_t* const above = rows[1];   // row i - 1
    std::size_t* const row = rows[2];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({above[j] + 1, row[j - 1] + 1, above[j - 1] + cost});
      // The last two bytes of both prefixes are the same pair swapped, so one edit is added to the
      // distance from before that pair, two rows up and two columns back.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    // Rotates the rows and reuses the oldest for the next pass. The finished row ends up in
    // rows[1], so the return also holds for an empty a, where the answer is b.size().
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
  // One edit changes the length by at most one, so the difference in length is a lower bound. With
  // a limit of 2, names of 5 and 10 bytes give 3 without any table.
  if (std::max(a.size(), b.size()) - std::min(a.size(), b.size()) > limit) return limit + 1;
  constexpr std::size_t kShort = 32;
  // A longer b does not fit the fixed rows below, so the full table is used and its result capped
  // to keep the same contract.
  if (b.size() > kShort) return std::min(EditDistance(a, b), limit + 1);
  const std::size_t past = limit + 1;
  std::size_t rows[3][kShort + 1];
  std::size_t* before = rows[0];  // row i - 2
  std::size_t* above = rows[1];   // row i - 1
  std::size_t* row = rows[2];
  // Values are capped at limit + 1, since anything beyond the limit is treated alike.
  for (std::size_t j = 0; j <= b.size(); ++j) above[j] = std::min(j, past);
  std::fill(before, before + b.size() + 1, past);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // The row is reused and still holds an older one. Cells outside the band must read as past the
    // limit, because the loop looks at neighbours just beyond the band's edges.
    std::fill(row, row + b.size() + 1, past);
    row[0] = std::min(i, past);
    // Cell (i, j) costs at least the difference of i and j, so only columns within the limit of i
    // matter: for limit 2 and i = 5 these are 3 to 7, cut off at the end of b.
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
    // Stopping is sound even though a swap looks two rows back: a cell there that could still lead
    // to a result within the limit would also have left a cell within the limit in this row, by
    // one deletion.
    if (best > limit) return past;
    std::size_t* const oldest = before;
    before = above;
    above = row;
    row = oldest;
  }
  return above[b.size()];
}

// The distance of a name to a known one, both Normalized, when it counts as a
// misspelling of it.
std::optional<std::size_t> NormalizedMisspellingDistance(std::string_view a, std::string_view b) {
  // Without this, a name that normalizes to nothing would match any known name of one or two
  // characters.
  if (a.empty()) return std::nullopt;
  const std::size_t distance = EditDistanceWithin(a, b, kMisspellingDistance);
  if (distance > kMisspellingDistance) return std::nullopt;
  return distance;
}

// The distance of `name` to `known` when it counts as a misspelling of it.
std::optional<std::size_t> MisspellingDistance(std::string_view name, std::string_view known) {
  return NormalizedMisspellingDistance(Normalized(name), Normalized(known));
}

}  // namespace

std::string ExactDecimal(double value, char separator) {
  char buffer[32];
  // to_chars without a format writes the shortest text that reads back as the same double, so 0.1
  // stays "0.1" and becomes "0,1" for a ',' separator. Such a text takes at most 24 characters, so
  // the buffer cannot overflow. Very large or small values may come out with an exponent.
  std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
  std::replace(text.begin(), text.end(), '.', separator);
  return text;
}

std::string EscapedSettingsText(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.front());
    const std::size_t n = Utf8SequenceLength(text);
    // C1 controls (U+0080..U+009F) act on some terminals as escape codes do.
    const bool c1_control = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
    // A multi-byte sequence is copied whole unless it is a C1 control; single bytes pass only when
    // they are printable ASCII other than the quote and the backslash.
    if ((n > 1 && !c1_control) || (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')) {
      out.append(text.substr(0, n));
      text.remove_prefix(n);
      continue;
    }
    // The backslash is escaped too, so that the four characters \x09 written in the file cannot be
    // confused with an escaped tab.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      AppendHexByte(out, c);
    }
    text.remove_prefix(1);
  }
  return out;
}

std::string QuotedSettingsText(std::string_view text) {
  return "\"" + EscapedSettingsText(text) + "\"";
}

namespace {

std::string ValueText(const KeyValue& value, char separator) {
  if (const auto* text = std::get_if<std::string>(&value)) return QuotedSettingsText(*text);
  if (const auto* integer = std::get_if<std::int32_t>(&value)) return std::to_string(*integer);
  // The remaining alternative is taken to be a double. Another type added to KeyValue must be
  // handled above, or std::get throws std::bad_variant_access.
  return ExactDecimal(std::get<double>(value), separator);
}

std::string KeyName(const KeyReading& r) {
  return std::string(r.section) + "." + std::string(r.key);
}

// Lists stay short, so that one warning stays one readable line whatever
// the file holds.
constexpr std::size_t kListed = 8;

// "2, 3 and 4", or the first few and how many more.
std::string LineList(const std::vector<std::size_t>& lines) {
  std::string out;
  const std::size_t shown = std::min(lines.size(), kListed);
  for (std::size_t i = 0; i < shown; ++i) {
    // The " and " goes only before the very last line number. When the list is cut, commas are
    // used throughout and the count follows: ten lines give eight numbers and then " and 2 more".
    if (i > 0) out += i + 1 == lines.size() ? Tr(" and ") : ", ";
    out += std::to_string(lines[i]);
  }
  if (lines.size() > shown) {
    out += Fill(Tr(" and {1} more"), {std::to_string(lines.size() - shown)});
  }
  return out;
}

// "a, b, c", or the first few and how many more.
std::string NameList(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size() && i < kListed; ++i) {
    if (i > 0) out += ", ";
    // Names come from the file, so they are escaped to keep control characters out of the one-line
    // message; unlike values they get no quotes.
    out += EscapedSettingsText(names[i]);
  }
  if (names.size() > kListed) {
    out += Fill(Tr(" and {1} more"), {std::to_string(names.size() - kListed)});
  }
  return out;
}

// Period of a weekday call starting at `start`, asked of the pricing itself:
// a probe tariff with the same boundaries charges one minute at 1, 2 or 3.
int PeriodAt(const TTariffParams& params, std::int32_t start) {
  constexpr double kWednesday = 45000;
  TTariffParams probe = params;
  probe.Area[0] = TAreaTariff{1, 0, {1, 2, 3}};
  // Clears the second column's mark to 0. Where both marks match, column 2 does the pricing, so a
  // loaded Area2 mark of 1 would otherwise take the probe call.
  probe.Area[1] = TAreaTariff{};
  // The call lasts exactly one rounding step, so the loaded RoundPeriod cannot alter the charge
  // and the price is the period number itself.
  probe.RoundPeriod = 60;
  return static_cast<int>(CalcCallPrice(start, 60, probe, kWednesday, 1));
}

// The boundary in seconds as the pricing compares it: the 32-bit product,
// wrapped.
std::int32_t BoundarySeconds(std::int32_t hours) {
  // The product is formed unsigned because signed overflow is undefined. For 1193047 hours it is
  // 4294969200, which wraps to 1904, a boundary at 00:31:44.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(hours) *
                                   static_cast<std::uint32_t>(kSecondsPerHour));
}

// Works on a report that already has its params, keys, day, separator and BOM flag, and adds key
// lines and warnings to it. The text must be the one the readings came from, or the line numbers
// would point at the wrong places.
class ReportBuilder {
 public:
  ReportBuilder(std::string_view text, CheckReport& report)
      : report_(report), entries_(ListIniEntries(text)) {}

  void Build() {
    // Key and section lines come first: WarnKey copies a key's line into each warning, and
    // CheckHeaders dereferences the section line it looks up.
    FindLines();
    FindSectionLines();
    for (LoadedKey k : kAllLoadedKeys) CheckValue(k);
    CheckMarks();
    CheckPrices();
    CheckBoundaries();
    std::vector<CheckWarning> about_values;
    // Sets the value warnings aside so that the sort below touches only those about lines. The
    // value warnings stay in the order of the checks and lead the final list.
    std::swap(about_values, report_.warnings);
    CheckHeaders();
    CheckKeyLines();
    CheckDuplicateKeys();
    // Stable, so that warnings on the same line keep the order of the three passes above.
    std::stable_sort(report_.warnings.begin(), report_.warnings.end(),
                     [](const CheckWarning& a, const CheckWarning& b) { return a.line < b.line; });
    about_values.insert(about_values.end(), report_.warnings.begin(), report_.warnings.end());
    report_.warnings = std::move(about_values);
    AddLeftOutCounts();
  }

 private:
  const KeyReading& Reading(LoadedKey k) const { return report_.keys[k].reading; }

  // A file of a million mistyped lines would otherwise keep a million
  // warnings; past the first few hundred of a kind only their count is kept.
  void Warn(CheckWarningKind kind, std::string subject, std::size_t line, std::string message) {
    if (Keeps(kind)) report_.warnings.push_back({kind, std::move(subject), line, std::move(message)});
  }

  // Counts one more warning of `kind`; true when it is one of those kept, so
  // that a caller may build its text only then.
  bool Keeps(CheckWarningKind kind) {
    // Every call counts one warning, so code that asks Keeps itself must add its entry directly;
    // going through Warn as well would count it twice.
    return ++found_[static_cast<std::size_t>(kind)] <= kMaxWarningsPerKind;
  }

  // After the last warning kept of each kind that had more, how many more.
  void AddLeftOutCounts() {
    for (std::size_t kind = 0; kind < std::size(found_); ++kind) {
      if (found_[kind] <= kMaxWarningsPerKind) continue;
      std::size_t last = 0;
      // The position is searched anew for each kind, because earlier insertions have shifted the
      // entries.
      for (std::size_t i = 0; i < report_.warnings.size(); ++i) {
        if (static_cast<std::size_t>(report_.warnings[i].kind) == kind) last = i;
      }
      report_.warnings.insert(
          report_.warnings.begin() + static_cast<std::ptrdiff_t>(last) + 1,
          {static_cast<CheckWarningKind>(kind), std::string(), 0,
           Fill(TrN("and {1} more like this", "and {1} more like this",
                    found_[kind] - kMaxWarningsPerKind),
                {std::to_string(found_[kind] - kMaxWarningsPerKind)})});
    }
  }

  // The line is 0 when FindLines found no line with a value for the key.
  void WarnKey(CheckWarningKind kind, LoadedKey k, std::string message) {
    Warn(kind, KeyName(Reading(k)), report_.keys[k].line, std::move(message));
  }

  void FindLines() {
    for (CheckedKey& k : report_.keys) {
      for (const IniEntry& e : entries_) {
        if (!e.is_header && e.is_read && SameAsciiName(e.section, k.reading.section) &&
            SameAsciiName(e.key, k.reading.key)) {
          if (e.value) k.line = e.line;
          break;
        }
      }
    }
  }

  // `used` is whatever value the load settled on, so it is the default only for a key that was
  // missing, unreadable or replaced. Callers ask for it only in those cases.
  std::string DefaultText(LoadedKey k) const {
    return ValueText(Reading(k).used, report_.separator);
  }

  // Unreadable and replaced values end in a single warning each. Titles alone go further, and one
  // title may be reported both as cut and as carrying a comment.
  void CheckValue(LoadedKey k) {
    const KeyReading& r = Reading(k);
    const bool is_decimal = std::holds_alternative<double>(r.used);
    const bool is_title = std::holds_alternative<std::string>(r.used);
    if (r.outcome == KeyOutcome::kUnreadable) {
      if (is_decimal) {
        // Tries '.' and ',' except the one in use, so a locale with some third separator gets both
        // attempts. With ',' in use, "0.25" parses with '.' and the message shows 0,25 as the
        // value that was probably meant.
        for (const char other : {'.', ','}) {
          if (other == report_.separator) continue;
          if (const auto value = ParseIniDecimal(*r.found, other)) {
            WarnKey(CheckWarningKind::kOtherSeparator, k,
                    Fill(Tr("{1} is written with '{2}' as the decimal separator, but the user's "
                            "locale uses '{3}': it reads as {4} (the default), not as {5}"),
                         {QuotedSettingsText(*r.found), std::string(1, other),
                          std::string(1, report_.separator), DefaultText(k),
                          ExactDecimal(*value, report_.separator)}));
            return;
          }
        }
      }
      std::string message =
          Fill(is_decimal ? Tr("{1} does not read as a decimal, so {2} (the default) is used")
                          : Tr("{1} does not read as an integer, so {2} (the default) is used"),
               {QuotedSettingsText(*r.found), DefaultText(k)});
      if (r.found->find_first_of(";#") != std::string::npos) {
        message += Tr("; a ';' or '#' after the value is part of it, not a comment");
      }
      WarnKey(CheckWarningKind::kUnreadableValue, k, std::move(message));
      return;
    }
    if (r.outcome == KeyOutcome::kReplaced) {
      WarnKey(CheckWarningKind::kReplacedValue, k,
              Fill(Tr("{1} is not a positive number of seconds, so {2} is used instead"),
                   {QuotedSettingsText(*r.found), DefaultText(k)}));
      return;
    }
    // A missing title has no found text to measure or search.
    if (!is_title || !r.found) return;
    const std::string& found = *r.found;
    if (found.size() > static_cast<std::size_t>(kTitleMaxBytes)) {
      std::string message = Fill(Tr("the title is {1} bytes long; only its first {2} are kept"),
                                 {std::to_string(found.size()), std::to_string(kTitleMaxBytes)});
      // The text is valid as a whole but its kept part is not, so the cut fell inside a multi-byte
      // sequence. Text that was never valid UTF-8 gets no such remark.
      if (IsValidUtf8(found) && !IsValidUtf8(found.substr(0, kTitleMaxBytes))) {
        message += Tr(", which cuts a character in two");
      }
      WarnKey(CheckWarningKind::kTitleCut, k, std::move(message));
    }
    const std::string used = TitleToUtf8(std::get<std::string>(r.used), report_.utf8_bom);
    for (std::size_t at = used.find(';'); at != std::string::npos; at = used.find(';', at + 1)) {
      // Requires a blank before the ';', so "A;B" is left alone. The first match ends the search,
      // and the quoted text runs from there to the end of the title.
      if (at > 0 && (used[at - 1] == ' ' || used[at - 1] == '\t')) {
        WarnKey(CheckWarningKind::kTitleComment, k,
                Fill(Tr("the title ends in {1}: text after the value is part of it, not a "
                        "comment"),
                     {QuotedSettingsText(used.substr(at))}));
        break;
      }
    }
  }

  void CheckMarks() {
    const LoadedKey mark[kColumnCount] = {LoadedKey::kArea1MarkPrice, LoadedKey::kArea2MarkPrice};
    for (int c = 0; c < kColumnCount; ++c) {
      if (report_.params.Area[c].MarkPrice != 0) continue;
      std::string why;
      switch (Reading(mark[c]).outcome) {
        case KeyOutcome::kMissing:
          why = Tr(" (the key is missing)");
          break;
        case KeyOutcome::kUnreadable:
          why = Tr(" (its value does not read)");
          break;
        // Here the key was read and holds 0, so there is no cause to add.
        default:
          break;
      }
      WarnKey(CheckWarningKind::kZeroMark, mark[c],
              Fill(Tr("the zone mark is 0{1}, so column {2} never prices a call"),
                   {why, std::to_string(c + 1)}));
    }
    const double mark1 = report_.params.Area[0].MarkPrice;
    // Equal zero marks are left out because the loop has already reported each column.
    if (mark1 != 0 && mark1 == report_.params.Area[1].MarkPrice) {
      WarnKey(CheckWarningKind::kEqualMarks, mark[0],
              Fill(Tr("the same zone mark as Area2.MarkPrice ({1}): column 2 prices that zone, "
                      "so column 1 never prices a call"),
                   {ExactDecimal(mark1, report_.separator)}));
    }
  }

  void CheckPrices() {
    for (int c = 0; c < kColumnCount; ++c) {
      // PriceWE, then Price1..3, as they are read.
      const TAreaTariff& area = report_.params.Area[c];
      for (const TColumnField field : {TColumnField::kPriceWE, TColumnField::kPrice1,
                                       TColumnField::kPrice2, TColumnField::kPrice3}) {
        const double price = ColumnValue(area, field);
        // The negated test also passes over NaN, which is not less than 0.
        if (!(price < 0)) continue;
        WarnKey(CheckWarningKind::kNegativePrice, ColumnValueKey(c + 1, field),
                Fill(Tr("{1} is negative: calls charged at it get a negative cost"),
                     {ExactDecimal(price, report_.separator)}));
      }
    }
  }

  void CheckBoundaries() {
    const TTariffParams& p = report_.params;
    const std::int32_t hours[] = {p.TimeBoundary1, p.TimeBoundary2, p.TimeBoundary3};
    // Built once for both warnings, from the day the pricing really produces, so the user sees
    // what the odd hours lead to.
    const std::string cut = Fill(Tr("; the day is cut as: {1}"), {DescribeDayCut(report_.day)});
    auto named = [&](std::size_t b) {
      const KeyReading& r = Reading(TimeBoundaryKey(static_cast<int>(b)));
      std::string text = std::string(r.key) + " = " + std::to_string(hours[b]);
      if (r.outcome == KeyOutcome::kMissing) text += Tr(" (missing)");
      if (r.outcome == KeyOutcome::kUnreadable) text += Tr(" (unreadable)");
      return text;
    };
    std::optional<std::size_t> first;
    std::string outside;
    // Collects every hour out of range into one warning at the first of them: 8, -1, 24 is
    // reported at the second boundary and names -1 and 24.
    for (std::size_t b = 0; b < 3; ++b) {
      if (hours[b] >= 0 && hours[b] <= kLastHour) continue;
      if (!first) first = b;
      outside += (outside.empty() ? "" : ", ") + named(b);
    }
    if (first) {
      WarnKey(CheckWarningKind::kBoundaryRange, TimeBoundaryKey(static_cast<int>(*first)),
              Tr("outside the hours 0..23: ") + outside + cut);
    }
    std::optional<std::size_t> unordered;
    // Only the first boundary that fails to rise is marked, and an equal one fails too: 8, 8, 20
    // marks the second. The same hour may already have been reported as out of range.
    for (std::size_t b = 1; b < 3 && !unordered; ++b) {
      if (hours[b] <= hours[b - 1]) unordered = b;
    }
    if (unordered) {
      WarnKey(CheckWarningKind::kBoundaryOrder, TimeBoundaryKey(static_cast<int>(*unordered)),
              Fill(Tr("the boundaries are not ascending ({1}, {2}, {3})"),
                   {named(0), named(1), named(2)}) +
                  cut);
    }
  }

  // The keys of one copy of a section, by the header's position in entries_.
  std::vector<std::string_view> KeysAfter(std::size_t header) const {
    std::vector<std::string_view> keys;
    // The section ends at the next header of any name, or at the end of the entries.
    for (std::size_t j = header + 1; j < entries_.size() && !entries_[j].is_header; ++j) {
      keys.push_back(entries_[j].key);
    }
    return keys;
  }

  // The header line of the copy of a known section that is read.
  std::optional<std::size_t> SectionLine(std::string_view known) const {
    for (std::size_t s = 0; s < std::size(kSections); ++s) {
      // A stored 0 means that no header was found, so the caller gets nullopt and not a line
      // number.
      if (SameAsciiName(kSections[s], known) && section_lines_[s] != 0) return section_lines_[s];
    }
    return std::nullopt;
  }

  void FindSectionLines() {
    for (const IniEntry& e : entries_) {
      // Later copies of a section are not read, so only the first one's line is recorded.
      if (!e.is_header || e.copy != 0) continue;
      for (std::size_t s = 0; s < std::size(kSections); ++s) {
        if (SameAsciiName(kSections[s], e.section)) section_lines_[s] = e.line;
      }
    }
  }

  // Accepts differences in case, blanks, '_' and '-', but no edit distance, and looks at the keys
  // of every section.
  bool IsReadKeyName(std::string_view name) const {
    const std::string n = Normalized(name);
    return std::any_of(report_.keys.begin(), report_.keys.end(),
                       [&](const CheckedKey& k) { return Normalized(k.reading.key) == n; });
  }

  // A header draws at most one warning. The first copy of a known section passes, a later copy is
  // a duplicate, a name close to a known one is a misspelling, and any other is reported only if
  // it holds key names the plug-in reads.
  void CheckHeaders() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const IniEntry& e = entries_[i];
      if (!e.is_header) continue;
      if (IsKnownSection(e.section) && e.copy == 0) continue;
      const std::string subject = "[" + EscapedSettingsText(e.section) + "]";
      const std::vector<std::string_view> keys = KeysAfter(i);
      const std::string ignored = keys.empty()
                                      ? std::string(Tr("it holds no keys"))
                                      : Fill(Tr("its keys are never read: {1}"), {NameList(keys)});
      if (IsKnownSection(e.section)) {
        // The dereference holds because a later copy implies a first one, whose line
        // FindSectionLines has stored.
        Warn(CheckWarningKind::kDuplicateSection, subject, e.line,
             Fill(Tr("appears again (first at line {1}); only the first copy is read, so {2}"),
                  {std::to_string(*SectionLine(e.section)), ignored}));
        continue;
      }
      std::optional<std::string_view> closest;
      std::size_t best = kMisspellingDistance + 1;
      for (std::string_view known : kSections) {
        const auto d = MisspellingDistance(e.section, known);
        // Strictly less, so the earlier section wins a tie: "Area3" is one edit from both Area1
        // and Area2, and Area1 is suggested.
        if (d && *d < best) {
          best = *d;
          closest = known;
        }
      }
      if (closest) {
        const auto real = SectionLine(*closest);
        const std::string known(*closest);
        Warn(CheckWarningKind::kMisspelledSection, subject, e.line,
             Fill(Tr("is never read, so {1}; did you mean [{2}]? "), {ignored, known}) +
                 (real ? Fill(Tr("[{1}] is read from line {2}"), {known, std::to_string(*real)})
                       : Fill(Tr("There is no [{1}] in the file"), {known})));
        continue;
      }
      // A section with unrelated keys may belong to something else, so without a familiar key name
      // it passes silently.
      std::vector<std::string_view> read_elsewhere;
      for (std::string_view key : keys) {
        if (IsReadKeyName(key)) read_elsewhere.push_back(key);
      }
      if (!read_elsewhere.empty()) {
        Warn(CheckWarningKind::kUnreadSection, subject, e.line,
             Fill(Tr("is no section the plug-in reads, so these keys in it are never read: {1}"),
                  {NameList(read_elsewhere)}));
      }
    }
  }

  // "Area1.Price1 is read from line 4" or "Area1.Price1 is missing, so 0 is used".
  std::string FateOf(LoadedKey key) const {
    const CheckedKey& k = report_.keys[key];
    if (k.line != 0) {
      return Fill(Tr("{1} is read from line {2}"), {KeyName(k.reading), std::to_string(k.line)});
    }
    return Fill(Tr("{1} is missing, so {2} is used"), {KeyName(k.reading), DefaultText(key)});
  }

  // What a key line's name is to the 16 keys the plug-in reads.
  struct KeyMatch {
    std::string normalized;               // its name, Normalized
    bool known_here = false;              // one of its section's keys, spelt as read
    std::optional<LoadedKey> misspelt;    // close to a key of its section
    std::vector<LoadedKey> exact;         // the same name, but another section's key
  };

  // The match depends only on the section and the name, and files of
  // mistakes repeat them: the answers for recent names are kept, a bounded
  // number of them.
  const KeyMatch& MatchKey(std::string_view section, std::string_view name) {
    // Lowered because case makes no difference to the match. The '\n' keeps the two parts apart,
    // so "ab" with "c" and "a" with "bc" get different entries.
    std::string memo_key = AsciiLowered(section) + '\n' + AsciiLowered(name);
    if (const auto found = matches_.find(memo_key); found != matches_.end()) return found->second;
    // Forgets everything at once when full. This also ends the life of results returned earlier,
    // so a caller must be done with one reference before asking for the next.
    if (matches_.size() >= kMaxRememberedMatches) matches_.clear();
    KeyMatch match;
    match.normalized = Normalized(name);
    std::size_t best = kMisspellingDistance + 1;
    for (LoadedKey k : kAllLoadedKeys) {
      const KeyReading& r = Reading(k);
      const bool here = SameAsciiName(r.section, section);
      if (here && SameAsciiName(r.key, name)) match.known_here = true;
      // An equal normalized name has three outcomes: in another section it is an exact match
      // there, in this section with other spelling it is a misspelling at distance 0, and spelt as
      // read it is already marked known.
      if (known_[k] == match.normalized) {
        if (!here) {
          match.exact.push_back(k);
        } else if (!SameAsciiName(r.key, name)) {
          match.misspelt = k;
          // No later key can beat distance 0, so "price_1" in Area1 stays matched to Price1
          // although Price2 is only one edit away.
          best = 0;
        }
        continue;
      }
      // Names merely close to another section's key do not count here; only equal ones were
      // collected above.
      if (!here) continue;
      const auto d = NormalizedMisspellingDistance(match.normalized, known_[k]);
      if (d && *d < best) {
        best = *d;
        match.misspelt = k;
      }
    }
    return matches_.emplace(std::move(memo_key), std::move(match)).first->second;
  }

  // The order of the tests picks the single warning a line can get: broken header, then
  // misspelling within its section, then a key of another section, then, before any header, a name
  // close to some key. Lines that fit none of these pass without a warning.
  void CheckKeyLines() {
    // A file may hold millions of lines: what is known of the 16 keys is
    // worked out once, and a warning's text only when it is kept.
    for (LoadedKey k : kAllLoadedKeys) known_[k] = Normalized(Reading(k).key);
    for (const IniEntry& e : entries_) {
      if (e.is_header) continue;
      const auto written = [&] { return QuotedSettingsText(e.key); };
      const auto where = [&] {
        return e.section.empty() && e.copy == 0
                   ? std::string(Tr("before the first header"))
                   : Fill(Tr("in [{1}]"), {EscapedSettingsText(e.section)});
      };
      // Tested before the copy and section filters, so an unclosed header is reported in whatever
      // section it stands.
      if (!e.key.empty() && e.key.front() == '[') {
        if (Keeps(CheckWarningKind::kBrokenHeader)) {
          report_.warnings.push_back(
              {CheckWarningKind::kBrokenHeader, written(), e.line,
               Fill(Tr("has no closing ']', so it starts no section: the lines after it stay {1}"),
                    {where()})});
        }
        continue;
      }
      // Lines meant as comments are never read, and are meant not to be.
      if (!e.key.empty() && (e.key.front() == ';' || e.key.front() == '#')) continue;
      if (e.copy != 0) continue;  // the section's header has its warning
      const bool in_prologue = e.section.empty();
      // Keys of unknown sections are dealt with at their header, in CheckHeaders.
      if (!in_prologue && !IsKnownSection(e.section)) continue;
      const KeyMatch& match = MatchKey(e.section, e.key);
      const std::vector<LoadedKey>& exact = match.exact;
      const std::optional<LoadedKey>& misspelt = match.misspelt;
      const bool known_here = match.known_here;
      if (known_here) continue;
      // Comes before the exact matches: a likely key of the line's own section is suggested even
      // if another section has a key of that very name.
      if (misspelt) {
        if (Keeps(CheckWarningKind::kMisspelledKey)) {
          report_.warnings.push_back(
              {CheckWarningKind::kMisspelledKey,
               Fill(Tr("{1} in [{2}]"), {written(), EscapedSettingsText(e.section)}), e.line,
               Fill(Tr("is never read; did you mean {1}? {2}"),
                    {Reading(*misspelt).key, FateOf(*misspelt)})});
        }
        continue;
      }
      if (!exact.empty()) {
        if (!Keeps(CheckWarningKind::kMisplacedKey)) continue;
        // Keys with the same name in several sections are joined: "Price1" before the first header
        // is said to belong in [Area1] or [Area2].
        std::vector<std::string_view> sections;
        for (LoadedKey k : exact) {
          if (std::find(sections.begin(), sections.end(), Reading(k).section) == sections.end()) {
            sections.push_back(Reading(k).section);
          }
        }
        std::string belongs;
        for (std::size_t s = 0; s < sections.size(); ++s) {
          if (s > 0) belongs += Tr(" or ");
          belongs += "[" + std::string(sections[s]) + "]";
        }
        report_.warnings.push_back(
            {CheckWarningKind::kMisplacedKey, written(), e.line,
             Fill(Tr("stands {1}, where it is never read; it belongs in {2}"), {where(), belongs})});
        continue;
      }
      if (in_prologue) {
        // Close to a key of any section: the prologue is no section at all.
        for (LoadedKey k : kAllLoadedKeys) {
          // Takes the first key within reach, in the order of the keys, and not the closest. The
          // break keeps it to one warning for the line, whether or not its text is kept.
          if (NormalizedMisspellingDistance(match.normalized, known_[k])) {
            if (Keeps(CheckWarningKind::kMisplacedKey)) {
              report_.warnings.push_back(
                  {CheckWarningKind::kMisplacedKey, written(), e.line,
                   Fill(Tr("stands before the first header, where it is never read; did you "
                           "mean {1}?"),
                        {KeyName(Reading(k))})});
            }
            break;
          }
        }
      }
    }
  }

  // Gives at most one warning per key, however often it is repeated. Lines in later copies of a
  // section are left out, since the duplicate header is reported for them.
  void CheckDuplicateKeys() {
    for (LoadedKey k : kAllLoadedKeys) {
      const KeyReading& r = Reading(k);
      std::vector<std::size_t> lines;
      // Points into entries_, which does not change after construction.
      const IniEntry* first = nullptr;
      for (const IniEntry& e : entries_) {
        if (e.is_header || e.copy != 0 || !SameAsciiName(e.section, r.section) ||
            !SameAsciiName(e.key, r.key)) {
          continue;
        }
        if (!first) first = &e;
        lines.push_back(e.line);
      }
      if (lines.size() < 2) continue;
      std::string message = Fill(Tr("appears on lines {1}; only line {2} is read"),
                                 {LineList(lines), std::to_string(lines[0])});
      // The first line counts even without an '=', so later lines with a value do not help and the
      // default applies.
      if (!first->value) {
        message +=
            Fill(Tr(", which has no '=', so the key is missing and {1} is used"), {DefaultText(k)});
      } else {
        message += " (" + QuotedSettingsText(*first->value) + ")";
      }
      // Placed at the second occurrence, so it sorts next to the repeated line and not the one
      // that is read.
      Warn(CheckWarningKind::kDuplicateKey, KeyName(r), lines[1], std::move(message));
    }
  }

  CheckReport& report_;
  std::vector<IniEntry> entries_;
  static constexpr std::size_t kMaxRememberedMatches = 4096;
  PerLoadedKey<std::string> known_;  // the keys' names, Normalized
  std::unordered_map<std::string, KeyMatch> matches_;
  std::size_t section_lines_[std::size(kSections)] = {};
  // One counter per kind, indexed by the kind's value. kDuplicateKey must remain the last
  // enumerator, or a later kind would index past the end.
  std::size_t found_[static_cast<std::size_t>(CheckWarningKind::kDuplicateKey) + 1] = {};
};

// Fills everything but the path and the status from what was loaded.
void Complete(CheckReport& report, std::string_view text, const TTariffParams& params,
              const KeyReadings& readings, bool with_warnings) {
  report.params = params;
  // Lines start at 0, meaning none; FindLines fills in those it finds.
  for (LoadedKey k : kAllLoadedKeys) report.keys[k] = {readings[k], 0};
  report.day = CutDay(params);
  ReportBuilder builder(text, report);
  builder.Build();
  // The builder has judged the defaults as if they were settings. For a file that was not read
  // those warnings are dropped, and the file status tells the user what happened.
  if (!with_warnings) report.warnings.clear();
}

}  // namespace

int CheckExitStatus(const CheckReport& report) {
  // Tested first because a file that was not read has no warnings and would otherwise count as a
  // success with 0.
  if (report.file != SettingsFileStatus::kOk) return 2;
  return report.warnings.empty() ? 0 : 1;
}

// Splits the day at the boundaries, asks PeriodAt for the period of each stretch and joins
// neighbours that agree. The result lists the ranges of each period; a range whose end is not
// after its begin runs past midnight.
DayCut CutDay(const TTariffParams& params) {
  // The period can change only where a call's start meets a boundary.
  std::vector<std::int32_t> cuts = {0};
  for (std::int32_t hours : {params.TimeBoundary1, params.TimeBoundary2, params.TimeBoundary3}) {
    const std::int32_t s = BoundarySeconds(hours);
    // 0 is already a cut and 86400 is the end of the day, so boundaries of 0 or 24 hours add none;
    // nor do negative ones.
    if (s > 0 && s < kSecondsPerDay) cuts.push_back(s);
  }
  std::sort(cuts.begin(), cuts.end());
  // Equal boundaries would otherwise leave a stretch of no length.
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  struct Stretch {
    int period;
    TimeRange range;
  };
  std::vector<Stretch> stretches;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const std::int32_t end = i + 1 < cuts.size() ? cuts[i + 1] : kSecondsPerDay;
    // No boundary lies inside a stretch, so the period at its first second holds for all of it.
    const int period = PeriodAt(params, cuts[i]);
    if (!stretches.empty() && stretches.back().period == period) {
      stretches.back().range.end = end;
    } else {
      stretches.push_back({period, {cuts[i], end}});
    }
  }
  // A period on both sides of midnight is one stretch that runs past it.
  if (stretches.size() > 1 && stretches.front().period == stretches.back().period) {
    stretches.back().range.end = stretches.front().range.end;
    stretches.erase(stretches.begin());
  }
  DayCut day;
  // Uses the period as an index, so PeriodAt must return 1 to kPeriodCount.
  for (const Stretch& s : stretches) day[s.period - 1].push_back(s.range);
  for (auto& ranges : day) {
    std::sort(ranges.begin(), ranges.end(),
              [](const TimeRange& a, const TimeRange& b) { return a.begin < b.begin; });
  }
  return day;
}

std::string FormatTimeOfDay(std::int32_t seconds) {
  char buffer[16];
  const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  // Seconds appear only when they are not zero, as after a wrapped boundary: 28800 gives "08:00"
  // and 1904 gives "00:31:44".
  if (s == 0) {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", h, m);
  } else {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, m, s);
  }
  return buffer;
}

std::string DescribeDayCut(const DayCut& day) {
  std::string out;
  for (int p = 0; p < kPeriodCount; ++p) {
    if (p > 0) out += ", ";
    out += Fill(Tr("period {1} "), {std::to_string(p + 1)});
    // A period without ranges is still named, as in "period 2 never", so the text covers all
    // periods.
    if (day[p].empty()) out += Tr("never");
    for (std::size_t r = 0; r < day[p].size(); ++r) {
      if (r > 0) out += Tr(" and ");
      out += FormatTimeOfDay(day[p][r].begin) + "-" + FormatTimeOfDay(day[p][r].end);
    }
  }
  return out;
}

CheckReport CheckSettingsText(std::string_view text, char separator) {
  CheckReport report;
  report.separator = separator;
  // Set before Complete, because the title check converts titles with this flag.
  report.utf8_bom = StartsWithUtf8Bom(text);
  TTariffParams params{};
  const KeyReadings readings = LoadParamsFromText(text, separator, params);
  Complete(report, text, params, readings, true);
  return report;
}

CheckReport CheckSettingsFolder(const std::string& folder) {
  CheckReport report;
  report.path = SettingsFilePath(folder, platform::PathDelimiter());
  report.separator = platform::DecimalSeparator();
  TTariffParams params{};
  // A path this long is not opened at all; the report shows the defaults with its own status and
  // no warnings.
  if (report.path.size() > kMaxSettingsPathBytes) {
    // The plug-in keeps no such path and loads as from an empty file.
    const KeyReadings readings = LoadParamsFromText({}, report.separator, params);
    report.file = SettingsFileStatus::kPathTooLong;
    Complete(report, {}, params, readings, false);
    return report;
  }
  const LoadReport load = LoadParamsWithReport(report.path, params);
  report.utf8_bom = load.utf8_bom;
  switch (load.file) {
    case platform::ReadStatus::kOk:
      break;
    // Without a text the keys still come from the load's own readings, and the empty text leaves
    // every key without a line.
    case platform::ReadStatus::kMissing:
      report.file = SettingsFileStatus::kMissing;
      Complete(report, {}, params, load.keys, false);
      return report;
    case platform::ReadStatus::kUnreadable:
      report.file = SettingsFileStatus::kUnreadable;
      Complete(report, {}, params, load.keys, false);
      return report;
  }
  // The lines behind the load are those of the very text it loaded.
  Complete(report, load.text, params, load.keys, true);
  return report;
}

}  // namespace zp::tool

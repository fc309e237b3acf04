#include "settings/holidays_section.h"

#include <algorithm>
#include <array>
#include <optional>

#include "settings/ini_text.h"
#include "settings/text_bytes.h"

namespace zp {
namespace {

// Numbered keys are asked for this many at a time: one pass over the text
// per batch, and most calendars need one.
constexpr int kNumberedBatch = 16;

bool IsItemBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimItem(std::string_view item) {
  while (!item.empty() && IsItemBlank(item.front())) item.remove_prefix(1);
  while (!item.empty() && IsItemBlank(item.back())) item.remove_suffix(1);
  return item;
}

// The digits of text[from, from + count), when all of them are digits.
std::optional<int> Digits(std::string_view text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

void ReadItem(HolidayItem& item) {
  const std::string_view t = item.text;
  const bool dated = t.size() == 10 && t[5] == '.';
  if ((t.size() != 5 && !dated) || t[2] != '.') {
    item.problem = HolidayItemProblem::kNotADate;
    return;
  }
  const std::optional<int> day = Digits(t, 0, 2);
  const std::optional<int> month = Digits(t, 3, 2);
  const std::optional<int> year = dated ? Digits(t, 6, 4) : std::optional<int>(0);
  if (!day || !month || !year) {
    item.problem = HolidayItemProblem::kNotADate;
    return;
  }
  // Without a year, 29 February is a holiday of the leap years.
  if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(dated ? *year : 2000, *month)) {
    item.problem = HolidayItemProblem::kNoSuchDate;
    return;
  }
  if (dated && (*year < kCalendarFirstYear || *year > kCalendarLastYear)) {
    item.problem = HolidayItemProblem::kYearOutOfRange;
    return;
  }
  if (!dated && item.kind == HolidayKind::kWorkday) {
    item.problem = HolidayItemProblem::kNeedsYear;
    return;
  }
  item.date = {*year, *month, *day};
}

void AddItems(HolidayReading& reading, HolidayKind kind, const std::string& key,
              std::string_view value) {
  reading.keys.push_back(key);
  std::size_t start = 0;
  while (start <= value.size()) {
    const std::size_t comma = std::min(value.find(',', start), value.size());
    const std::string_view text = TrimItem(value.substr(start, comma - start));
    start = comma + 1;
    if (text.empty()) continue;
    HolidayItem item;
    item.kind = kind;
    item.key = key;
    item.text = text;
    ReadItem(item);
    reading.items.push_back(std::move(item));
  }
}

template <typename T>
void SortUnique(std::vector<T>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

HolidayCalendar CalendarOf(const std::vector<HolidayItem>& items) {
  HolidayCalendar calendar;
  for (const HolidayItem& item : items) {
    if (item.problem != HolidayItemProblem::kNone) continue;
    if (item.date.Year == 0) {
      calendar.EveryYear.emplace_back(item.date.Month, item.date.Day);
      continue;
    }
    const auto day = static_cast<std::int32_t>(DayNumberOf(item.date));
    (item.kind == HolidayKind::kWorkday ? calendar.Workdays : calendar.Holidays).push_back(day);
  }
  SortUnique(calendar.EveryYear);
  SortUnique(calendar.Holidays);
  SortUnique(calendar.Workdays);
  return calendar;
}

// True when `text` holds `word` in any ASCII case, as a header naming the
// section must. Horspool's skips over folded bytes: the standard searcher
// with a folding predicate keeps its skips in a hash map and runs at half
// the speed.
bool HoldsAsciiName(std::string_view text, std::string_view word) {
  const std::size_t n = word.size();
  std::array<std::size_t, 256> skip;
  skip.fill(n);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const unsigned char lower = static_cast<unsigned char>(AsciiLower(word[i]));
    const unsigned char upper = lower >= 'a' && lower <= 'z' ? lower - ('a' - 'A') : lower;
    skip[lower] = skip[upper] = n - 1 - i;
  }
  for (std::size_t at = 0; at + n <= text.size();
       at += skip[static_cast<unsigned char>(text[at + n - 1])]) {
    if (SameAsciiName(text.substr(at, n), word)) return true;
  }
  return false;
}

}  // namespace

HolidayReading ReadHolidaysFromText(std::string_view text) {
  HolidayReading reading;
  // Most files have no calendar, and a search for the section's name costs
  // far less than a pass over the lines.
  if (!HoldsAsciiName(text, kHolidaysSection)) return reading;
  // One pass for Days, Workdays and the first batch of numbered keys; one
  // more per further batch, which only a calendar of more lines needs.
  std::vector<std::string> names = {std::string(kHolidaysKey), std::string(kWorkdaysKey)};
  std::optional<std::string> workdays;
  for (int first = 1;; first += kNumberedBatch) {
    for (int n = first; n < first + kNumberedBatch; ++n) {
      names.push_back(std::string(kHolidaysKey) + std::to_string(n));
    }
    std::vector<IniKey> keys;
    for (const std::string& name : names) keys.push_back({kHolidaysSection, name});
    const std::vector<std::optional<std::string>> values = ReadIniValues(text, keys);
    std::size_t numbered = 0;
    if (first == 1) {
      if (values[0]) AddItems(reading, HolidayKind::kHoliday, names[0], *values[0]);
      workdays = values[1];
      numbered = 2;
    }
    bool more = true;
    for (std::size_t i = numbered; i < values.size() && more; ++i) {
      more = values[i].has_value();
      if (more) AddItems(reading, HolidayKind::kHoliday, names[i], *values[i]);
    }
    if (!more) break;
    names.clear();
  }
  if (workdays) AddItems(reading, HolidayKind::kWorkday, std::string(kWorkdaysKey), *workdays);
  reading.present = !reading.keys.empty();
  reading.calendar = CalendarOf(reading.items);
  return reading;
}

}  // namespace zp

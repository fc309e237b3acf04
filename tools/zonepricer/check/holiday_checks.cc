/*
 * Checks the [Holidays] section of a settings text against the calendar that was read from it.
 * HolidaySectionEntries gathers the section's lines, FindHolidayKeyLines notes in the report where
 * each read key stands, and CheckHolidays then uses both to attach lines to its warnings. It looks
 * first at the dates, for unreadable items and pointless or contradictory workdays, and then at
 * the keys, for repeated or unread ones. The remaining functions turn items and weekdays into text
 * or day numbers.
 */
#include "tools/zonepricer/check/holiday_checks.h"

#include <algorithm>
#include <optional>

#include "settings/text_bytes.h"
#include "tools/zonepricer/check/shown_text.h"
#include "tools/zonepricer/system/messages.h"

namespace zp::tool {
namespace {

// Only the first copy of the section counts, so lines under a repeated [Holidays] header are
// passed over here.
bool InHolidays(const IniEntry& e) {
  return !e.is_header && e.copy == 0 && SameAsciiName(e.section, kHolidaysSection);
}

std::string Reason(HolidayItemProblem problem) {
  switch (problem) {
    case HolidayItemProblem::kNone:
      return "";
    case HolidayItemProblem::kNotADate:
      return Tr(
          "a date is DD.MM or DD.MM.YYYY, two digits for the day and the month and four "
          "for the year");
    case HolidayItemProblem::kNoSuchDate:
      return Tr("there is no such day");
    case HolidayItemProblem::kYearOutOfRange:
      return FormatMessageText(
          Tr("the year must lie in {1}..{2}"),
          {std::to_string(kCalendarFirstYear), std::to_string(kCalendarLastYear)});
    case HolidayItemProblem::kNeedsYear:
      return Tr("a moved workday needs its year, DD.MM.YYYY");
  }
  return "";
}

// Whether `name` is "Days" followed by digits only.
bool IsNumberedDaysKey(std::string_view name) {
  // The name must be longer than "Days" itself. This keeps the digit test below from running on an
  // empty rest, which all_of would accept: "Days2" passes, "Days" and "Days2x" do not.
  if (name.size() <= kHolidaysKey.size() ||
      !SameAsciiName(name.substr(0, kHolidaysKey.size()), kHolidaysKey)) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kHolidaysKey.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The entries point into `text`, so the text must outlive the returned list.
std::vector<IniEntry> HolidaySectionEntries(std::string_view text) {
  std::vector<IniEntry> entries;
  ForEachIniEntry(text, [&](const IniEntry& e) {
    if (InHolidays(e)) entries.push_back(e);
  });
  return entries;
}

void FindHolidayKeyLines(const std::vector<IniEntry>& entries, CheckReport& report) {
  // Keeps the lines parallel to holidays.keys, one per key. HolidayItemLine depends on the equal
  // sizes, and a key without a matching entry stays at 0.
  report.holiday_key_lines.assign(report.holidays.keys.size(), 0);
  for (std::size_t i = 0; i < report.holidays.keys.size(); ++i) {
    for (const IniEntry& e : entries) {
      if (InHolidays(e) && e.is_read && SameAsciiName(e.key, report.holidays.keys[i])) {
        report.holiday_key_lines[i] = e.line;
        break;
      }
    }
  }
}

std::size_t HolidayItemLine(const CheckReport& report, const HolidayItem& item) {
  const auto& keys = report.holidays.keys;
  const auto found = std::find(keys.begin(), keys.end(), item.key);
  // Sizes differ when the lines have not been filled in for these keys; the line is then unknown
  // rather than read out of bounds.
  if (found == keys.end() || report.holiday_key_lines.size() != keys.size()) return 0;
  return report.holiday_key_lines[static_cast<std::size_t>(found - keys.begin())];
}

std::string HolidayKeyName(const HolidayItem& item) {
  return std::string(kHolidaysSection) + "." + item.key;
}

std::string WeekdayText(int weekday) {
  const char* const names[] = {Tr("Monday"), Tr("Tuesday"),  Tr("Wednesday"), Tr("Thursday"),
                               Tr("Friday"), Tr("Saturday"), Tr("Sunday")};
  // A number outside 0..5 becomes Sunday, so the index stays inside the table.
  return names[weekday >= 0 && weekday < 6 ? weekday : 6];
}

const char* WeekdayKeyword(int weekday) {
  static constexpr const char* kNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};
  return kNames[std::clamp(weekday, 0, 6)];
}

std::optional<std::int64_t> DayOfItemIn(const HolidayItem& item, std::int64_t year) {
  // Year 0 marks a holiday of every year. An item with its own year ignores `year`, so the caller
  // must compare day numbers to see whether it falls there.
  if (item.date.Year != 0) return DayNumberOf(item.date);
  // Only 29 February can fail here: in 2023 the month has 28 days and the result is none, in 2024
  // the date gets its day number.
  if (item.date.Day > DaysInMonth(year, item.date.Month)) return std::nullopt;
  return DayNumberOf({year, item.date.Month, item.date.Day});
}

void CheckHolidays(const std::vector<IniEntry>& entries, const CheckReport& report,
                   WarningCollector& warnings) {
  const std::vector<HolidayItem>& items = report.holidays.items;
  for (const HolidayItem& item : items) {
    const std::size_t line = HolidayItemLine(report, item);
    const std::string shown = QuotedSettingsText(item.text);
    // An unreadable item gets this one warning and goes no further, so the day arithmetic below
    // sees only dates that were read.
    if (item.problem != HolidayItemProblem::kNone) {
      warnings.Warn(CheckWarningKind::kHolidayUnreadable, HolidayKeyName(item), line,
                    FormatMessageText(Tr("{1} is no date: {2}; it is left out of the calendar"),
                                      {shown, Reason(item.problem)}));
      continue;
    }
    if (item.kind != HolidayKind::kWorkday) continue;
    const std::int64_t day = DayNumberOf(item.date);
    const int weekday = WeekdayOf(day);
    // Weekdays count from 0 for Monday, so 0..4 are Monday to Friday, and only 5 and 6 are days
    // that a moved workday can change.
    if (weekday < 5) {
      warnings.Warn(CheckWarningKind::kWorkdayOnWeekday, HolidayKeyName(item), line,
                    FormatMessageText(Tr("{1} is a {2}, a working day anyway: it changes nothing"),
                                      {shown, WeekdayText(weekday)}));
    }
    // Yearly holidays are placed in the workday's own year before comparing: a holiday 01.05 meets
    // the workday 01.05.2021. A 29 February that the year lacks yields no day and so never
    // matches. The first matching holiday is the one named in the warning.
    const auto holiday = std::find_if(items.begin(), items.end(), [&](const HolidayItem& h) {
      if (h.kind != HolidayKind::kHoliday || h.problem != HolidayItemProblem::kNone) return false;
      return DayOfItemIn(h, item.date.Year) == day;
    });
    if (holiday != items.end()) {
      warnings.Warn(
          CheckWarningKind::kHolidayAndWorkday, HolidayKeyName(item), line,
          FormatMessageText(
              Tr("{1} is also a holiday ({2} in {3}); the workday wins: calls that day are "
                 "priced as on a weekday"),
              {shown, QuotedSettingsText(holiday->text), HolidayKeyName(*holiday)}));
    }
  }

  // Keys of the section that are never read.
  const std::size_t numbered = static_cast<std::size_t>(
      std::count_if(report.holidays.keys.begin(), report.holidays.keys.end(),
                    [](const std::string& key) { return IsNumberedDaysKey(key); }));
  // Sorts each key line into one case: the line that was read, a repeat of a read key, a later
  // repeat of an unread key, or the first line of an unread key, which is then given its reason.
  for (const IniEntry& e : entries) {
    // Lines without a key and commented-out ones are no settings, so they bring no warning.
    if (!InHolidays(e) || e.key.empty() || e.key.front() == ';' || e.key.front() == '#') continue;
    const bool read =
        std::any_of(report.holidays.keys.begin(), report.holidays.keys.end(),
                    [&](const std::string& key) { return SameAsciiName(key, e.key); });
    const std::string subject = FormatMessageText(
        Tr("{1} in [{2}]"), {QuotedSettingsText(e.key), std::string(kHolidaysSection)});
    if (read && e.is_read) continue;
    // The key was read, but from another line, so this one is a repeat. The loop below looks up
    // the line that was read in order to name it.
    if (read) {
      std::size_t first = 0;
      for (const IniEntry& f : entries) {
        if (InHolidays(f) && f.is_read && SameAsciiName(f.key, e.key)) first = f.line;
      }
      warnings.Warn(
          CheckWarningKind::kDuplicateKey, subject, e.line,
          FormatMessageText(Tr("appears again (first at line {1}); only the first is read"),
                            {std::to_string(first)}));
      continue;
    }
    if (!e.is_read) continue;  // a later line of a key never read: warned once, at its first
    const bool known_name = SameAsciiName(e.key, kHolidaysKey) ||
                            SameAsciiName(e.key, kWorkdaysKey) || IsNumberedDaysKey(e.key);
    // Tested before the numbering, because a "Days3" without '=' is unread for that reason and not
    // for a gap before it.
    if (known_name && !e.value) {
      warnings.Warn(CheckWarningKind::kHolidayKeyNotRead, subject, e.line,
                    Tr("has no '=', so it is never read"));
    } else if (IsNumberedDaysKey(e.key)) {
      // The numbered keys that were read run up to the gap, so the next number is the missing one:
      // with Days1, Days2 and Days4 in the file, two were read and Days3 is named for Days4.
      const std::string missing = std::string(kHolidaysKey) + std::to_string(numbered + 1);
      warnings.Warn(CheckWarningKind::kHolidayKeyNotRead, subject, e.line,
                    FormatMessageText(
                        Tr("is never read: Days1, Days2, ... are read in number order up to the "
                           "first one missing, and {1} is missing"),
                        {missing}));
    } else {
      warnings.Warn(CheckWarningKind::kHolidayKeyNotRead, subject, e.line,
                    Tr("is never read; [Holidays] holds Days, Days1, Days2, ... and Workdays"));
    }
  }
}

}  // namespace zp::tool

// The check's look at the office calendar ([Holidays]): where each of its
// keys stands, what in it is likely a mistake, and how its dates are shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/ini_text.h"
#include "tools/zonepricer/check/check_report.h"
#include "tools/zonepricer/check/check_warnings.h"

namespace zp::tool {

// The key lines of the first copy of [Holidays], in the file's order: all
// that the calendar's checks look at. The entries refer into `text`.
std::vector<IniEntry> HolidaySectionEntries(std::string_view text);

// Sets report.holiday_key_lines from the file's `entries` for the keys in
// report.holidays. Pure.
void FindHolidayKeyLines(const std::vector<IniEntry>& entries, CheckReport& report);

// Adds to `warnings` the items that do not read, workdays that change
// nothing, days that are holiday and workday both, and keys of [Holidays]
// that are never read. Pure.
void CheckHolidays(const std::vector<IniEntry>& entries, const CheckReport& report,
                   WarningCollector& warnings);

// The line of `item`'s key; 0 when unknown.
std::size_t HolidayItemLine(const CheckReport& report, const HolidayItem& item);

// "Holidays.Days2".
std::string HolidayKeyName(const HolidayItem& item);

// The weekday (0 Monday .. 6 Sunday) in the user's language, and in English
// for JSON.
std::string WeekdayText(int weekday);
const char* WeekdayKeyword(int weekday);

// The day number of a date read from the calendar, in `year` when it is a
// holiday of every year; none when it is 29 February and `year` no leap year.
std::optional<std::int64_t> DayOfItemIn(const HolidayItem& item, std::int64_t year);

}  // namespace zp::tool

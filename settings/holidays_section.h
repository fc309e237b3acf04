// The optional [Holidays] section of the settings file: the office's public
// holidays, charged at the weekend price, and the weekend days it has moved
// to be working days, charged as weekdays.
//
//   [Holidays]
//   Days=01.01,02.01,07.01,23.02,08.03,01.05,09.05,12.06,04.11,31.12.2026
//   Days1=...          ; Days1, Days2, ... continue the list
//   Workdays=01.11.2025
//
// `Days` holds holidays, each `DD.MM` (every year) or `DD.MM.YYYY` (that
// year only); `Workdays` holds moved workdays, each `DD.MM.YYYY`. Items are
// separated by commas, with blanks around them allowed; an empty item is
// skipped. `Days` and the numbered keys `Days1`, `Days2`, ... all count:
// the numbered ones are read in number order up to the first number that is
// missing. A day that is both a holiday and a workday is a workday.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tariff/holiday_calendar.h"

namespace zp {

inline constexpr std::string_view kHolidaysSection = "Holidays";
inline constexpr std::string_view kHolidaysKey = "Days";
inline constexpr std::string_view kWorkdaysKey = "Workdays";

enum class HolidayKind { kHoliday, kWorkday };

// Why an item does not read; it is then left out of the calendar.
enum class HolidayItemProblem {
  kNone,
  kNotADate,        // not DD.MM or DD.MM.YYYY with two, two and four digits ("1.1.26")
  kNoSuchDate,      // no such day in the month ("31.02", "29.02.2025", "00.13")
  kYearOutOfRange,  // a year before 1900 or after 2299
  kNeedsYear,       // a workday without its year
};

struct HolidayItem {
  HolidayKind kind = HolidayKind::kHoliday;
  std::string key;   // the key it stands in, as asked for: "Days", "Days2", "Workdays"
  std::string text;  // the item, blanks around it removed
  HolidayItemProblem problem = HolidayItemProblem::kNone;
  CivilDate date;  // when it reads; Year 0 for a holiday of every year
};

struct HolidayReading {
  bool present = false;            // some key of the section was found
  std::vector<std::string> keys;   // the keys read, in order ("Days", "Days1", ..., "Workdays")
  std::vector<HolidayItem> items;  // every item, in the order of `keys`
  HolidayCalendar calendar;        // what the items that read make of it
};

// Reads [Holidays] from settings text as the private-profile functions read
// single keys. Never fails: what does not read is reported and left out.
// Pure; any thread. May throw std::bad_alloc.
HolidayReading ReadHolidaysFromText(std::string_view text);

}  // namespace zp

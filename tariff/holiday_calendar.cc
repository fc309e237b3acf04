/*
 * Converts between dates and day numbers, and decides which days are charged as weekend days in
 * two ways that must agree. One searches the calendar's sorted lists; the other writes the same
 * rule into a bit array beforehand, so that a later lookup needs a single word. Both rest on the
 * date conversions, which work in blocks of 400 years. Nothing is kept between calls except one
 * table for the empty calendar, built on first use.
 */
#include "tariff/holiday_calendar.h"

#include <algorithm>

namespace zp {
namespace {

// Day numbers count from 30 December 1899; the date arithmetic below counts
// from 1 March of year 0, which puts the leap day at the end of its year.
constexpr std::int64_t kDaysFromYear0March1 = 693899;
constexpr std::int64_t kDaysPer400Years = 146097;

// Rounds down for a positive b, where plain division rounds toward zero: FloorDiv(-1, 400) is -1.
// This keeps the position inside a 400-year block from going negative.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0)); }

bool ListHolds(const std::vector<std::int32_t>& days, std::int64_t day) {
  return std::binary_search(days.begin(), days.end(), day);
}

void SetBit(TCalendarWord* words, std::size_t bit, bool on) {
  const TCalendarWord mask = TCalendarWord{1} << (bit % kCalendarWordBits);
  if (on) {
    words[bit / kCalendarWordBits] |= mask;
  } else {
    words[bit / kCalendarWordBits] &= ~mask;
  }
}

}  // namespace

// January and February count with the year before. For 1 January 1900 the year is 1899, era 4,
// year of era 299 and day of era 109513, so 4 * 146097 + 109513 - 693899 gives 2.
std::int64_t DayNumberOf(const TCivilDate& date) {
  const std::int64_t year = date.Year - (date.Month <= 2 ? 1 : 0);
  const std::int64_t era = FloorDiv(year, 400);
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t month_from_march = date.Month > 2 ? date.Month - 3 : date.Month + 9;
  // The first term is the number of days before the month, counted from March: 0, 31, 61, 92 and
  // so on.
  const std::int64_t day_of_year = (153 * month_from_march + 2) / 5 + date.Day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * kDaysPer400Years + day_of_era - kDaysFromYear0March1;
}

TCivilDate CivilDateOf(std::int64_t day_number) {
  const std::int64_t days = day_number + kDaysFromYear0March1;
  const std::int64_t era = FloorDiv(days, kDaysPer400Years);
  const std::int64_t day_of_era = days - era * kDaysPer400Years;
  // Leap days are taken out before dividing, or late days would spill into the next year: the
  // era's last day, 146096, becomes 145999 and gives year 399, not 400.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<std::int32_t>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const auto month = static_cast<std::int32_t>(month_from_march < 10 ? month_from_march + 3
                                                                     : month_from_march - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

int DaysInMonth(std::int64_t year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The added 7 keeps negative days in range: day -6 leaves -1, which becomes 6, a Sunday.
int WeekdayOf(std::int64_t day_number) {
  // Day 0 is a Saturday.
  return static_cast<int>(((day_number + 5) % 7 + 7) % 7);
}

TCalendarBitPlace EveryYearBitPlace(std::int32_t day) {
  const TCivilDate date = CivilDateOf(day);
  // Must match the layout Compile fills: 25 December is bit 11 * 32 + 25 = 377.
  const auto bit = static_cast<std::size_t>((date.Month - 1) * 32 + date.Day);
  return {bit / kCalendarWordBits, bit % kCalendarWordBits, true};
}

bool IsWeekendUnder(const THolidayCalendar& calendar, std::int64_t day_number) {
  // Asked first, so that a moved workday wins even over a listed holiday.
  if (ListHolds(calendar.Workdays, day_number)) return false;
  if (WeekdayOf(day_number) >= 5 || ListHolds(calendar.Holidays, day_number)) return true;
  const TCivilDate date = CivilDateOf(day_number);
  return std::binary_search(calendar.EveryYear.begin(), calendar.EveryYear.end(),
                            std::pair{date.Month, date.Day});
}

namespace {

std::unique_ptr<TCalendarBits> Compile(const THolidayCalendar& calendar) {
  auto bits = std::make_unique<TCalendarBits>();
  bits->Words.fill(0);
  TCalendarWord* every_year = bits->Words.data();
  TCalendarWord* window = every_year + kEveryYearWords;
  for (const auto& [month, day] : calendar.EveryYear) {
    SetBit(every_year, static_cast<std::size_t>((month - 1) * 32 + day), true);
  }
  // Saturdays and Sundays a word at a time: a word's pattern depends only on
  // the weekday of its first day.
  TCalendarWord weekend_from[7] = {};
  for (int first = 0; first < 7; ++first) {
    for (std::size_t bit = 0; bit < kCalendarWordBits; ++bit) {
      // For a week starting on Monday (first = 0) this sets bits 5, 6, 12, 13 and so on.
      if ((first + bit) % 7 >= 5) weekend_from[first] |= TCalendarWord{1} << bit;
    }
  }
  for (std::size_t w = 0; w < kCalendarWindowWords; ++w) {
    window[w] = weekend_from[WeekdayOf(kCalendarFirstDay + std::int64_t(w * kCalendarWordBits))];
  }
  // The last word's bits past the calendar's end stay clear.
  for (std::size_t bit = kCalendarDays; bit < kCalendarWindowWords * kCalendarWordBits; ++bit) {
    SetBit(window, bit, false);
  }
  for (std::int64_t year = kCalendarFirstYear; year <= kCalendarLastYear; ++year) {
    for (const auto& [month, day] : calendar.EveryYear) {
      if (day > DaysInMonth(year, month)) continue;  // 29 February of a common year
      SetBit(window, DayNumberOf({year, month, day}) - kCalendarFirstDay, true);
    }
  }
  // SetBit checks no bounds, so a day outside the window must be dropped before its offset is
  // used.
  const auto in_window = [](std::int32_t day) {
    return day >= kCalendarFirstDay && day - kCalendarFirstDay < kCalendarDays;
  };
  for (std::int32_t day : calendar.Holidays) {
    if (in_window(day)) SetBit(window, day - kCalendarFirstDay, true);
  }
  // Cleared after all holidays are set, to give workdays the same precedence as in IsWeekendUnder.
  for (std::int32_t day : calendar.Workdays) {
    if (in_window(day)) SetBit(window, day - kCalendarFirstDay, false);
  }
  return bits;
}

}  // namespace

std::unique_ptr<TCalendarBits> CompileCalendar(const THolidayCalendar& calendar) {
  if (calendar.Empty()) return nullptr;
  return Compile(calendar);
}

const TCalendarBits& SaturdaysAndSundays() {
  // Calls Compile directly, since CompileCalendar returns nullptr for an empty calendar. If the
  // allocation throws, the next call tries again.
  static const std::unique_ptr<TCalendarBits> bits = Compile({});
  return *bits;
}

}  // namespace zp

// The office's calendar: public holidays charged as weekends, and weekend
// days moved to be working days, charged as weekdays. Also the Gregorian
// dates of day numbers, which the calendar is written in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zp {

// A Gregorian date (proleptic before 1582): Month 1..12, Day 1..31.
struct TCivilDate {
  std::int64_t Year = 0;
  std::int32_t Month = 0;
  std::int32_t Day = 0;
  friend bool operator==(const TCivilDate&, const TCivilDate&) = default;
};

// Days since 30 December 1899 of a valid date, and back. Any day number;
// pure, constant time.
std::int64_t DayNumberOf(const TCivilDate& date);
TCivilDate CivilDateOf(std::int64_t day_number);

// True for a leap year of the Gregorian calendar.
constexpr bool IsLeapYear(std::int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Days in `month` (1..12) of `year`.
int DaysInMonth(std::int64_t year, int month);

// 0 Monday .. 6 Sunday.
int WeekdayOf(std::int64_t day_number);

// Day 0 is a Saturday: remainders 0 and 1 of the day number are the weekend.
template <typename TWholeDay>
[[gnu::always_inline]] inline bool IsSaturdayOrSunday(TWholeDay day_number) {
  TWholeDay remainder = day_number % 7;
  if (remainder < 0) remainder += 7;
  return remainder <= 1;
}

// Dated entries of a calendar lie in these years, whose days pricing looks
// up in one word each; every year's holidays count in every year.
inline constexpr std::int32_t kCalendarFirstYear = 1900;
inline constexpr std::int32_t kCalendarLastYear = 2299;
inline constexpr std::int32_t kCalendarFirstDay = 2;   // 1 January 1900
inline constexpr std::int32_t kCalendarDays = 146097;  // to 31 December 2299

// The calendar as the settings file states it. Empty, it changes nothing:
// Saturdays and Sundays are the weekend.
struct THolidayCalendar {
  // Holidays of every year, as (month, day) pairs; 29 February counts in
  // leap years only. Sorted, without repeats.
  std::vector<std::pair<std::int32_t, std::int32_t>> EveryYear;
  // Holidays of one year and moved workdays, as day numbers within the
  // calendar's years. Sorted, without repeats.
  std::vector<std::int32_t> Holidays;
  std::vector<std::int32_t> Workdays;

  bool Empty() const { return EveryYear.empty() && Holidays.empty() && Workdays.empty(); }
  // How many holidays (of every year and of one year) and moved workdays it
  // lists, each date once.
  std::size_t HolidayCount() const { return EveryYear.size() + Holidays.size(); }
  std::size_t WorkdayCount() const { return Workdays.size(); }
  friend bool operator==(const THolidayCalendar&, const THolidayCalendar&) = default;
};

// The rule, for any day: a moved workday is a weekday; else a Saturday, a
// Sunday or a holiday is a weekend day. Pure; any thread. Plain searches:
// the definition that the quick lookup below is checked against.
bool IsWeekendUnder(const THolidayCalendar& calendar, std::int64_t day_number);

// The calendar compiled for pricing: a bit per day of the calendar's years
// telling whether it is a weekend day, and the holidays of every year for
// the days outside them. A plain array of words, so that the tariff store
// can hold it in its atomic words.
using TCalendarWord = std::uintptr_t;
inline constexpr std::size_t kCalendarWordBits = 8 * sizeof(TCalendarWord);
// Every year's holidays: bit (month - 1) * 32 + day.
inline constexpr std::size_t kEveryYearWords = 12 * 32 / kCalendarWordBits;
inline constexpr std::size_t kCalendarWindowWords =
    (kCalendarDays + kCalendarWordBits - 1) / kCalendarWordBits;
inline constexpr std::size_t kCalendarWords = kEveryYearWords + kCalendarWindowWords;

struct TCalendarBits {
  std::array<TCalendarWord, kCalendarWords> Words;  // every year's holidays, then the days
};

// The bits of `calendar`; nullptr for an empty calendar. Allocates about
// 18 KiB; may throw std::bad_alloc.
std::unique_ptr<TCalendarBits> CompileCalendar(const THolidayCalendar& calendar);

// The bits of the empty calendar: Saturdays and Sundays. Built once, on the
// first call (may throw std::bad_alloc then); any thread.
const TCalendarBits& SaturdaysAndSundays();

// Where the bit that decides `day` lies in the compiled words: for a day of
// the calendar's years its own bit; for any other day the bit of its month
// and day among every year's holidays (Saturdays and Sundays count besides).
struct TCalendarBitPlace {
  std::size_t Word;
  std::size_t Bit;
  bool EveryYearOnly;
};

TCalendarBitPlace EveryYearBitPlace(std::int32_t day);  // the day outside the calendar's years

[[gnu::always_inline]] inline TCalendarBitPlace CalendarBitPlace(std::int32_t day) {
  const auto offset =
      static_cast<std::uint32_t>(day) - static_cast<std::uint32_t>(kCalendarFirstDay);
  if (offset < static_cast<std::uint32_t>(kCalendarDays)) [[likely]] {
    return {kEveryYearWords + offset / kCalendarWordBits, offset % kCalendarWordBits, false};
  }
  return EveryYearBitPlace(day);
}

// Whether `day` is a weekend day, given the word at its CalendarBitPlace.
[[gnu::always_inline]] inline bool IsWeekendByWord(std::int32_t day, TCalendarBitPlace place,
                                                   TCalendarWord word) {
  const bool bit = ((word >> place.Bit) & 1) != 0;
  return place.EveryYearOnly ? bit || IsSaturdayOrSunday(day) : bit;
}

// Whether `day` is a weekend day under compiled calendar words, each fetched
// by its index through `word(index)`: the same answer as IsWeekendUnder for
// the calendar compiled. One word per day.
template <typename TWordAt>
[[gnu::always_inline]] inline bool IsWeekendInBits(std::int32_t day, TWordAt word) {
  const TCalendarBitPlace place = CalendarBitPlace(day);
  return IsWeekendByWord(day, place, word(place.Word));
}

}  // namespace zp

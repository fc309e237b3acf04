/*
 * Checks day-number arithmetic and weekend lookup by comparing independent ways to the same
 * answer. Day numbers are converted to dates and back and held against std::chrono and a few fixed
 * rows. Calendars are compiled to bits, and the answer from the bits is compared with
 * IsWeekendUnder, which is itself compared with HardwareIsWeekend. The shared bits from
 * SaturdaysAndSundays are held against IsSaturdayOrSunday.
 */
#include "tariff/holiday_calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "tests/tariff/hardware_reference.h"

namespace zp {
namespace {

using tariff_test::TRandomValues;

// Every day from year -400 to 2800, and a few far away, against the
// standard library's calendar.
TEST(CivilDate, DatesOfDayNumbersAreTheStandardLibrarys) {
  // An ASSERT in a lambda returns from the lambda alone, so a failing day skips its own remaining
  // checks and the loops below go on to the next day.
  const auto check = [](std::int64_t day) {
    const std::chrono::year_month_day expected{
        std::chrono::sys_days{std::chrono::days{day - tariff_test::kUnixEpochDay}}};
    const TCivilDate date = CivilDateOf(day);
    ASSERT_EQ(date.Year, static_cast<int>(expected.year())) << "day " << day;
    ASSERT_EQ(date.Month, static_cast<int>(static_cast<unsigned>(expected.month()))) << day;
    ASSERT_EQ(date.Day, static_cast<int>(static_cast<unsigned>(expected.day()))) << day;
    ASSERT_EQ(DayNumberOf(date), day);
    // iso_encoding counts Monday as 1 to Sunday as 7, while WeekdayOf starts at 0. Day 0 is a
    // Saturday: 6 - 1 = 5.
    ASSERT_EQ(WeekdayOf(day),
              static_cast<int>(std::chrono::weekday{
                  std::chrono::sys_days{std::chrono::days{day - tariff_test::kUnixEpochDay}}}
                                   .iso_encoding()) -
                  1)
        << day;
  };
  for (std::int64_t day = -840000; day <= 330000; ++day) check(day);
  // These days stay within what std::chrono::year can hold, up to 32767: day 11000000 falls around
  // the year 32016.
  for (std::int64_t day : {-11000000LL, 11000000LL, static_cast<long long>(INT32_MIN) / 200})
    check(day);
}

TEST(CivilDate, KnownDays) {
  struct TRow {
    const char* Name;
    TCivilDate Date;
    std::int64_t Day;
    int Weekday;  // 0 Monday
  };
  static const TRow kRows[] = {
      {"the first day", {1899, 12, 30}, 0, 5},
      {"1 January 1900, the calendar's first", {1900, 1, 1}, kCalendarFirstDay, 0},
      {"15 March 2023", {2023, 3, 15}, 45000, 2},
      {"29 February 2024", {2024, 2, 29}, 45351, 3},
      {"31 December 2299, the calendar's last",
       {2299, 12, 31},
       kCalendarFirstDay + kCalendarDays - 1,
       6},
  };
  for (const TRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(DayNumberOf(row.Date), row.Day);
    EXPECT_EQ(CivilDateOf(row.Day), row.Date);
    EXPECT_EQ(WeekdayOf(row.Day), row.Weekday);
  }
}

// The lookup pricing does, in the compiled bits, against the rule: for
// random calendars, every day around their dates, the calendar's two ends,
// and days far outside its years, where only every year's holidays count.
TEST(CompileCalendar, BitsGiveTheRuleForEveryDay) {
  TRandomValues random(2026);
  for (int round = 0; round < 300; ++round) {
    const std::int32_t center = random.CalendarDay();
    const THolidayCalendar calendar = random.Calendar(center);
    const std::unique_ptr<TCalendarBits> bits = CompileCalendar(calendar);
    // An empty calendar compiles to null rather than to bits that mark plain weekends, so callers
    // must test the pointer before reading Words.
    if (calendar.Empty()) {
      EXPECT_EQ(bits, nullptr);
      continue;
    }
    ASSERT_NE(bits, nullptr);
    const auto check = [&](std::int64_t day) {
      // This comes before the cast, as a day outside 32 bits would otherwise turn into a different
      // day.
      if (day < INT32_MIN || day > INT32_MAX) return;
      const auto day32 = static_cast<std::int32_t>(day);
      ASSERT_EQ(IsWeekendInBits(day32, [&](std::size_t i) { return bits->Words[i]; }),
                IsWeekendUnder(calendar, day32))
          << "round " << round << ", day " << day;
      // Ties the rule to the hardware reference, so that the bits and the rule cannot pass by
      // sharing one mistake. Every 32-bit day converts to double exactly.
      ASSERT_EQ(IsWeekendUnder(calendar, day32),
                tariff_test::HardwareIsWeekend(static_cast<double>(day32), calendar))
          << "round " << round << ", day " << day;
    };
    for (std::int64_t day = center - 800; day <= center + 800; ++day) check(day);
    // The second edge is the first day after the calendar, so both sides of each end are covered.
    for (std::int64_t edge :
         {std::int64_t{kCalendarFirstDay}, std::int64_t{kCalendarFirstDay} + kCalendarDays}) {
      for (std::int64_t day = edge - 800; day <= edge + 800; ++day) check(day);
    }
    for (int n = 0; n < 2000; ++n) check(random.AnyInt32());
  }
}

// What a tariff without a calendar is priced by: every day of the
// calendar's years, the words' unused bits past its end, and days far off.
TEST(CompileCalendar, SaturdaysAndSundaysAreTheWeekendAlone) {
  const TCalendarBits& bits = SaturdaysAndSundays();
  const auto weekend = [&](std::int32_t day) {
    return IsWeekendInBits(day, [&](std::size_t i) { return bits.Words[i]; });
  };
  for (std::int64_t day = kCalendarFirstDay - 1000; day <= kCalendarFirstDay + kCalendarDays + 1000;
       ++day) {
    ASSERT_EQ(weekend(static_cast<std::int32_t>(day)), IsSaturdayOrSunday(day)) << "day " << day;
  }
  // At the lowest days an offset such as day - kCalendarFirstDay no longer fits in 32 bits.
  for (std::int32_t day : {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX}) {
    EXPECT_EQ(weekend(day), IsSaturdayOrSunday(day)) << "day " << day;
  }
  // The calendar's 400 years are 146097 days, an odd number, so words with an even number of bits
  // leave the last one partly used. Days fill a word from its lowest bit, and the shift leaves
  // just the unused bits, which must be zero.
  const std::size_t used_in_last = kCalendarDays % kCalendarWordBits;
  EXPECT_EQ(bits.Words.back() >> used_in_last, 0u);
}

}  // namespace
}  // namespace zp

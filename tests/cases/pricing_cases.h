// Calls with the cost every build of the plug-in must give for them, bit for
// bit, shared by the Linux and the Windows end-to-end tests. Each case names
// the settings file it is priced under; decimals in these files use a point,
// so the tests that load them run under a locale whose separator is a point.
//
// The "x87" cases are ones where an FPU left at 53-bit precision (as many
// Windows hosts run) would round a step of the calculation differently and
// land on another hundredth; their costs are those of the 80-bit arithmetic.
#pragma once

#include <cstdint>

#include "tests/support/example_tariff.h"

namespace zp::test {

// Both columns claim zone 1.5.
inline constexpr char kSameMarksIni[] =
    "[Parameters]\r\nTimeBoundary1=8\r\nTimeBoundary2=20\r\nTimeBoundary3=23\r\nRoundPeriod=60\r\n"
    "[Area1]\r\nMarkPrice=1.5\r\nPrice1=1\r\n"
    "[Area2]\r\nMarkPrice=1.5\r\nPrice1=3\r\n";

// Rates that sit on a tie of hundredths per minute.
inline constexpr char kTiesIni[] =
    "[Parameters]\r\nTimeBoundary1=8\r\nTimeBoundary2=20\r\nTimeBoundary3=23\r\nRoundPeriod=60\r\n"
    "[Area1]\r\nMarkPrice=1.5\r\nPrice1=0.125\r\nPrice2=0.375\r\n";

// Boundaries out of order: 8, 20, 18.
inline constexpr char kUnorderedIni[] =
    "[Parameters]\r\nTimeBoundary1=8\r\nTimeBoundary2=20\r\nTimeBoundary3=18\r\nRoundPeriod=60\r\n"
    "[Area1]\r\nMarkPrice=1.5\r\nPrice1=1\r\nPrice2=2\r\nPrice3=3\r\n";

// Half-minute steps. 45 s round up to two steps, one minute, which is 1.00 at Price1. At Price2
// 121 s make five steps, 2.5 minutes; the double nearest 0.01 lies just above it, so the product
// is just over 2.5 hundredths and costs 0.03, where an exact tie would go to the even 0.02.
inline constexpr char kStep30Ini[] =
    "[Parameters]\r\nTimeBoundary1=8\r\nTimeBoundary2=20\r\nTimeBoundary3=23\r\nRoundPeriod=30\r\n"
    "[Area1]\r\nMarkPrice=1.5\r\nPrice1=1\r\nPrice2=0.01\r\n";

// One-second steps; each rate below is one that a 53-bit FPU gets wrong.
inline constexpr char kStep1Ini[] =
    "[Parameters]\r\nTimeBoundary1=8\r\nTimeBoundary2=20\r\nTimeBoundary3=23\r\nRoundPeriod=1\r\n"
    "[Area1]\r\nMarkPrice=1.5\r\nPriceWE=0.02\r\nPrice1=4.5\r\nPrice2=0.1\r\nPrice3=0.9\r\n"
    "[Area2]\r\nMarkPrice=2.5\r\nPriceWE=0.06\r\nPrice1=1.3\r\nPrice2=0.34\r\nPrice3=9.9\r\n";

// Steps of a tenth of a minute, a fraction that binary cannot hold exactly. 99 s round up to 17
// steps, 102 s or 1.7 minutes, and at 0.05 that is 8.5 hundredths on paper; the cost must be 0.09.
// 197 s make 33 steps, 3.3 minutes, 16.5 hundredths, and must cost 0.17.
inline constexpr char kStep6Ini[] =
    "[Parameters]\r\nTimeBoundary1=8\r\nTimeBoundary2=20\r\nTimeBoundary3=23\r\nRoundPeriod=6\r\n"
    "[Area1]\r\nMarkPrice=1.5\r\nPrice1=0.25\r\nPrice2=0.05\r\n";

// Ten-second steps put ties on both sides. One second is a step of 1/6 minute, 1.5 hundredths at
// 0.09 on paper, and costs 0.01, not the even 0.02, since the double nearest 0.09 lies below it.
// 101 s make 11 steps, 110 s, 60.5 hundredths at 0.33, and cost 0.61.
inline constexpr char kStep10Ini[] =
    "[Parameters]\r\nTimeBoundary1=8\r\nTimeBoundary2=20\r\nTimeBoundary3=23\r\nRoundPeriod=10\r\n"
    "[Area1]\r\nMarkPrice=1.5\r\nPrice1=0.09\r\nPrice2=0.33\r\n";

// A step that does not divide a minute. 1 s is charged as 45 s, 0.75 minute, 13.5 hundredths at
// 0.18, and costs 0.13. 99 s make three steps, 2.25 minutes, 4.5 hundredths at 0.02, and cost
// 0.05. 197 s make five steps, 3.75 minutes, 52.5 hundredths at 0.14, and cost 0.53.
inline constexpr char kStep45Ini[] =
    "[Parameters]\r\nTimeBoundary1=8\r\nTimeBoundary2=20\r\nTimeBoundary3=23\r\nRoundPeriod=45\r\n"
    "[Area1]\r\nMarkPrice=1.5\r\nPrice1=0.18\r\nPrice2=0.02\r\nPrice3=0.14\r\n";

// The example tariff's numbers, to which each office calendar below is added.
#define ZP_CALENDAR_TARIFF                                                                        \
  "[Parameters]\r\nTimeBoundary1=8\r\nTimeBoundary2=20\r\nTimeBoundary3=23\r\nRoundPeriod=60\r\n" \
  "[Area1]\r\nMarkPrice=1.5\r\nPriceWE=0.5\r\nPrice1=1\r\nPrice2=0.8\r\nPrice3=0.6\r\n"           \
  "[Area2]\r\nMarkPrice=2.5\r\nPriceWE=1.2\r\nPrice1=2.4\r\nPrice2=1.9\r\nPrice3=1.5\r\n"

// Russia's fixed public holidays, one holiday of 2026 only, and a moved
// workday (Saturday 1 November 2025).
inline constexpr char kOfficeCalendarIni[] = ZP_CALENDAR_TARIFF
    "[Holidays]\r\n"
    "Days=01.01,02.01,03.01,04.01,05.01,06.01,07.01,08.01,23.02,08.03,01.05,09.05,12.06,04.11,"
    "31.12.2026\r\n"
    "Workdays=01.11.2025\r\n";
// A holiday without a year that exists in leap years only. It must hit 29 February 2024 and must
// not slide to 28 February or 1 March in a common year.
inline constexpr char kLeapDayIni[] = ZP_CALENDAR_TARIFF "[Holidays]\r\nDays=29.02\r\n";
// Days3 is missing, so Days4 is not read.
inline constexpr char kContinuedIni[] =
    ZP_CALENDAR_TARIFF "[Holidays]\r\nDays=01.05\r\nDays1=08.03\r\nDays2=12.06\r\nDays4=04.11\r\n";
// Items that cannot be read are skipped one by one, so the 08.03 at the end still counts, spaces
// around it included. A day needs two digits, a year four and from 1900 to 2299, and a date must
// exist, unlike 31.02. A workday must carry its year: Saturday 01.11.2025 stays at the weekend
// price here.
inline constexpr char kUnreadableItemsIni[] = ZP_CALENDAR_TARIFF
    "[Holidays]\r\nDays=31.02, 1.1.26 ,09.03.1899,32.01,x,15.03.2300, 08.03 \r\n"
    "Workdays=01.11\r\n";
// Days that stand in both lists, where the workday must win whatever the weekday. 01.11 is a
// holiday of every year but a workday in 2025 only, so 01.11.2026 is still priced as a holiday.
// 22.03.2023 is a Wednesday already and keeps its weekday price.
inline constexpr char kHolidayAndWorkdayIni[] = ZP_CALENDAR_TARIFF
    "[Holidays]\r\nDays=01.11,15.03.2023\r\nWorkdays=01.11.2025,15.03.2023,22.03.2023\r\n";
// Dates at both ends of the years 1900 to 2299. 01.01 has no year, so it must also hold on
// 01.01.2300, one day past that range.
inline constexpr char kCalendarEdgesIni[] =
    ZP_CALENDAR_TARIFF "[Holidays]\r\nDays=29.12.2299,01.01,02.01.1900\r\n";
// Section and key differ from the usual spelling in case and in the spaces around them, and must
// still be found.
inline constexpr char kOddSpellingIni[] = ZP_CALENDAR_TARIFF "[ holidays ]\r\n days = 08.03 \r\n";
// The key is there with no value: 08.03 stays an ordinary Wednesday at 2.00.
inline constexpr char kEmptyCalendarIni[] = ZP_CALENDAR_TARIFF "[Holidays]\r\nDays=\r\n";

// A day number modulo 7 gives the weekday: 0 is Saturday, 1 Sunday, 4 Wednesday, 6 Friday. 45000
// is 7 * 6428 + 4.
inline constexpr std::int32_t kWednesday = 45000;  // 15 March 2023
// The last day before the weekend price starts, so an edge of the weekday test.
inline constexpr std::int32_t kFriday = 45002;
// 7 * 6429 exactly, the first day of the weekend.
inline constexpr std::int32_t kSaturday = 45003;
// The second weekend day; the Monday after it has remainder 2.
inline constexpr std::int32_t kSunday = 45004;

// One call and its cost. The initializers below are positional, so a field added or moved here
// shifts the meaning of each row.
struct PricingCase {
  // Shown by SCOPED_TRACE when the case fails, so it should tell the rule being checked.
  const char* name;
  // ExpectSharedCaseCosts compares this pointer, not the text, and loads the settings again when
  // it changes. Rows with the same settings are best kept together, to spare reloads.
  const char* settings;   // the whole settings file the call is priced under
  // May be negative: -297 is 08.03.1899.
  std::int32_t day;       // days since 30 December 1899
  // The start alone picks the day and the period, from 0 to 86399 here. A call of 61 s that starts
  // at 86399 on the eve of a holiday runs into it and still costs the weekday's 1.20.
  std::int32_t start;     // seconds after midnight
  // Rounded up to whole steps of RoundPeriod before pricing: with 60, 60 s are one step and 61 s
  // are two, while 0 s cost nothing.
  std::int32_t duration;  // seconds
  // Selects the column whose MarkPrice it equals, column 2 if both do. With no match the cost is
  // 0.
  double zone;            // the host's zone price
  // Compared as bits, so a neighbouring double fails, and so would a negative zero where 0.00 is
  // written. The hexadecimal values spell the bits out: 0x1.47ae147ae147bp-7 is the double nearest
  // 0.01.
  double cost;            // exactly
};

// To work out a new row: find the column by zone, then the rate by day (weekend or holiday gives
// PriceWE at any hour) or else by the start's period, round the duration up to steps, and multiply
// minutes by rate. 61 s on a Wednesday at 28800, which is 8:00, are two minutes at 1, so 2.00.
// Exact ties of hundredths go to even. With boundaries 8, 20, 18 the stretch from 8 to 20 is still
// period 1, so 19:00 costs 2.00, and 21:00 falls to period 3 at 3 a minute, 6.00.
inline constexpr PricingCase kPricingCases[] = {
    {"period 1, two steps", kExampleTariffIni, kWednesday, 28800, 61, 1.5, 2.00},
    {"a second before period 1 is period 3", kExampleTariffIni, kWednesday, 28799, 61, 1.5, 1.20},
    {"20:00 starts period 2", kExampleTariffIni, kWednesday, 72000, 61, 1.5, 1.60},
    {"23:00 starts period 3", kExampleTariffIni, kWednesday, 82800, 61, 1.5, 1.20},
    {"midnight is period 3", kExampleTariffIni, kWednesday, 0, 61, 1.5, 1.20},
    {"Friday is a weekday", kExampleTariffIni, kFriday, 28800, 61, 1.5, 2.00},
    {"Saturday takes the weekend rate", kExampleTariffIni, kSaturday, 28800, 61, 1.5, 1.00},
    {"Sunday takes the weekend rate", kExampleTariffIni, kSunday, 28800, 61, 1.5, 1.00},
    {"zero duration", kExampleTariffIni, kWednesday, 28800, 0, 1.5, 0.00},
    {"60 seconds are one step", kExampleTariffIni, kWednesday, 28800, 60, 1.5, 1.00},
    {"120 seconds are two steps", kExampleTariffIni, kWednesday, 28800, 120, 1.5, 2.00},
    {"121 seconds are three steps", kExampleTariffIni, kWednesday, 28800, 121, 1.5, 3.00},
    {"column 2 by its zone mark", kExampleTariffIni, kWednesday, 28800, 61, 2.5, 4.80},
    {"column 2 at the weekend", kExampleTariffIni, kSunday, 0, 61, 2.5, 2.40},
    {"a zone matching no column", kExampleTariffIni, kWednesday, 28800, 61, 3.7, 0.00},
    {"zone 0", kExampleTariffIni, kWednesday, 28800, 61, 0.0, 0.00},
    {"both marks equal: column 2 wins", kSameMarksIni, kWednesday, 28800, 61, 1.5, 6.00},
    {"tie 0.125 goes down to even", kTiesIni, kWednesday, 28800, 60, 1.5, 0.12},
    {"tie 0.375 goes up to even", kTiesIni, kWednesday, 72000, 60, 1.5, 0.38},
    {"unordered boundaries: 19:00 is period 1", kUnorderedIni, kWednesday, 68400, 61, 1.5, 2.00},
    {"unordered boundaries: 21:00 is period 3", kUnorderedIni, kWednesday, 75600, 61, 1.5, 6.00},
    {"30-second steps: 45 s are one minute", kStep30Ini, kWednesday, 28800, 45, 1.5, 1.00},
    {"1-second steps: 90 s are 1.5 minutes", kStep1Ini, kWednesday, 72000, 90, 1.5, 0.15},
    {"x87: step 1, 1 s at 4.5", kStep1Ini, kWednesday, 28800, 1, 1.5, 0x1.1eb851eb851ecp-4},
    {"x87: step 1, 99 s at 0.1", kStep1Ini, kWednesday, 72000, 99, 1.5, 0x1.5c28f5c28f5c3p-3},
    {"x87: step 1, 197 s at 0.9", kStep1Ini, kWednesday, 0, 197, 1.5, 0x1.799999999999ap+1},
    {"x87: step 1, 15 s at 0.02 (weekend)", kStep1Ini, kSaturday, 28800, 15, 1.5,
     0x1.47ae147ae147bp-7},
    {"x87: step 1, 15 s at 1.3", kStep1Ini, kWednesday, 28800, 15, 2.5, 0x1.51eb851eb851fp-2},
    {"x87: step 1, 15 s at 0.34", kStep1Ini, kWednesday, 72000, 15, 2.5, 0x1.70a3d70a3d70ap-4},
    {"x87: step 1, 1 s at 9.9", kStep1Ini, kWednesday, 0, 1, 2.5, 0x1.5c28f5c28f5c3p-3},
    {"x87: step 1, 15 s at 0.06 (weekend)", kStep1Ini, kSunday, 28800, 15, 2.5,
     0x1.47ae147ae147bp-7},
    {"x87: step 30, 1 s at 0.01", kStep30Ini, kWednesday, 72000, 1, 1.5, 0x1.47ae147ae147bp-7},
    {"x87: step 30, 121 s at 0.01", kStep30Ini, kWednesday, 72000, 121, 1.5, 0x1.eb851eb851eb8p-6},
    {"x87: step 30, 241 s at 0.01", kStep30Ini, kWednesday, 72000, 241, 1.5, 0x1.999999999999ap-5},
    {"x87: step 6, 1 s at 0.25", kStep6Ini, kWednesday, 28800, 1, 1.5, 0x1.eb851eb851eb8p-6},
    {"x87: step 6, 99 s at 0.05", kStep6Ini, kWednesday, 72000, 99, 1.5, 0x1.70a3d70a3d70ap-4},
    {"x87: step 6, 197 s at 0.05", kStep6Ini, kWednesday, 72000, 197, 1.5, 0x1.5c28f5c28f5c3p-3},
    {"x87: step 10, 1 s at 0.09", kStep10Ini, kWednesday, 28800, 1, 1.5, 0x1.47ae147ae147bp-7},
    {"x87: step 10, 101 s at 0.33", kStep10Ini, kWednesday, 72000, 101, 1.5, 0x1.3851eb851eb85p-1},
    {"x87: step 10, 201 s at 0.09", kStep10Ini, kWednesday, 28800, 201, 1.5, 0x1.3d70a3d70a3d7p-2},
    {"x87: step 45, 1 s at 0.18", kStep45Ini, kWednesday, 28800, 1, 1.5, 0x1.0a3d70a3d70a4p-3},
    {"x87: step 45, 99 s at 0.02", kStep45Ini, kWednesday, 72000, 99, 1.5, 0x1.999999999999ap-5},
    {"x87: step 45, 197 s at 0.14", kStep45Ini, kWednesday, 0, 197, 1.5, 0x1.0f5c28f5c28f6p-1},

    // Office calendars: a holiday takes the weekend price, a workday the weekday's.
    {"08.03 on a Wednesday is a holiday", kOfficeCalendarIni, 44993, 28800, 61, 1.5, 1.00},
    {"a holiday from its first second", kOfficeCalendarIni, 44993, 0, 61, 1.5, 1.00},
    {"a holiday to its last second", kOfficeCalendarIni, 44993, 86399, 61, 1.5, 1.00},
    {"the last second before a holiday", kOfficeCalendarIni, 44992, 86399, 61, 1.5, 1.20},
    {"the first second after a holiday", kOfficeCalendarIni, 44994, 0, 61, 1.5, 1.20},
    {"column 2 on a holiday: its own weekend price", kOfficeCalendarIni, 44993, 28800, 61, 2.5,
     2.40},
    {"31.12.2025: a holiday of 2026 only", kOfficeCalendarIni, 46022, 86399, 61, 1.5, 1.20},
    {"01.01.2026 at midnight", kOfficeCalendarIni, 46023, 0, 61, 1.5, 1.00},
    {"31.12.2026, a holiday of that year", kOfficeCalendarIni, 46387, 28800, 61, 1.5, 1.00},
    {"31.12.2027 is a Friday", kOfficeCalendarIni, 46752, 28800, 61, 1.5, 2.00},
    {"Monday 05.01.2026 is a holiday", kOfficeCalendarIni, 46027, 28800, 61, 1.5, 1.00},
    {"Saturday 01.11.2025 is a workday", kOfficeCalendarIni, 45962, 28800, 61, 1.5, 2.00},
    {"a workday in column 2", kOfficeCalendarIni, 45962, 28800, 61, 2.5, 4.80},
    {"the Sunday after a workday", kOfficeCalendarIni, 45963, 28800, 61, 1.5, 1.00},
    {"a Wednesday in no calendar", kOfficeCalendarIni, kWednesday, 28800, 61, 1.5, 2.00},
    {"a Saturday in no calendar", kOfficeCalendarIni, kSaturday, 28800, 61, 1.5, 1.00},
    {"every year's holiday after 2299 (08.03.2301)", kOfficeCalendarIni, 146530, 28800, 61, 1.5,
     1.00},
    {"every year's holiday before 1900 (08.03.1899)", kOfficeCalendarIni, -297, 28800, 61, 1.5,
     1.00},
    {"29.02 in a leap year", kLeapDayIni, 45351, 28800, 61, 1.5, 1.00},
    {"29.02: not 28.02 of a common year", kLeapDayIni, 45716, 28800, 61, 1.5, 2.00},
    {"29.02: not 01.03 of a common year", kLeapDayIni, 44986, 28800, 61, 1.5, 2.00},
    {"Days counts beside Days1", kContinuedIni, 45047, 28800, 61, 1.5, 1.00},
    {"Days1 continues Days", kContinuedIni, 44993, 28800, 61, 1.5, 1.00},
    {"Days2 continues Days1", kContinuedIni, 46185, 28800, 61, 1.5, 1.00},
    {"Days4 after a missing Days3 is not read", kContinuedIni, 46330, 28800, 61, 1.5, 2.00},
    {"a date after unreadable items", kUnreadableItemsIni, 44993, 28800, 61, 1.5, 1.00},
    {"1.1.26 is no date", kUnreadableItemsIni, 46023, 28800, 61, 1.5, 2.00},
    {"a year before 1900 is no date", kUnreadableItemsIni, -296, 28800, 61, 1.5, 2.00},
    {"a year after 2299 is no date", kUnreadableItemsIni, 146172, 28800, 61, 1.5, 2.00},
    {"a workday without its year is no date", kUnreadableItemsIni, 45962, 28800, 61, 1.5, 1.00},
    {"holiday and workday on a Saturday: the workday", kHolidayAndWorkdayIni, 45962, 28800, 61, 1.5,
     2.00},
    {"the same holiday on a Sunday of another year", kHolidayAndWorkdayIni, 46327, 28800, 61, 1.5,
     1.00},
    {"holiday and workday on a Wednesday: the workday", kHolidayAndWorkdayIni, kWednesday, 28800,
     61, 1.5, 2.00},
    {"a workday on a Wednesday changes nothing", kHolidayAndWorkdayIni, 45007, 28800, 61, 1.5,
     2.00},
    {"the calendar's last Friday, 29.12.2299", kCalendarEdgesIni, 146096, 28800, 61, 1.5, 1.00},
    {"01.01.2300, after the calendar's years", kCalendarEdgesIni, 146099, 28800, 61, 1.5, 1.00},
    {"01.01.1900, the calendar's first day", kCalendarEdgesIni, 2, 28800, 61, 1.5, 1.00},
    {"02.01.1900, a holiday of that year", kCalendarEdgesIni, 3, 28800, 61, 1.5, 1.00},
    {"03.01.1900 is a Wednesday", kCalendarEdgesIni, 4, 28800, 61, 1.5, 2.00},
    {"names match without regard to case", kOddSpellingIni, 44993, 28800, 61, 1.5, 1.00},
    {"an empty calendar changes nothing", kEmptyCalendarIni, 44993, 28800, 61, 1.5, 2.00},
};

}  // namespace zp::test

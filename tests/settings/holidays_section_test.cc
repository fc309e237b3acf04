/*
 * Checks how the [Holidays] section of a settings text becomes a calendar: how one item is judged,
 * which keys are read and in what order, what reaches the calendar, and that a save leaves the
 * section alone. Two tables drive the first two questions, each row being a text read afresh. A
 * bad item does not stop the reading: it stays in the list of items with its problem and is
 * missing from the calendar.
 */
#include "settings/holidays_section.h"

#include <gtest/gtest.h>

#include "settings/tariff_file.h"

#include <string>
#include <vector>

namespace zp {
namespace {

using P = HolidayItemProblem;

// One item in a section of its own: what it reads as.
struct ItemRow {
  const char* Name;
  const char* Line;  // the one line of the [Holidays] section
  const char* Text;  // the one item, as reported
  HolidayItemProblem Problem;
  // Year, month and day, with year 0 for a date of every year; not compared in rows that have a
  // problem.
  CivilDate Date;  // when it reads
};

// The shape is judged before the date: 01.01.26 is no date at all rather than a year out of range.
// Day and month need two digits, the year four, from 1900 to 2299. A yearly 29.02 is accepted, but
// with a year it must exist: 1900 divides by 100 and not by 400, so it has no such day, while 2000
// has.
const ItemRow kItemRows[] = {
    {"every year", "Days=08.03", "08.03", P::kNone, {0, 3, 8}},
    {"one year", "Days=31.12.2026", "31.12.2026", P::kNone, {2026, 12, 31}},
    {"blanks around", "Days=\t 08.03  ", "08.03", P::kNone, {0, 3, 8}},
    {"29.02 of every year", "Days=29.02", "29.02", P::kNone, {0, 2, 29}},
    {"29.02 of a leap year", "Days=29.02.2024", "29.02.2024", P::kNone, {2024, 2, 29}},
    {"29.02 of a common year", "Days=29.02.2025", "29.02.2025", P::kNoSuchDate, {}},
    {"29.02.1900: no leap year", "Days=29.02.1900", "29.02.1900", P::kNoSuchDate, {}},
    {"29.02.2000: a leap year", "Days=29.02.2000", "29.02.2000", P::kNone, {2000, 2, 29}},
    {"31.02", "Days=31.02", "31.02", P::kNoSuchDate, {}},
    {"31.04", "Days=31.04", "31.04", P::kNoSuchDate, {}},
    {"day 00", "Days=00.01", "00.01", P::kNoSuchDate, {}},
    {"month 13", "Days=01.13", "01.13", P::kNoSuchDate, {}},
    {"one-digit day, month and year", "Days=1.1.26", "1.1.26", P::kNotADate, {}},
    {"two-digit year", "Days=01.01.26", "01.01.26", P::kNotADate, {}},
    {"slashes", "Days=01/01", "01/01", P::kNotADate, {}},
    {"a sign", "Days=+1.01", "+1.01", P::kNotADate, {}},
    {"a blank inside", "Days=01. 01", "01. 01", P::kNotADate, {}},
    {"a word", "Days=New Year", "New Year", P::kNotADate, {}},
    {"1899", "Days=31.12.1899", "31.12.1899", P::kYearOutOfRange, {}},
    {"1900", "Days=01.01.1900", "01.01.1900", P::kNone, {1900, 1, 1}},
    {"2299", "Days=31.12.2299", "31.12.2299", P::kNone, {2299, 12, 31}},
    {"2300", "Days=01.01.2300", "01.01.2300", P::kYearOutOfRange, {}},
    {"a workday", "Workdays=01.11.2025", "01.11.2025", P::kNone, {2025, 11, 1}},
    {"a workday without its year", "Workdays=01.11", "01.11", P::kNeedsYear, {}},
    {"quotes around the value", "Days=\"08.03\"", "08.03", P::kNone, {0, 3, 8}},
};

TEST(HolidaysSection, EachItem) {
  for (const ItemRow& row : kItemRows) {
    SCOPED_TRACE(row.Name);
    const HolidayReading reading =
        ReadHolidaysFromText("[Holidays]\n" + std::string(row.Line) + "\n");
    ASSERT_EQ(reading.items.size(), 1u);
    EXPECT_EQ(reading.items[0].text, row.Text);
    EXPECT_EQ(reading.items[0].problem, row.Problem);
    if (row.Problem == P::kNone) {
      EXPECT_EQ(reading.items[0].date, row.Date);
    }
  }
}

// Which keys are read, and in which order.
struct KeysRow {
  const char* Name;
  const char* Text;
  // In the order they are read, which need not be the order in the text. A key with an empty value
  // is listed too.
  std::vector<std::string> Keys;
  // The items of all keys together, blank ones left out.
  std::size_t Items;
};

// Days is optional and stands outside the numbering, which starts at Days1 and ends at the first
// number missing: with Days1 and Days3, the second is not read.
const KeysRow kKeysRows[] = {
    {"no section", "[Parameters]\nRoundPeriod=60\n", {}, 0},
    {"an empty section", "[Holidays]\n", {}, 0},
    {"an empty value", "[Holidays]\nDays=\n", {"Days"}, 0},
    {"empty items are skipped", "[Holidays]\nDays=,08.03,, ,09.05,\n", {"Days"}, 2},
    {"Days, then Days1, Days2, then Workdays",
     "[Holidays]\nWorkdays=01.11.2025\nDays2=09.05\nDays1=08.03\nDays=01.01\n",
     {"Days", "Days1", "Days2", "Workdays"},
     4},
    {"Days1 without Days", "[Holidays]\nDays1=08.03\n", {"Days1"}, 1},
    {"a gap ends the numbers", "[Holidays]\nDays1=08.03\nDays3=09.05\n", {"Days1"}, 1},
    {"no Days1: Days2 is not read", "[Holidays]\nDays=01.01\nDays2=09.05\n", {"Days"}, 1},
    {"Days0 is not one of them", "[Holidays]\nDays0=01.01\n", {}, 0},
    {"numbers past one batch of keys",
     "[Holidays]\nDays1=01.01\nDays2=01.01\nDays3=01.01\nDays4=01.01\nDays5=01.01\n"
     "Days6=01.01\nDays7=01.01\nDays8=01.01\nDays9=01.01\nDays10=01.01\nDays11=01.01\n"
     "Days12=01.01\nDays13=01.01\nDays14=01.01\nDays15=01.01\nDays16=01.01\nDays17=02.01\n",
     {"Days1", "Days2", "Days3", "Days4", "Days5", "Days6", "Days7", "Days8", "Days9", "Days10",
      "Days11", "Days12", "Days13", "Days14", "Days15", "Days16", "Days17"},
     17},
    {"only the first copy of the section",
     "[Holidays]\nDays=01.01\n[Other]\n[holidays]\nDays1=08.03\n",
     {"Days"},
     1},
    {"only the first line of a key", "[Holidays]\nDays=01.01\nDAYS=08.03\n", {"Days"}, 1},
    {"a key without '=' is missing", "[Holidays]\nDays\nWorkdays=01.11.2025\n", {"Workdays"}, 1},
    // A text that never names the section is not read for it at all; the
    // name in any case or wherever it stands still is.
    {"the name in another case, among blanks", "[ hOLIDAYS ]\nDays=01.01\n", {"Days"}, 1},
    {"the name after a long text",
     "[Parameters]\n; holidayz, Holiday, HOLIDAY\nRoundPeriod=60\n[Holidays]\nDays=01.01\n",
     {"Days"},
     1},
    {"the name in a comment only",
     "; Holidays: none this year\n[Parameters]\nRoundPeriod=60\n",
     {},
     0},
    {"the name cut by a line end", "[Holi\ndays]\nDays=01.01\n", {}, 0},
    {"a text shorter than the name", "[Holi", {}, 0},
};

TEST(HolidaysSection, Keys) {
  for (const KeysRow& row : kKeysRows) {
    SCOPED_TRACE(row.Name);
    const HolidayReading reading = ReadHolidaysFromText(row.Text);
    EXPECT_EQ(reading.keys, row.Keys);
    EXPECT_EQ(reading.items.size(), row.Items);
    // Present means that a key was found: a section header with nothing below it does not count.
    EXPECT_EQ(reading.present, !row.Keys.empty());
  }
}

TEST(HolidaysSection, TheCalendarHoldsWhatReads) {
  const HolidayReading reading = ReadHolidaysFromText(
      "[Holidays]\nDays=09.05,08.03,31.02,08.03,31.12.2026,1.1.26\n"
      "Days1=15.03.2023,31.12.2026\nWorkdays=01.11.2025,01.11,15.03.2023\n");
  // Of the eleven items, 6 + 2 + 3, the calendar takes those without a problem. 08.03 is given
  // twice and held once. Dates with a year are day numbers counted from 30.12.1899, so 15.03.2023
  // is 45000 and 31.12.2026 is 46387; the first is both a holiday and a workday, and neither list
  // drops it.
  HolidayCalendar expected;
  expected.EveryYear = {{3, 8}, {5, 9}};
  expected.Holidays = {45000, 46387};
  expected.Workdays = {45000, 45962};
  EXPECT_EQ(reading.calendar, expected);
  EXPECT_EQ(reading.items.size(), 11u);
}

// A save writes the ten column values and nothing of the calendar: the
// section stays byte for byte, odd spellings, blanks and bad items too.
TEST(HolidaysSection, ASaveKeepsTheSectionByteForByte) {
  const std::string holidays =
      "[ holidays ]\r\n  Days = 01.01, 02.01 ,31.02\r\n; moved\r\nDays1=08.03\r\n"
      "Workdays=01.11.2025\r\n\r\n";
  const std::string text =
      "[Parameters]\r\nRoundPeriod=60\r\n" + holidays + "[Area1]\r\nMarkPrice=1.5\r\nPrice1=1\r\n";
  TTariffParams params{};
  LoadParamsFromText(text, '.', params);
  params.Area[0].Price[0] = 2.75;
  // The text has no [Area2], so the save has to add a section for this value.
  params.Area[1].MarkPrice = 2.5;
  const std::string saved = SaveParamsToText(text, params, '.', "\r\n");
  // Shows that the save did write something; otherwise an unchanged text would pass the next
  // check.
  ASSERT_NE(saved.find("Price1=2.75"), std::string::npos) << saved;
  // The lines on both sides are part of the search, so a line slipped in at either edge of the
  // section fails it too.
  EXPECT_NE(saved.find("[Parameters]\r\nRoundPeriod=60\r\n" + holidays + "[Area1]"),
            std::string::npos)
      << saved;
  EXPECT_EQ(ReadHolidaysFromText(saved).calendar, ReadHolidaysFromText(text).calendar);
}

}  // namespace
}  // namespace zp

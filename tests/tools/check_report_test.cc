/*
 * Checks which warnings the settings check gives, how they are worded and how the day and the
 * calendar are shown. Tables hold the cases: most texts go through CheckSettingsText, and the
 * report is compared as warning lines, as short "kind subject line" strings or as a whole golden
 * text. Independent loads through LoadParamsFromText and LoadParams confirm that the report holds
 * what the plug-in would read, and a separately written period rule confirms CutDay second by
 * second. The folder tests need files on disk and use a TempFolder.
 */
#include "tools/zonepricer/check/check_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "settings/tariff_file.h"
#include "tests/support/temp_folder.h"
#include "tools/zonepricer/check/check_command.h"
#include "tools/zonepricer/check/name_match.h"
#include "tools/zonepricer/check/shown_text.h"

namespace zp::tool {
namespace {

using zp::test::ReadFile;
using zp::test::TempFolder;
using zp::test::WriteFile;

// "data/x.ini" is a golden file of the settings tests, "check/x.ini" one of
// our own.
std::string InputPath(const std::string& file) {
  // The prefix is dropped but its slash kept: "data/basic.ini" from index 4 is "/basic.ini", and
  // "check/marks.ini" from index 5 is "/marks.ini". A name without the first prefix is taken to
  // have the second.
  if (file.rfind("data/", 0) == 0) return std::string(ZP_TEST_DATA_DIR) + file.substr(4);
  return std::string(ZP_CHECK_DATA_DIR) + file.substr(5);
}

// Gives the short form that the file table uses, so that those rows do not depend on the wording
// of the messages.
std::string Listed(const CheckWarning& w) {
  // Indexed by the numeric value of the warning's kind, so the names must stand in the order of
  // CheckWarningKind, one for each kind. A kind added to the enum needs its name at the same place
  // here, or later names shift and the last index runs past the table.
  static const char* const kKinds[] = {
      "other_separator",    "unreadable_value",   "replaced_value",      "title_cut",
      "title_comment",      "zero_mark",          "equal_marks",         "negative_price",
      "boundary_range",     "boundary_order",     "broken_header",       "misspelled_section",
      "unread_section",     "duplicate_section",  "misspelled_key",      "misplaced_key",
      "holiday_unreadable", "workday_on_weekday", "holiday_and_workday", "holiday_key_not_read",
      "duplicate_key",      "utf16_without_mark", "odd_byte_count",      "lone_surrogate",
  };
  std::string out = std::string(kKinds[static_cast<int>(w.kind)]) + " " + w.subject;
  if (w.line != 0) out += " (line " + std::to_string(w.line) + ")";
  return out;
}

// Keeps the report's order; comparing this list with a table row therefore checks order and number
// as well as content.
std::vector<std::string> ListedWarnings(const CheckReport& report) {
  std::vector<std::string> out;
  for (const CheckWarning& w : report.warnings) out.push_back(Listed(w));
  return out;
}

// The rules one at a time: each row is a small file and one warning line it
// must give, word for word, among its others.
struct RuleCase {
  const char* name;
  std::string text;
  // The user's decimal separator that the check is to assume; the same number can be right under
  // one and unreadable under the other.
  char separator;
  std::string expected;
};

const RuleCase kRuleCases[] = {
    {"comma under a point locale", "[Area1]\nMarkPrice=1,5\n", '.',
     "Area1.MarkPrice (line 2): \"1,5\" is written with ',' as the decimal separator, but the "
     "user's locale uses '.': it reads as 0 (the default), not as 1.5"},
    {"point under a comma locale", "[Area2]\nPrice3=0.25\n", ',',
     "Area2.Price3 (line 2): \"0.25\" is written with '.' as the decimal separator, but the "
     "user's locale uses ',': it reads as 0 (the default), not as 0,25"},
    {"inline comment in a number", "[Parameters]\nRoundPeriod=30 ; seconds\n", '.',
     "Parameters.RoundPeriod (line 2): \"30 ; seconds\" does not read as an integer, so 60 (the "
     "default) is used; a ';' or '#' after the value is part of it, not a comment"},
    {"a decimal where an integer belongs", "[Parameters]\nTimeBoundary2=20.0\n", '.',
     "Parameters.TimeBoundary2 (line 2): \"20.0\" does not read as an integer, so 0 (the default) "
     "is used"},
    {"charging step of 0", "[Parameters]\nRoundPeriod=0\n", '.',
     "Parameters.RoundPeriod (line 2): \"0\" is not a positive number of seconds, so 60 is used "
     "instead"},
    {"title over 255 bytes", "[Parameters]\nCol2label=" + std::string(300, 'x') + "\n", '.',
     "Parameters.Col2label (line 2): the title is 300 bytes long; only its first 255 are kept"},
    {"inline comment in a title", "[Parameters]\nCol1label=City ; column 1\n", '.',
     "Parameters.Col1label (line 2): the title ends in \"; column 1\": text after the value is "
     "part of it, not a comment"},
    {"zone mark missing", "[Area1]\nMarkPrice=1.5\n", '.',
     "Area2.MarkPrice: the zone mark is 0 (the key is missing), so column 2 never prices a call"},
    {"zone mark written as 0", "[Area1]\nMarkPrice=0\n", '.',
     "Area1.MarkPrice (line 2): the zone mark is 0, so column 1 never prices a call"},
    {"equal zone marks", "[Area1]\nMarkPrice=1.5\n[Area2]\nMarkPrice=1.50\n", '.',
     "Area1.MarkPrice (line 2): the same zone mark as Area2.MarkPrice (1.5): column 2 prices that "
     "zone, so column 1 never prices a call"},
    {"negative price", "[Area2]\nMarkPrice=2\nPrice2=-0.4\n", '.',
     "Area2.Price2 (line 3): -0.4 is negative: calls charged at it get a negative cost"},
    {"boundary past the day", "[Parameters]\nTimeBoundary1=7\nTimeBoundary2=19\nTimeBoundary3=25\n",
     '.',
     "Parameters.TimeBoundary3 (line 4): outside the hours 0..23: TimeBoundary3 = 25; the day is "
     "cut as: period 1 07:00-19:00, period 2 19:00-24:00, period 3 00:00-07:00"},
    {"boundaries not ascending",
     "[Parameters]\nTimeBoundary1=8\nTimeBoundary2=20\nTimeBoundary3=18\n", '.',
     "Parameters.TimeBoundary3 (line 4): the boundaries are not ascending (TimeBoundary1 = 8, "
     "TimeBoundary2 = 20, TimeBoundary3 = 18); the day is cut as: period 1 08:00-20:00, period 2 "
     "never, period 3 20:00-08:00"},
    {"no boundaries at all", "[Area1]\nMarkPrice=1\n", '.',
     "Parameters.TimeBoundary2: the boundaries are not ascending (TimeBoundary1 = 0 (missing), "
     "TimeBoundary2 = 0 (missing), TimeBoundary3 = 0 (missing)); the day is cut as: period 1 "
     "never, period 2 never, period 3 00:00-24:00"},
    {"key with a blank", "[Area1]\nPrice 1=1\n", '.',
     "\"Price 1\" in [Area1] (line 2): is never read; did you mean Price1? Area1.Price1 is "
     "missing, so 0 is used"},
    {"key misspelt", "[Parameters]\nTimeBoundery1=8\nTimeBoundary1=9\n", '.',
     "\"TimeBoundery1\" in [Parameters] (line 2): is never read; did you mean TimeBoundary1? "
     "Parameters.TimeBoundary1 is read from line 3"},
    {"letters swapped", "[Area2]\nPrcie3=1\n", '.',
     "\"Prcie3\" in [Area2] (line 2): is never read; did you mean Price3? Area2.Price3 is "
     "missing, so 0 is used"},
    {"section with a blank", "[Area 1]\nMarkPrice=1.5\nPrice1=1\n", '.',
     "[Area 1] (line 1): is never read, so its keys are never read: MarkPrice, Price1; did you "
     "mean [Area1]? There is no [Area1] in the file"},
    {"section misspelt while the real one exists", "[Area1]\n[Aera1]\nPrice2=1\n", '.',
     "[Aera1] (line 2): is never read, so its keys are never read: Price2; did you mean [Area1]? "
     "[Area1] is read from line 1"},
    {"control byte in a section name",
     "[\x1B"
     "Area1]\n",
     '.',
     "[\\x1bArea1] (line 1): is never read, so it holds no keys; did you mean [Area1]? There is "
     "no [Area1] in the file"},
    {"key in the wrong section", "[Parameters]\nPriceWE=1\n", '.',
     "\"PriceWE\" (line 2): stands in [Parameters], where it is never read; it belongs in [Area1] "
     "or [Area2]"},
    {"key before any header", "RoundPeriod=30\n[Parameters]\n", '.',
     "\"RoundPeriod\" (line 1): stands before the first header, where it is never read; it "
     "belongs in [Parameters]"},
    {"keys in a section of another name", "[Tariff]\nMarkPrice=1\nNote=x\n", '.',
     "[Tariff] (line 1): is no section the plug-in reads, so these keys in it are never read: "
     "MarkPrice"},
    {"header without ']'", "[Parameters]\n[Area1\nMarkPrice=1\n", '.',
     "\"[Area1\" (line 2): has no closing ']', so it starts no section: the lines after it stay in "
     "[Parameters]"},
    {"key twice", "[Area1]\nPrice1=1\nPRICE1=2\nprice1=3\n", '.',
     "Area1.Price1 (line 3): appears on lines 2, 3 and 4; only line 2 is read (\"1\")"},
    {"key twice, the first without '='", "[Area1]\nPrice1\nPrice1=2\n", '.',
     "Area1.Price1 (line 3): appears on lines 2 and 3; only line 2 is read, which has no '=', so "
     "the key is missing and 0 is used"},
    {"key many times",
     [] {
       std::string text = "[Area1]\n";
       for (int i = 0; i < 12; ++i) text += "Price1=" + std::to_string(i) + "\n";
       return text;
     }(),
     '.',
     "Area1.Price1 (line 3): appears on lines 2, 3, 4, 5, 6, 7, 8, 9 and 4 more; only line 2 is "
     "read (\"0\")"},
    {"section twice", "[Area2]\nMarkPrice=2\n[area2]\nPriceWE=1\nPrice1=2\n", '.',
     "[area2] (line 3): appears again (first at line 1); only the first copy is read, so its keys "
     "are never read: PriceWE, Price1"},
    {"holiday: no such day", "[Holidays]\nDays=08.03, 31.02\n", '.',
     "Holidays.Days (line 2): \"31.02\" is no date: there is no such day; it is left out of the "
     "calendar"},
    {"holiday: 29.02 of a common year", "[Holidays]\nDays=29.02.2025\n", '.',
     "Holidays.Days (line 2): \"29.02.2025\" is no date: there is no such day; it is left out of "
     "the calendar"},
    {"holiday: one digit and a short year", "[Holidays]\nDays1=1.1.26\n", '.',
     "Holidays.Days1 (line 2): \"1.1.26\" is no date: a date is DD.MM or DD.MM.YYYY, two digits "
     "for the day and the month and four for the year; it is left out of the calendar"},
    {"holiday: a year before 1900", "[Holidays]\nDays=08.03.1899\n", '.',
     "Holidays.Days (line 2): \"08.03.1899\" is no date: the year must lie in 1900..2299; it is "
     "left out of the calendar"},
    {"workday without its year", "[Holidays]\nWorkdays=01.11\n", '.',
     "Holidays.Workdays (line 2): \"01.11\" is no date: a moved workday needs its year, "
     "DD.MM.YYYY; it is left out of the calendar"},
    {"workday on a Wednesday", "[Holidays]\nWorkdays=15.03.2023\n", '.',
     "Holidays.Workdays (line 2): \"15.03.2023\" is a Wednesday, a working day anyway: it "
     "changes nothing"},
    {"holiday of every year and workday", "[Holidays]\nDays=01.11\nWorkdays=01.11.2025\n", '.',
     "Holidays.Workdays (line 3): \"01.11.2025\" is also a holiday (\"01.11\" in Holidays.Days); "
     "the workday wins: calls that day are priced as on a weekday"},
    {"holiday of one year and workday",
     "[Holidays]\nDays2=01.11.2025\nDays1=08.03\n"
     "Workdays=01.11.2025\n",
     '.',
     "Holidays.Workdays (line 4): \"01.11.2025\" is also a holiday (\"01.11.2025\" in "
     "Holidays.Days2); the workday wins: calls that day are priced as on a weekday"},
    {"numbered key after a gap", "[Holidays]\nDays1=08.03\nDays3=09.05\n", '.',
     "\"Days3\" in [Holidays] (line 3): is never read: Days1, Days2, ... are read in number order "
     "up to the first one missing, and Days2 is missing"},
    {"key of another name in [Holidays]", "[Holidays]\nHolidays=08.03\n", '.',
     "\"Holidays\" in [Holidays] (line 2): is never read; [Holidays] holds Days, Days1, Days2, "
     "... and Workdays"},
    {"calendar key without '='", "[Holidays]\nDays\n", '.',
     "\"Days\" in [Holidays] (line 2): has no '=', so it is never read"},
    {"calendar key twice", "[Holidays]\nDays=08.03\ndays=09.05\n", '.',
     "\"days\" in [Holidays] (line 3): appears again (first at line 2); only the first is read"},
    {"calendar section misspelt", "[Holiday]\nDays=08.03\n", '.',
     "[Holiday] (line 1): is never read, so its keys are never read: Days; did you mean "
     "[Holidays]? There is no [Holidays] in the file"},
    {"calendar section twice", "[Holidays]\nDays=08.03\n[holidays]\nDays1=09.05\n", '.',
     "[holidays] (line 3): appears again (first at line 1); only the first copy is read, so its "
     "keys are never read: Days1"},
};

std::vector<std::string> WarningLines(const CheckReport& report) {
  std::vector<std::string> lines;
  for (const CheckWarning& w : report.warnings) lines.push_back(FormatCheckWarning(w));
  return lines;
}

// Searches for the complete line, so one changed character fails the row, while further warnings
// that the small file causes do not. The failure message prints all the lines that were given.
TEST(CheckSettingsText, EachRuleSaysWhatFollows) {
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(c.name);
    const CheckReport report = CheckSettingsText(c.text, c.separator);
    const std::vector<std::string> lines = WarningLines(report);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.expected), lines.end())
        << "expected: " << c.expected << "\ngot: " << ::testing::PrintToString(lines);
    // One warning is enough for status 1, whatever its kind.
    EXPECT_EQ(CheckExitStatus(report), 1);
  }
}

// Files the check must pass as they stand: what the plug-in reads as the
// operator meant it gives no warning.
TEST(CheckSettingsText, NoFalseAlarms) {
  // Complete boundaries and both zone marks are shared by the rows, because a file that left them
  // out would be warned about for that reason alone.
  const std::string day = "TimeBoundary1=8\nTimeBoundary2=20\nTimeBoundary3=23\n";
  // Holds values that lie close to a rule without breaking it: a weekend price of 0 is no zero
  // mark, and -0 is not below zero, so it is no negative price.
  const std::string columns =
      "[Area1]\nMarkPrice=1.5\nPriceWE=0\n[Area2]\nMarkPrice=2.5\nPrice1=-0\n";
  // Each row is the harmless neighbour of a warning. A title of 255 bytes is just not cut, while
  // 300 are; ';' and '#' within a title are not taken for a comment; $14 and 0x17 are 20 and 23,
  // so with "8" the boundaries still ascend. An empty Days2 and an empty calendar section are
  // accepted as well.
  const struct {
    const char* name;
    std::string text;
  } kClean[] = {
      {"a plain tariff", "[Parameters]\n" + day + columns},
      {"names in any case, blanks around them",
       "[ parameters ]\n timeboundary1 = 8\nTIMEBOUNDARY2=20\nTimeBoundary3=23\n"
       "[AREA1]\nmarkprice=1.5\n[area2]\nMarkPrice = 2.5\n"},
      {"comment lines, even ones that look like keys",
       "; tariff\n[Parameters]\n" + day +
           "#RoundPeriod=30\n[Area1]\n;MarkPrice=9\nMarkPrice=1.5\n;Price 1=2\n"
           "[Area2]\nMarkPrice=2.5\n"},
      {"keys and sections of our own",
       "[Parameters]\n" + day + "Note=city zone\n" + columns + "[History]\nChanged=2024-01-01\n"},
      {"titles with ';' and '#' inside words",
       "[Parameters]\nCol1label=Town;City\nCol2label=Zone #2\n" + day + columns},
      {"quoted and hexadecimal values",
       "[Parameters]\nTimeBoundary1=\"8\"\nTimeBoundary2=$14\nTimeBoundary3=0x17\n"
       "RoundPeriod='30'\n[Area1]\nMarkPrice=\"1.5\"\n[Area2]\nMarkPrice=2.5\n"},
      {"a title of exactly 255 bytes",
       "[Parameters]\nCol1label=" + std::string(255, 't') + "\n" + day + columns},
      {"an office calendar",
       "[Parameters]\n" + day + columns +
           "[Holidays]\n; Russia's fixed holidays\n"
           "Days = 01.01,02.01,03.01,04.01,05.01,06.01,07.01,08.01,23.02,08.03,01.05,09.05,12.06,"
           "04.11\nDays1=31.12.2026, 29.02\nDays2=\nworkdays=01.11.2025\n"},
      {"an empty calendar", "[Parameters]\n" + day + columns + "[Holidays]\n"},
  };
  for (const auto& c : kClean) {
    SCOPED_TRACE(c.name);
    const CheckReport report = CheckSettingsText(c.text, '.');
    // The list must be wholly empty, unlike the rule test above, which looks for one line among
    // others.
    EXPECT_TRUE(report.warnings.empty()) << ::testing::PrintToString(WarningLines(report));
    EXPECT_EQ(CheckExitStatus(report), 0);
  }
}

// The settings files, the golden ones of the settings tests among them,
// against the warnings they give (kind, subject, line) and the exit status.
// Rows with a golden report also compare the whole text report with
// check_data/<row>.txt; run with ZP_UPDATE_CHECK_GOLDEN=1 to rewrite those
// after a deliberate change of wording, then review the difference.
struct FileCase {
  // Also the base name of the golden report. It must differ between rows even when they share an
  // input, as basic and basic_under_comma do, or one report would overwrite the other on an
  // update.
  const char* name;
  const char* file;
  char separator;
  // Set for rows whose complete text report is compared as well; the others check only the
  // warnings, the exit status and the loaded values.
  bool golden;
  // The full list in report order. An empty one also means that exit status 0 is expected.
  std::vector<std::string> warnings;
};

const FileCase kFileCases[] = {
    {"basic", "data/basic.ini", '.', true, {}},
    {"basic_under_comma",
     "data/basic.ini",
     ',',
     true,
     {"other_separator Area1.MarkPrice (line 10)", "other_separator Area1.PriceWE (line 11)",
      "other_separator Area1.Price2 (line 13)", "other_separator Area1.Price3 (line 14)",
      "other_separator Area2.MarkPrice (line 17)", "other_separator Area2.PriceWE (line 18)",
      "other_separator Area2.Price2 (line 20)", "other_separator Area2.Price3 (line 21)",
      "zero_mark Area1.MarkPrice (line 10)", "zero_mark Area2.MarkPrice (line 17)"}},
    {"empty",
     "data/empty.ini",
     '.',
     false,
     {"zero_mark Area1.MarkPrice", "zero_mark Area2.MarkPrice",
      "boundary_order Parameters.TimeBoundary2"}},
    {"blanks",
     "data/blanks.ini",
     '.',
     false,
     {"unreadable_value Parameters.TimeBoundary3 (line 6)",
      "unreadable_value Area1.Price2 (line 14)", "zero_mark Area2.MarkPrice",
      "boundary_order Parameters.TimeBoundary3 (line 6)",
      "misspelled_key \"Mark Price\" in [Area1] (line 10)"}},
    {"bom",
     "data/bom.ini",
     '.',
     false,
     {"zero_mark Area2.MarkPrice", "boundary_order Parameters.TimeBoundary2"}},
    {"case",
     "data/case.ini",
     '.',
     false,
     {"zero_mark Area2.MarkPrice", "boundary_order Parameters.TimeBoundary2"}},
    {"comments",
     "data/comments.ini",
     '.',
     true,
     {"title_comment Parameters.Col1label (line 6)",
      "unreadable_value Parameters.TimeBoundary1 (line 7)",
      "unreadable_value Area1.Price1 (line 13)", "unreadable_value Parameters.RoundPeriod (line 9)",
      "zero_mark Area2.MarkPrice", "boundary_order Parameters.TimeBoundary3"}},
    {"cr_only", "data/cr_only.ini", '.', false, {"zero_mark Area2.MarkPrice"}},
    {"decimals",
     "data/decimals.ini",
     '.',
     false,
     {"other_separator Area1.Price2 (line 5)", "unreadable_value Area2.Price1 (line 10)",
      "unreadable_value Area2.Price3 (line 12)", "negative_price Area1.PriceWE (line 3)",
      "boundary_order Parameters.TimeBoundary2"}},
    {"duplicates",
     "data/duplicates.ini",
     '.',
     true,
     {"boundary_order Parameters.TimeBoundary2", "duplicate_key Parameters.RoundPeriod (line 3)",
      "duplicate_key Parameters.Col1label (line 5)", "duplicate_section [Area1] (line 10)",
      "duplicate_section [Parameters] (line 13)"}},
    {"empty_values",
     "data/empty_values.ini",
     '.',
     false,
     {"unreadable_value Parameters.TimeBoundary1 (line 4)",
      "unreadable_value Area1.MarkPrice (line 7)", "unreadable_value Area1.PriceWE (line 8)",
      "unreadable_value Parameters.RoundPeriod (line 5)", "zero_mark Area1.MarkPrice (line 7)",
      "zero_mark Area2.MarkPrice", "boundary_order Parameters.TimeBoundary2"}},
    {"garbage",
     "data/garbage.ini",
     '.',
     false,
     {"zero_mark Area2.MarkPrice", "boundary_order Parameters.TimeBoundary2"}},
    {"headers",
     "data/headers.ini",
     '.',
     false,
     {"boundary_order Parameters.TimeBoundary2", "misspelled_section [Area1]x] (line 3)"}},
    {"hex", "data/hex.ini", '.', false, {"zero_mark Area1.MarkPrice", "zero_mark Area2.MarkPrice"}},
    {"hex_limits",
     "data/hex_limits.ini",
     '.',
     true,
     {"unreadable_value Parameters.TimeBoundary3 (line 4)",
      "unreadable_value Parameters.RoundPeriod (line 5)", "zero_mark Area1.MarkPrice",
      "zero_mark Area2.MarkPrice", "boundary_range Parameters.TimeBoundary1 (line 2)",
      "boundary_order Parameters.TimeBoundary2 (line 3)"}},
    {"long_title",
     "data/long_title.ini",
     '.',
     true,
     {"title_cut Parameters.Col1label (line 2)", "zero_mark Area1.MarkPrice",
      "zero_mark Area2.MarkPrice", "boundary_order Parameters.TimeBoundary2"}},
    {"mixed_line_ends", "data/mixed_line_ends.ini", '.', false, {"zero_mark Area2.MarkPrice"}},
    {"no_final_newline",
     "data/no_final_newline.ini",
     '.',
     false,
     {"zero_mark Area2.MarkPrice", "boundary_order Parameters.TimeBoundary2"}},
    {"nul_bytes",
     "data/nul_bytes.ini",
     '.',
     false,
     {"unreadable_value Parameters.TimeBoundary2 (line 5)",
      "unreadable_value Area1.PriceWE (line 10)", "zero_mark Area2.MarkPrice",
      "boundary_order Parameters.TimeBoundary2 (line 5)", "unread_section [Ar] (line 11)"}},
    {"out_of_range",
     "data/out_of_range.ini",
     '.',
     false,
     {"unreadable_value Parameters.TimeBoundary3 (line 4)",
      "unreadable_value Area1.MarkPrice (line 7)", "unreadable_value Area1.PriceWE (line 8)",
      "replaced_value Parameters.RoundPeriod (line 5)", "zero_mark Area1.MarkPrice (line 7)",
      "zero_mark Area2.MarkPrice", "boundary_range Parameters.TimeBoundary1 (line 2)",
      "boundary_order Parameters.TimeBoundary2 (line 3)"}},
    {"prologue",
     "data/prologue.ini",
     '.',
     true,
     {"zero_mark Area1.MarkPrice", "zero_mark Area2.MarkPrice",
      "boundary_order Parameters.TimeBoundary3", "misplaced_key \"MarkPrice\" (line 1)",
      "misplaced_key \"RoundPeriod\" (line 2)", "misplaced_key \"Col1label\" (line 3)",
      "unread_section [] (line 6)"}},
    {"quotes",
     "data/quotes.ini",
     '.',
     false,
     {"unreadable_value Parameters.TimeBoundary3 (line 6)",
      "unreadable_value Area1.Price1 (line 11)", "unreadable_value Area1.Price2 (line 12)",
      "unreadable_value Area2.MarkPrice (line 15)",
      "unreadable_value Parameters.RoundPeriod (line 7)", "zero_mark Area2.MarkPrice (line 15)",
      "boundary_order Parameters.TimeBoundary3 (line 6)"}},
    {"valueless",
     "data/valueless.ini",
     '.',
     true,
     {"zero_mark Area1.MarkPrice", "boundary_order Parameters.TimeBoundary2",
      "duplicate_key Parameters.RoundPeriod (line 3)",
      "duplicate_key Parameters.TimeBoundary1 (line 5)", "broken_header \"[Area1\" (line 6)",
      "misplaced_key \"MarkPrice\" (line 7)"}},
    {"cut_utf8", "check/cut_utf8.ini", '.', true, {"title_cut Parameters.Col1label (line 2)"}},
    {"marks",
     "check/marks.ini",
     '.',
     true,
     {"replaced_value Parameters.RoundPeriod (line 5)", "equal_marks Area1.MarkPrice (line 7)",
      "negative_price Area1.PriceWE (line 8)", "negative_price Area1.Price3 (line 11)"}},
    {"midnight",
     "check/midnight.ini",
     '.',
     true,
     {"boundary_range Parameters.TimeBoundary3 (line 4)"}},
    {"misspelled",
     "check/misspelled.ini",
     '.',
     true,
     {"misspelled_section [Parameter] (line 1)",
      "misspelled_key \"TimeBoundery1\" in [Parameters] (line 4)",
      "misspelled_key \"Round_Period\" in [Parameters] (line 7)",
      "misplaced_key \"MarkPrice\" (line 8)", "misspelled_section [Area 1] (line 9)",
      "misspelled_key \"Price 1\" in [Area1] (line 12)",
      "misspelled_key \"Prcie2\" in [Area1] (line 13)", "unread_section [Tariff] (line 27)"}},
    {"not_ascending",
     "check/not_ascending.ini",
     '.',
     true,
     {"boundary_order Parameters.TimeBoundary3 (line 4)"}},
    {"separators",
     "check/separators.ini",
     '.',
     true,
     {"other_separator Area1.MarkPrice (line 6)", "other_separator Area1.PriceWE (line 7)",
      "other_separator Area1.Price2 (line 9)", "other_separator Area1.Price3 (line 10)",
      "zero_mark Area1.MarkPrice (line 6)"}},
    {"separators_under_comma",
     "check/separators.ini",
     ',',
     true,
     {"other_separator Area2.MarkPrice (line 12)", "other_separator Area2.PriceWE (line 13)",
      "other_separator Area2.Price2 (line 15)", "other_separator Area2.Price3 (line 16)",
      "zero_mark Area2.MarkPrice (line 12)"}},
};

TEST(CheckSettingsText, SettingsFiles) {
  // Only the presence of the variable counts, not its value: setting it to 0 would rewrite the
  // golden files too.
  const bool update = std::getenv("ZP_UPDATE_CHECK_GOLDEN") != nullptr;
  for (const FileCase& c : kFileCases) {
    SCOPED_TRACE(c.name);
    // Makes a misplaced fixture stop the test with a clear cause, instead of comparing the
    // warnings of some other text with the row.
    ASSERT_TRUE(std::filesystem::exists(InputPath(c.file)));
    const std::string text = ReadFile(InputPath(c.file));
    const CheckReport report = CheckSettingsText(text, c.separator);
    EXPECT_EQ(ListedWarnings(report), c.warnings);
    EXPECT_EQ(CheckExitStatus(report), c.warnings.empty() ? 0 : 1);

    // The report holds the plug-in's own load, key for key.
    TTariffParams loaded{};
    // Loads the same text with the same separator directly, without the check in between, to have
    // something to compare the report with.
    const KeyReadings readings = LoadParamsFromText(text, c.separator, loaded);
    // Compares the whole title buffer and not just the string, so bytes after the terminator must
    // agree too. Both structures therefore need the same starting contents, which the braces on
    // `loaded` provide for this one.
    EXPECT_EQ(std::memcmp(report.params.Col1label, loaded.Col1label, sizeof loaded.Col1label), 0);
    EXPECT_EQ(std::memcmp(report.params.Area, loaded.Area, sizeof loaded.Area), 0);
    EXPECT_EQ(report.params.RoundPeriod, loaded.RoundPeriod);
    for (LoadedKey k : kAllLoadedKeys) {
      EXPECT_EQ(report.keys[k].reading.outcome, readings[k].outcome) << readings[k].key;
      EXPECT_EQ(report.keys[k].reading.used, readings[k].used) << readings[k].key;
      EXPECT_EQ(report.keys[k].line == 0, readings[k].outcome == KeyOutcome::kMissing)
          << readings[k].key;
    }

    if (!c.golden) continue;
    const std::string golden = std::string(ZP_CHECK_DATA_DIR) + "/" + c.name + ".txt";
    const std::string rendered = FormatCheckText(report);
    if (update) {
      // In update mode the new text is stored and not compared, so a run that rewrites the files
      // says nothing about whether the old ones matched. The warning lists above are checked in
      // both modes.
      WriteFile(golden, rendered);
    } else {
      EXPECT_EQ(rendered, ReadFile(golden)) << golden;
    }
  }
}

// The period rule of the pricing, written out independently: boundaries in
// seconds as wrapping 32-bit products, then the ordered tests.
int ExpectedPeriod(std::int32_t b1, std::int32_t b2, std::int32_t b3, std::int32_t t) {
  // The product is formed in 64 bits and then cut to 32, which avoids signed overflow, whose
  // result C++ leaves undefined. For 600000 hours it is 2160000000 s, more than an int32 holds,
  // and comes out as -2134967296.
  auto seconds = [](std::int32_t hours) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::int64_t>(hours) * 3600));
  };
  // The two ranges meet at the second boundary and cannot overlap, and all that they leave is
  // period 3. With 8, 20 and 18 at 21:00, t is 75600: not below 72000, so not period 1, and not
  // below 64800, so not period 2, which leaves 3.
  if (seconds(b1) <= t && t < seconds(b2)) return 1;
  if (seconds(b2) <= t && t < seconds(b3)) return 2;
  return 3;
}

// The begin belongs to the range and the end does not. When begin is not below end, the range goes
// over midnight: from 82800 to 28800 it holds 23:30 (84600) and 07:00 (25200) but not 08:00. Equal
// ends hold the whole day.
bool Contains(const TimeRange& r, std::int32_t t) {
  return r.begin < r.end ? (r.begin <= t && t < r.end) : (t >= r.begin || t < r.end);
}

struct DayCase {
  const char* name;
  // The boundaries in hours, as they stand in the settings; negative ones and ones beyond 23 are
  // allowed here on purpose.
  std::int32_t b1, b2, b3;
  // The exact text that DescribeDayCut must give, with "never" for a period without any time.
  const char* expected;
};

// Between them the rows make each period empty at least once. Period 3 is written up to 24:00 when
// another period starts the day and over midnight when none does. A boundary of -2 is -7200 s,
// which lies before the first second, so period 1 starts at 00:00. A first boundary of 25 is 90000
// s, which no second of the day reaches, so period 1 is empty.
const DayCase kDayCases[] = {
    {"ascending", 8, 20, 23, "period 1 08:00-20:00, period 2 20:00-23:00, period 3 23:00-08:00"},
    {"third before second", 8, 20, 18,
     "period 1 08:00-20:00, period 2 never, period 3 20:00-08:00"},
    {"all zero", 0, 0, 0, "period 1 never, period 2 never, period 3 00:00-24:00"},
    {"period 1 from midnight", 0, 12, 18,
     "period 1 00:00-12:00, period 2 12:00-18:00, period 3 18:00-24:00"},
    {"second runs to 24", 0, 12, 24, "period 1 00:00-12:00, period 2 12:00-24:00, period 3 never"},
    {"first after second", 20, 8, 23, "period 1 never, period 2 08:00-23:00, period 3 23:00-08:00"},
    {"equal first and second", 8, 8, 20,
     "period 1 never, period 2 08:00-20:00, period 3 20:00-08:00"},
    {"negative first", -2, 6, 22,
     "period 1 00:00-06:00, period 2 06:00-22:00, period 3 22:00-24:00"},
    {"beyond the day", 25, 20, 0, "period 1 never, period 2 never, period 3 00:00-24:00"},
    // 1193047 h = 4294969200 s, which wraps to 1904 s: 00:31:44.
    {"hours that wrap", 1193047, 20, 23,
     "period 1 00:31:44-20:00, period 2 20:00-23:00, period 3 23:00-00:31:44"},
    // INT32_MIN h wraps to 0 s and INT32_MAX h to -3600 s.
    {"extremes", INT32_MIN, INT32_MAX, 0, "period 1 never, period 2 never, period 3 00:00-24:00"},
};

// A file of thousands of mistakes keeps 200 warnings of a kind, then one
// that counts the rest exactly; other kinds are kept as they come.
TEST(CheckSettingsText, WarningsOfOneKindAreBounded) {
  // The bound is tested just below, exactly at and one above 200, where a comparison that is off
  // by one would show, and then far above it.
  const struct {
    const char* name;
    int misspelt;
    std::size_t kept;     // misspelled_key warnings that name their line
    std::string summary;  // "" when none
  } cases[] = {
      {"just under the bound", 199, 199, ""},
      {"at the bound", 200, 200, ""},
      {"one more", 201, 200, "and 1 more like this"},
      {"thousands more", 5000, 200, "and 4800 more like this"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "[Area1]\n";
    for (int i = 0; i < c.misspelt; ++i) text += "Pirce1=1\n";
    // A bound shared by all kinds would already be used up by the keys above, so these two show
    // that each kind is counted by itself.
    text += "[Area1\n[Area1\n";  // two broken headers after them
    const CheckReport report = CheckSettingsText(text, '.');
    // Pointers into the report's own list are kept, not copies, so that the last check can compare
    // positions. They stay valid because the report is const and outlives them.
    std::vector<const CheckWarning*> misspelt;
    std::size_t broken = 0;
    for (const CheckWarning& w : report.warnings) {
      if (w.kind == CheckWarningKind::kMisspelledKey) misspelt.push_back(&w);
      if (w.kind == CheckWarningKind::kBrokenHeader) ++broken;
    }
    EXPECT_EQ(broken, 2u);
    // The summary carries the same kind as the warnings it counts, so it adds one to their number.
    // For 5000 keys that makes 201: 200 kept and one that says 4800 more.
    ASSERT_EQ(misspelt.size(), c.kept + (c.summary.empty() ? 0 : 1));
    for (std::size_t i = 0; i < c.kept; ++i) {
      EXPECT_EQ(misspelt[i]->line, i + 2) << "the first ones are kept, in order";
    }
    if (!c.summary.empty()) {
      const CheckWarning& last = *misspelt.back();
      EXPECT_EQ(last.message, c.summary);
      // The summary belongs to no single line or key; with both left empty the formatted warning
      // is the bare message.
      EXPECT_EQ(last.line, 0u);
      EXPECT_EQ(last.subject, "");
      EXPECT_EQ(FormatCheckWarning(last), c.summary);
      // The warnings lie side by side in memory, so the next address means the next place in the
      // list. For 201 keys, the summary must follow directly after the 200th.
      EXPECT_EQ(&last, misspelt[c.kept - 1] + 1) << "the count follows the last one kept";
    }
  }
}

// The calendar as the report lists it: each date with its weekday, those of
// every year in this year and the next, and the day table's lines.
TEST(FormatCheckText, ShowsTheCalendar) {
  const std::string text = FormatCheckText(CheckSettingsText(
      "[Area1]\nMarkPrice=1.5\nPriceWE=0.5\n[Holidays]\nDays=08.03,29.02,31.12.2026,31.02\n"
      "Workdays=01.11.2025\n",
      '.', 2027));
  // Most entries include their blanks and the line end, so the column widths are checked as well.
  // The headline counts three holidays although four were written, since 31.02 is no date. In the
  // day table the holidays take Area1's weekend price, 0.5, and 0 for the other column, whose
  // section is missing.
  for (const char* expected : {
           "Calendar ([Holidays]): 3 holidays, 1 moved workday\n",
           "  holiday  08.03       line 5     every year; 2027: Monday; 2028: Wednesday\n",
           "  holiday  29.02       line 5     every year; none in 2027, not a leap year; 2028: "
           "Tuesday\n",
           "  holiday  31.12.2026  line 5     Thursday\n",
           "  workday  01.11.2025  line 6     Saturday\n",
           "  Holidays   3 dates of [Holidays]                   0.5         0\n",
           "  Workdays   1 moved date: the periods' prices\n",
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << "no line " << expected << "in\n" << text;
  }
  // The two blanks are what a calendar row has after its date. The warning also names 31.02, but
  // with a quote after it, so it does not match.
  EXPECT_EQ(text.find("31.02  "), std::string::npos) << "a date that does not read is listed";
}

TEST(FormatCheckText, AWeekendHolidayIsSaid) {
  const std::string text =
      FormatCheckText(CheckSettingsText("[Holidays]\nDays=08.03,07.03.2026\n", '.', 2026));
  // The remark belongs to one year only: 8 March is a Sunday in 2026 and a Monday in 2027, so it
  // stands after the first weekday alone.
  EXPECT_NE(text.find("2026: Sunday, a weekend day anyway; 2027: Monday\n"), std::string::npos)
      << text;
  // A date with its own year gets the same remark, here without a year in front of the weekday.
  EXPECT_NE(text.find("07.03.2026  line 2     Saturday, a weekend day anyway\n"), std::string::npos)
      << text;
}

TEST(FormatCheckText, NoCalendarNoCalendarLines) {
  const std::string text = FormatCheckText(CheckSettingsText("[Area1]\nMarkPrice=1.5\n", '.'));
  EXPECT_EQ(text.find("Calendar"), std::string::npos);
  // The word would occur in the calendar's headline and again in the day table's row, so its
  // absence covers both places.
  EXPECT_EQ(text.find("Holidays"), std::string::npos);
}

// Runs through all 86400 seconds for each row, because a range that is wrong by one second at a
// boundary would slip past a test of whole hours.
TEST(CutDay, MatchesThePricingAtEverySecond) {
  for (const DayCase& c : kDayCases) {
    SCOPED_TRACE(c.name);
    // All other settings stay zero; the cut under test is given nothing but the three boundaries.
    TTariffParams params{};
    params.TimeBoundary1 = c.b1;
    params.TimeBoundary2 = c.b2;
    params.TimeBoundary3 = c.b3;
    const DayCut day = CutDay(params);
    // Checks the wording apart from the ranges, so a failure shows whether the text or the cut
    // itself is wrong.
    EXPECT_EQ(DescribeDayCut(day), c.expected);
    for (std::int32_t t = 0; t < 86400; ++t) {
      const int expected = ExpectedPeriod(c.b1, c.b2, c.b3, t);
      // Periods count from 1 and the cut's array from 0, hence p - 1 below.
      for (int p = 1; p <= kPeriodCount; ++p) {
        const bool in = std::any_of(day[p - 1].begin(), day[p - 1].end(),
                                    [&](const TimeRange& r) { return Contains(r, t); });
        // Checked for all the periods at each second: the expected one must hold it and the others
        // must not, so the ranges neither overlap nor leave a gap. The assertion ends the test at
        // the first wrong second instead of reporting thousands.
        ASSERT_EQ(in, p == expected) << "second " << t << ", period " << p;
      }
    }
  }
}

TEST(CheckSettingsFolder, ReadsTheFileInitReads) {
  TempFolder dir;
  const std::string text = ReadFile(InputPath("check/misspelled.ini"));
  WriteFile(dir.File("ZonePricer.ini"), text);
  // This test runs under LC_ALL=C: the user's separator is '.'.
  const CheckReport expected = CheckSettingsText(text, '.');
  // With or without a final slash the folder must lead to the same path, without a doubled slash
  // in it.
  for (const std::string& folder : {dir.path(), dir.path() + "/"}) {
    SCOPED_TRACE(folder);
    const CheckReport report = CheckSettingsFolder(folder);
    EXPECT_EQ(report.path, dir.File("ZonePricer.ini"));
    EXPECT_EQ(report.file, SettingsFileStatus::kOk);
    EXPECT_EQ(report.separator, '.');
    // The file holds mistakes on purpose, so this compares a list with entries; a clean file would
    // make two empty lists agree too easily.
    EXPECT_EQ(ListedWarnings(report), ListedWarnings(expected));
    TTariffParams plugin{};
    // Loads by path through the settings library itself, which confirms that the check opened the
    // same file and read the same values.
    LoadParams(report.path, plugin);
    EXPECT_EQ(std::memcmp(report.params.Area, plugin.Area, sizeof plugin.Area), 0);
    EXPECT_EQ(report.params.TimeBoundary2, plugin.TimeBoundary2);
    EXPECT_EQ(CheckExitStatus(report), 1);
  }
}

// The first line of the text report for a title: how it reads on a terminal.
std::string TitleLine(const CheckReport& report) {
  // The key's name must occur in the report, since substr throws std::out_of_range when given npos
  // as its start. The piece returned ends before the line break.
  const std::string text = FormatCheckText(report);
  const std::size_t at = text.find("Parameters.Col1label");
  return text.substr(at, text.find('\n', at) - at);
}

// The same title is given in different encodings and must come out as the same UTF-8 text. In the
// row marked as UTF-8 the two bytes are not valid, so each is replaced by U+FFFD instead of being
// read as Windows-1251. In the last row the control byte is written as \x01 and the backslash is
// doubled, so that a real backslash cannot be taken for the start of an escape.
TEST(FormatCheckText, TitlesAreDecodedAsTheDialogsShowThem) {
  const struct {
    const char* name;
    std::string file;
    std::string shown;  // between the quotes
  } kCases[] = {
      {"Windows-1251", "[Parameters]\nCol1label=\xC3\xEE\xF0\xEE\xE4\n", "Город"},
      {"UTF-8 without a byte-order mark", "[Parameters]\nCol1label=Город\n", "Город"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[Parameters]\nCol1label=Город\n", "Город"},
      {"Windows-1251 in a file marked as UTF-8", "\xEF\xBB\xBF[Parameters]\nCol1label=\xC3\xEE\n",
       "\uFFFD\uFFFD"},
      {"control characters stay escaped", "[Parameters]\nCol1label=a\x01\\\n", "a\\x01\\\\"},
  };
  for (const auto& c : kCases) {
    const std::string line = TitleLine(CheckSettingsText(c.file, '.'));
    // The surrounding quotes are part of the search, so the complete title must match; a longer
    // one that merely contains the expected text does not pass.
    EXPECT_NE(line.find("\"" + c.shown + "\""), std::string::npos) << c.name << ": " << line;
  }
}

TEST(CheckSettingsFolder, FileThatCannotBeRead) {
  TempFolder dir;
  std::filesystem::create_directory(dir.File("folder_as_file"));
  // A folder that bears the settings file's name: something exists at the path but cannot be read
  // as a file, which must give a status other than the one for a missing file.
  std::filesystem::create_directory(dir.File("folder_as_file/ZonePricer.ini"));
  const struct {
    const char* name;
    std::string folder;
    SettingsFileStatus status;
  } kCases[] = {
      {"no such folder", dir.File("absent"), SettingsFileStatus::kMissing},
      {"no file in the folder", dir.path(), SettingsFileStatus::kMissing},
      {"a folder where the file should be", dir.File("folder_as_file"),
       SettingsFileStatus::kUnreadable},
      {"a path longer than the plug-in keeps", "/" + std::string(260, 'd'),
       SettingsFileStatus::kPathTooLong},
  };
  // The causes differ in status only. The exit status, the defaults and the day cut have to be the
  // same for each of them.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CheckReport report = CheckSettingsFolder(c.folder);
    EXPECT_EQ(report.file, c.status);
    EXPECT_EQ(CheckExitStatus(report), 2);
    // All the keys are missing here, yet the zero marks and boundaries are not warned about: the
    // file status already says why, and the warnings are kept for files that were read.
    EXPECT_TRUE(report.warnings.empty());
    // What the plug-in then uses: every default.
    EXPECT_STREQ(report.params.Col1label, "?");
    EXPECT_EQ(report.params.RoundPeriod, 60);
    for (const CheckedKey& k : report.keys) EXPECT_EQ(k.reading.outcome, KeyOutcome::kMissing);
    // Follows from the defaults: three boundaries of 0 leave periods 1 and 2 empty, so period 3
    // takes the whole day.
    EXPECT_EQ(DescribeDayCut(report.day), "period 1 never, period 2 never, period 3 00:00-24:00");
  }
}

}  // namespace
}  // namespace zp::tool

/*
 * Checks how call rows turn from text into numbers and how costs turn back into text. ParseHeader
 * finds the position of each column, and ParseCallLine uses those positions to pick and parse the
 * fields of a row. ParseCallValues starts later, from four values already split and ordered as
 * date, start, duration, zone. A refused input comes back as an empty optional, and the header and
 * row parsers also explain it in the error string. The tests are largely tables, whose failure
 * messages carry the case's name or text.
 */
#include "tools/zonepricer/callfile/call_csv.h"

#include <gtest/gtest.h>

#include <utility>

namespace zp::tool {
namespace {

// One of the parsers of a whole-number field: dates, start times, durations.
using WholeNumberParser = std::optional<std::int32_t> (*)(std::string_view);

TEST(CallCsv, ParsesTheFieldForms) {
  struct Case {
    WholeNumberParser parse;
    const char* text;
    std::int32_t expected;
  };
  // ParseDate takes both a calendar date and a plain day number, which may be negative: 1899-12-30
  // is day 0 and the day before it is -1. A start time is likewise a clock or a count of seconds,
  // 08:00:00 being 8 * 3600 = 28800.
  static const Case kCases[] = {
      {ParseDate, "2023-03-15", 45000},    {ParseDate, "1899-12-30", 0},
      {ParseDate, "1899-12-29", -1},       {ParseDate, "2024-02-29", 45351},
      {ParseDate, "45003", 45003},         {ParseDate, "-7", -7},
      {ParseStartTime, "08:00:00", 28800}, {ParseStartTime, "23:59:59", 86399},
      {ParseStartTime, "28799", 28799},    {ParseWholeNumber, "61", 61},
      {ParseWholeNumber, "+61", 61},       {ParseWholeNumber, "-61", -61},
  };
  // An empty optional never equals a number, so a text that is wrongly refused fails here too.
  for (const Case& c : kCases) EXPECT_EQ(c.parse(c.text), c.expected) << "\"" << c.text << "\"";
  static const std::pair<const char*, double> kZones[] = {
      {"1.5", 1.5}, {"2.50", 2.5}, {"-1", -1.0}, {"+2.5", 2.5}};
  // These prices are exact in binary, so they can be compared without a tolerance.
  for (const auto& [zone, expected] : kZones) {
    EXPECT_EQ(ParseZonePrice(zone), expected) << "zone \"" << zone << "\"";
  }
}

TEST(CallCsv, RejectsWhatIsNotAField) {
  struct Case {
    const char* name;
    WholeNumberParser parse;
    const char* text;
  };
  // The signed dates are ten characters long, as a proper date is, so a length check alone would
  // let them through: each position must hold a digit. 2147483648 is one more than INT32_MAX.
  static const Case kCases[] = {
      {"day that does not exist", ParseDate, "2023-02-29"},
      {"month 13", ParseDate, "2023-13-01"},
      {"date with slashes", ParseDate, "2023/03/15"},
      {"day number with junk", ParseDate, "45000x"},
      {"empty date", ParseDate, ""},
      {"hour 24", ParseStartTime, "24:00:00"},
      {"minute 60", ParseStartTime, "08:60:00"},
      {"one-digit minutes", ParseStartTime, "8:0:00"},
      {"three-digit hour", ParseStartTime, "008:00:00"},
      {"seconds without minutes", ParseStartTime, "8::00"},
      {"fractional duration", ParseWholeNumber, "61.5"},
      {"duration beyond 32 bits", ParseWholeNumber, "2147483648"},
      {"empty duration", ParseWholeNumber, ""},
      {"two signs", ParseWholeNumber, "+-5"},
      {"signed year", ParseDate, "-023-03-17"},
      {"signed month", ParseDate, "2023-+3-15"},
      {"signed hour", ParseStartTime, "+8:00:00"},
      {"negative zero hour", ParseStartTime, "-0:00:00"},
  };
  for (const Case& c : kCases) EXPECT_FALSE(c.parse(c.text).has_value()) << c.name;
  // The C library's strtod would accept nan, inf and 1e5, but a zone price is a plain decimal
  // number with at most one sign and a point, not a comma.
  for (const char* zone : {"", "1,5", "nan", "inf", "1.5x", "1e5", "abc", "+-1.5", "++1"}) {
    EXPECT_FALSE(ParseZonePrice(zone).has_value()) << "zone \"" << zone << "\"";
  }
}

// Numbers read a word at a time must mean what the byte-by-byte reader says,
// whatever the bytes before them hold (here digits, which must not count).
TEST(CallCsv, NumbersReadByTheWordAgreeWithTheByteReader) {
  // The lengths go to both sides of eight digits, the number that fills a 64-bit word. In ASCII
  // '/' comes just before '0' and ':' just after '9', so they catch a digit test that is off by
  // one.
  const char* const kTexts[] = {"0",        "7",         "86399",      "12345678", "00000001",
                                "99999999", "123456789", "2147483647", "+5",       "-5",
                                "5-",       "1x",        "x",          ":",        "/",
                                "8:00",     "8:00:00",   "15.03.2023", "1 2",      "\xB9"};
  // In the order date, start, duration, zone. Each text replaces one of the first three while the
  // others stay valid, so a refusal can come only from the field under test.
  const char* const kValid[4] = {"45000", "0", "60", "1.5"};
  for (const char* text : kTexts) {
    for (int field = 0; field < 3; ++field) {
      // The views below point into these strings, so the strings must live until both parses are
      // done.
      std::string buffers[4];
      std::string_view values[4];
      for (int i = 0; i < 4; ++i) {
        // The nines stand directly before the value, outside its view but readable. If the word
        // reader failed to mask them, "7" would come out as a larger number ending in 7.
        buffers[i] = std::string(kValueMargin, '9') + (i == field ? text : kValid[i]);
        values[i] = std::string_view(buffers[i]).substr(kValueMargin);
      }
      std::string error;
      // Each reader has its own memo, so nothing the first parse leaves behind can make the second
      // agree.
      ZoneMemo exact_memo, word_memo;
      const auto exact = ParseCallValues(values, false, exact_memo, error, ValueBytes::kExact);
      const auto by_word =
          ParseCallValues(values, false, word_memo, error, ValueBytes::kReadableMargin);
      // Both must accept or both refuse. Past this check, a value in exact means by_word has one
      // too, so both can be dereferenced below.
      ASSERT_EQ(by_word.has_value(), exact.has_value()) << text << " in field " << field;
      if (!exact) continue;
      EXPECT_EQ(by_word->day, exact->day) << text;
      EXPECT_EQ(by_word->start, exact->start) << text;
      EXPECT_EQ(by_word->duration, exact->duration) << text;
    }
  }
}

TEST(CallCsv, HeaderMayOrderColumnsAndCarryOthers) {
  std::string error;
  // Names match in any case and with blanks around them, and the carriage return of a Windows line
  // end is dropped. Positions count from 0 and include the unknown id column.
  const auto columns = ParseHeader(" Zone ,id,DATE,duration,start\r", error);
  ASSERT_TRUE(columns.has_value()) << error;
  EXPECT_EQ(columns->zone, 0u);
  EXPECT_EQ(columns->date, 2u);
  EXPECT_EQ(columns->duration, 3u);
  EXPECT_EQ(columns->start, 4u);
  // The row follows the header's order, and "call-17" under id is carried without being parsed.
  // 2023-03-18 is three days after day 45000, hence 45003.
  const auto row = ParseCallLine("2.5,call-17,2023-03-18,61,08:00:00", *columns, error);
  ASSERT_TRUE(row.has_value()) << error;
  EXPECT_EQ(row->day, 45003);
  EXPECT_EQ(row->start, 28800);
  EXPECT_EQ(row->duration, 61);
  EXPECT_EQ(row->zone, 2.5);

  EXPECT_FALSE(ParseHeader("date,start,zone", error).has_value());
  EXPECT_NE(error.find("duration"), std::string::npos);
}

// Russian spreadsheets and call-accounting exports name the columns in
// Russian, in any case, in UTF-8 or Windows-1251; the added cost column then
// takes the header's language and encoding.
TEST(CallCsv, HeaderNamesInEitherLanguage) {
  // Expected as the cost position when the header has no cost column.
  constexpr std::size_t kNo = CallColumns::kNoColumn;
  const struct {
    const char* name;
    std::string header;
    std::size_t date, start, duration, zone, cost;
    std::string_view cost_name;
  } kCases[] = {
      {"English", "date,start,duration,zone", 0, 1, 2, 3, kNo, "cost"},
      {"Russian, capitalised", "Дата,Время,Длительность,Зона", 0, 1, 2, 3, kNo, "Стоимость"},
      {"Russian, capitals and blanks", " ДАТА , НАЧАЛО ,ПРОДОЛЖИТЕЛЬНОСТЬ, МЕТКА ЗОНЫ ", 0, 1, 2, 3,
       kNo, "Стоимость"},
      {"Russian, small letters, quoted", "\"метка зоны\",\"дата\",\"начало\",\"длительность\"", 1,
       2, 3, 0, kNo, "Стоимость"},
      {"Russian with a priced column", "Дата,Время,Длительность,Зона,Стоимость", 0, 1, 2, 3, 4,
       "Стоимость"},
      {"Russian with an English cost", "Дата,Время,Длительность,Зона,cost", 0, 1, 2, 3, 4,
       "Стоимость"},
      {"English with a Russian cost", "date,start,duration,zone,СТОИМОСТЬ", 0, 1, 2, 3, 4, "cost"},
      {"mixed languages", "Дата,start,duration,zone", 0, 1, 2, 3, kNo, "Стоимость"},
      // Дата,Время,Длительность,Зона in Windows-1251
      {"Windows-1251",
       "\xC4\xE0\xF2\xE0,\xC2\xF0\xE5\xEC\xFF,\xC4\xEB\xE8\xF2\xE5\xEB\xFC\xED\xEE"
       "\xF1\xF2\xFC,\xC7\xEE\xED\xE0",
       0, 1, 2, 3, kNo, "\xD1\xF2\xEE\xE8\xEC\xEE\xF1\xF2\xFC"},
      // ДАТА,ВРЕМЯ,ДЛИТЕЛЬНОСТЬ,МЕТКА ЗОНЫ in Windows-1251
      {"Windows-1251 capitals",
       "\xC4\xC0\xD2\xC0,\xC2\xD0\xC5\xCC\xDF,\xC4\xCB\xC8\xD2\xC5\xCB"
       "\xDC\xCD\xCE\xD1\xD2\xDC,\xCC\xC5\xD2\xCA\xC0 \xC7\xCE\xCD\xDB",
       0, 1, 2, 3, kNo, "\xD1\xF2\xEE\xE8\xEC\xEE\xF1\xF2\xFC"},
      {"first of two date columns", "Дата,date,Время,Длительность,Зона", 0, 2, 3, 4, kNo,
       "Стоимость"},
  };
  // When a name occurs twice the first column is kept: with "Дата,date" the date is column 0, and
  // the start moves to 2.
  for (const auto& c : kCases) {
    std::string error;
    const auto columns = ParseHeader(c.header, error);
    ASSERT_TRUE(columns.has_value()) << c.name << ": " << error;
    EXPECT_EQ(columns->date, c.date) << c.name;
    EXPECT_EQ(columns->start, c.start) << c.name;
    EXPECT_EQ(columns->duration, c.duration) << c.name;
    EXPECT_EQ(columns->zone, c.zone) << c.name;
    EXPECT_EQ(columns->cost, c.cost) << c.name;
    // The language follows the call columns, not an existing cost column: English names with
    // СТОИМОСТЬ still give "cost", while Дата beside three English names gives "Стоимость".
    EXPECT_EQ(CostColumnName(*columns), c.cost_name) << c.name;
  }
  // A name must match as a whole, so a longer name that contains it, a look-alike letter or a
  // doubled blank leaves the column missing.
  const struct {
    const char* name;
    const char* header;
    const char* named;  // the missing column's names, in the message
  } kRefused[] = {
      {"no duration", "Дата,Время,Зона", "\"duration\" or \"Длительность\""},
      {"a name inside another", "Дата,Время,Длительность звонка,Зона", "\"Длительность\""},
      {"a Latin letter among Cyrillic ones", "Дата,Время,Длительность,Зoна",
       "\"Зона\""},  // Latin o
      {"two blanks inside a name", "Дата,Время,Длительность,Метка  зоны", "\"Метка зоны\""},
  };
  for (const auto& c : kRefused) {
    // A fresh string for each case, so a message from an earlier one cannot satisfy the search
    // below.
    std::string error;
    EXPECT_FALSE(ParseHeader(c.header, error).has_value()) << c.name;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.name << ": " << error;
  }
}

TEST(CallCsv, DurationsInSecondsOrAsAClock) {
  // The first part of a clock may be any size, but each later part needs two digits below 60.
  // 1:02:03 is 3600 + 120 + 3 = 3723. The largest is 596523 * 3600 + 14 * 60 + 7 = 2147483647, so
  // one more second overflows 32 bits and is refused.
  const struct {
    const char* name;
    const char* text;
    std::optional<std::int32_t> seconds;
  } kCases[] = {
      {"whole seconds", "61", 61},
      {"H:MM:SS", "1:02:03", 3723},
      {"HH:MM:SS", "01:02:03", 3723},
      {"past a day", "25:00:00", 90000},
      {"M:SS", "1:05", 65},
      {"MM:SS", "12:05", 725},
      {"minutes past an hour", "75:00", 4500},
      {"zero", "0:00:00", 0},
      {"the largest", "596523:14:07", INT32_MAX},
      {"one second too many", "596523:14:08", std::nullopt},
      {"seconds 60", "1:60", std::nullopt},
      {"minutes 60", "1:60:00", std::nullopt},
      {"one-digit seconds", "1:5", std::nullopt},
      {"one-digit minutes", "1:2:03", std::nullopt},
      {"four parts", "1:02:03:04", std::nullopt},
      {"no hours", ":02:03", std::nullopt},
      {"no minutes", ":05", std::nullopt},
      {"a sign", "-1:05", std::nullopt},
      {"a fraction", "1:05.5", std::nullopt},
      {"blank inside", "1: 05", std::nullopt},
  };
  // Both sides are optionals, so a nullopt row demands a refusal and a number demands exactly that
  // value.
  for (const auto& c : kCases) EXPECT_EQ(ParseDuration(c.text), c.seconds) << c.name;
  // A row of a file reads them the same way, by the byte or by the word.
  for (const ValueBytes bytes : {ValueBytes::kExact, ValueBytes::kReadableMargin}) {
    // Read by the word, each value needs kValueMargin readable bytes before it.
    const std::string margin(kValueMargin, '.');
    // The strings own the margin and the value together. The views made from them skip the margin,
    // yet the bytes before each view remain readable.
    const std::string texts[4] = {margin + "45000", margin + "28800", margin + "1:02:03",
                                  margin + "1.5"};
    std::string_view values[4];
    for (int i = 0; i < 4; ++i) values[i] = std::string_view(texts[i]).substr(kValueMargin);
    ZoneMemo memo;
    std::string error;
    const auto call = ParseCallValues(values, false, memo, error, bytes);
    ASSERT_TRUE(call.has_value()) << error;
    EXPECT_EQ(call->duration, 3723);
  }
}

TEST(CallCsv, BadRowsNameTheField) {
  std::string error;
  const auto columns = ParseHeader("date,start,duration,zone", error);
  ASSERT_TRUE(columns.has_value());
  const struct {
    const char* name;
    const char* row;
  } kWrongFieldCounts[] = {
      {"a field missing", "2023-03-15,08:00:00,61"},
      // A zone price written with a decimal comma splits into two fields; it
      // must not be priced as zone 1 with the 5 carried along.
      {"a decimal comma in the zone", "2023-03-15,08:00:00,61,1,5"},
      {"an empty field at the end", "2023-03-15,08:00:00,61,1.5,"},
  };
  for (const auto& c : kWrongFieldCounts) {
    // Cleared so that the text found below must come from this row.
    error.clear();
    EXPECT_FALSE(ParseCallLine(c.row, *columns, error).has_value()) << c.name;
    EXPECT_NE(error.find("expected 4 fields"), std::string::npos) << c.name << ": " << error;
  }
  // This row has the right number of fields, so it gets as far as the start time. The message
  // gives the column and quotes the text as it stood in the row.
  EXPECT_FALSE(ParseCallLine("2023-03-15,8am,61,1.5", *columns, error).has_value());
  EXPECT_EQ(error, "bad start \"8am\"");
}

TEST(CallCsv, CostsHaveTwoDecimalsAndNoNegativeZero) {
  // Two decimals always, with no exponent and no digit grouping. 0.12 and 1234567.89 have no exact
  // binary form, so they also show the rounding to the nearest cent.
  EXPECT_EQ(FormatCost(2.0), "2.00");
  EXPECT_EQ(FormatCost(0.12), "0.12");
  // printf would write negative zero as "-0.00". The sign is dropped for zero but kept for a real
  // negative cost, as the next line shows.
  EXPECT_EQ(FormatCost(-0.0), "0.00");
  EXPECT_EQ(FormatCost(-1.5), "-1.50");
  EXPECT_EQ(FormatCost(1234567.89), "1234567.89");
}

}  // namespace
}  // namespace zp::tool

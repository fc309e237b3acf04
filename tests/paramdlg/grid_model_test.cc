// The grid model: cell texts of the tariff and the tariff read back from them.
#include "paramdlg/grid_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/example_tariff.h"
#include "tests/support/tariff_expect.h"

namespace zp {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Values on the edges of the cells' rounding: 0.125 and 2.675, on or just
// below a half at the second decimal, and 1.237; 30-second steps, which no
// cell shows.
TTariffParams RoundingTariff() {
  TTariffParams params = test::SampleTariff();
  // The initialiser goes mark, weekend price, then the three prices, while the grid shows the
  // weekend price in its last row. Column 1 therefore reads 0.13, 1.24, 0.13, 0.80, 0.50 from top
  // to bottom.
  params.Area[0] = {0.125, 0.5, {1.237, 0.125, 0.8}};
  params.Area[1].Price[1] = 2.675;
  params.Area[1].Price[2] = 1.5;
  params.RoundPeriod = 30;
  return params;
}

// Gives the grid as the operator first sees it. The false selects Windows-1251 titles; the
// separator is the decimal sign the cells are written with.
ParamGrid FilledGrid(const TTariffParams& params, char separator = '.') {
  ParamGrid grid;
  FillGridTitles(grid, params, false);
  FillGridValues(grid, params, separator);
  return grid;
}

// What must never change whatever the cells hold.
void ExpectNonColumnFieldsKept(const TTariffParams& before, const TTariffParams& after) {
  // The helper takes the two tariffs in the opposite order, the changed one first.
  test::ExpectSameNonColumnFields(after, before);
}

struct CellToFloatCase {
  const char* name;
  const char* text;
  std::optional<double> expected;  // no value: not a number
};

// Leading spaces are allowed, other blanks are not. The first comma is turned into a point before
// parsing, so "1,5,0" becomes "1.5,0" and fails at the second comma. A lone point counts as zero,
// but an exponent needs digits. A number too large gives no value, one too small gives zero.
const CellToFloatCase kCellToFloatCases[] = {
    {"empty text", "", 0.0},
    {"spaces only", "   ", 0.0},
    {"integer", "7", 7.0},
    {"leading zeros", "007.50", 7.5},
    {"leading spaces", "  1.5", 1.5},
    {"plus sign", "+2", 2.0},
    {"minus sign", "-2.5", -2.5},
    {"point", "2.75", 2.75},
    {"comma", "2,75", 2.75},
    {"only the first comma becomes a point", "1,5,0", std::nullopt},
    {"comma then point", "1,5.0", std::nullopt},
    {"nothing after the point", "3.", 3.0},
    {"nothing before the point", ".5", 0.5},
    {"lone point", ".", 0.0},
    {"lone comma", ",", 0.0},
    {"sign and point", "-.", 0.0},
    {"sign alone", "-", std::nullopt},
    {"exponent", "1.5E3", 1500.0},
    {"small e, negative exponent", "1e-2", 0.01},
    {"exponent with plus", "2E+2", 200.0},
    {"exponent after a lone point", ".E2", 0.0},
    {"exponent letter without digits", "1.5E", std::nullopt},
    {"exponent sign without digits", "1E+", std::nullopt},
    {"exponent without mantissa", "E5", std::nullopt},
    {"trailing space", "1.5 ", std::nullopt},
    {"leading tab", "\t1", std::nullopt},
    {"space after the sign", "- 1", std::nullopt},
    {"space inside", "1 000", std::nullopt},
    {"letters", "abc", std::nullopt},
    {"letters after digits", "1.5abc", std::nullopt},
    {"hexadecimal", "0x10", std::nullopt},
    {"infinity", "INF", std::nullopt},
    {"not a number", "nan", std::nullopt},
    {"many digits round to nearest", "0.1000000000000000055511151231257827", 0.1},
    {"largest double", "1.7976931348623157E308", std::numeric_limits<double>::max()},
    {"beyond a double", "1E400", std::nullopt},
    {"beyond a double, negative", "-1E400", std::nullopt},
    {"huge exponent", "1E99999999999999999999", std::nullopt},
    {"zero with a huge exponent", "0E99999999999999999999", 0.0},
    {"below a double", "1E-400", 0.0},
    {"tiny with a huge negative exponent", "1E-99999999999999999999", 0.0},
    {"subnormal", "5E-324", std::numeric_limits<double>::denorm_min()},
};

TEST(CellToFloatTest, Grammar) {
  for (const auto& c : kCellToFloatCases) {
    SCOPED_TRACE(c.name);
    const std::optional<double> result = CellToFloat(c.text);
    // An ASSERT, so that the comparison below does not read an optional that is empty on one side.
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << "text \"" << c.text << "\"";
    if (result) {
      EXPECT_EQ(*result, *c.expected) << "text \"" << c.text << "\"";
    }
  }
}

TEST(CellToFloatTest, SignOfZeroIsKept) {
  // EXPECT_EQ cannot see this, as -0.0 equals 0.0; the sign bit has to be asked for. It must
  // survive even when a negative number is too small and becomes zero.
  EXPECT_TRUE(std::signbit(*CellToFloat("-0")));
  EXPECT_TRUE(std::signbit(*CellToFloat("-1E-400")));
  EXPECT_FALSE(std::signbit(*CellToFloat("0")));
}

struct FormatCase {
  const char* name;
  double value;
  char separator;
  const char* text;
};

// A value is first rounded to 18 significant digits, then to two decimals with halves away from
// zero. That lifts 1000.00499999999999545 to 1000.005 and so to 1000.01, while 2.675, stored as
// 2.67499999999999982, is still below the half and gives 2.67. From 1E18 on the exponent form is
// used.
const FormatCase kFormatCases[] = {
    {"two decimals", 1.5, '.', "1.50"},
    {"comma separator", 1.5, ',', "1,50"},
    {"zero", 0.0, '.', "0.00"},
    {"negative zero", -0.0, '.', "0.00"},
    {"half rounds away from zero", 0.125, '.', "0.13"},
    {"just below half rounds down", 2.675, '.', "2.67"},
    {"18 digits first: 1000.00499999999999545 is 1000.005", 1000.005, '.', "1000.01"},
    {"rounded", 1.237, '.', "1.24"},
    {"carry into a new digit", 9.996, '.', "10.00"},
    {"negative", -2.5, '.', "-2.50"},
    {"negative half away from zero", -0.125, '.', "-0.13"},
    {"negative rounding to zero has no sign", -0.001, '.', "0.00"},
    {"below a hundredth", 0.004999, '.', "0.00"},
    {"no thousands separators", 1234567.891, '.', "1234567.89"},
    {"largest double below 1E18", 999999999999999872.0, '.', "999999999999999872.00"},
    {"1E18 in exponent form", 1e18, '.', "1E18"},
    {"1E20", 1e20, '.', "1E20"},
    {"1.5E19", 1.5e19, '.', "1.5E19"},
    {"exponent form with comma", 1.5e19, ',', "1,5E19"},
    {"negative exponent form", -1.5e19, '.', "-1.5E19"},
    {"exponent form keeps 18 digits", 123456789012345685803008.0, '.', "1.23456789012345686E23"},
    {"largest double", std::numeric_limits<double>::max(), '.', "1.79769313486231571E308"},
    {"infinity", kInf, '.', "INF"},
    {"negative infinity", -kInf, '.', "-INF"},
    {"not a number", std::numeric_limits<double>::quiet_NaN(), '.', "NAN"},
};

TEST(FormatCellValueTest, Texts) {
  for (const auto& c : kFormatCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatCellValue(c.value, c.separator), c.text);
  }
}

TEST(FormatCellValueTest, ExponentFormReadsBack) {
  for (double value : {1e18, 1.5e19, -1.5e19, 123456789012345685803008.0}) {
    // Written with a comma and read again, to show that the reader accepts that sign in exponent
    // form too. The results are compared as texts, since the cell keeps 18 digits.
    const std::optional<double> back = CellToFloat(FormatCellValue(value, ','));
    ASSERT_TRUE(back.has_value()) << value;
    EXPECT_EQ(FormatCellValue(*back, '.'), FormatCellValue(value, '.'));
  }
}

TEST(FillGridTitlesTest, TitleRowAndColumn) {
  // The sample tariff's boundaries are 8, 20 and 23. Each price row runs from one boundary to the
  // next, and the third wraps round from the last to the first.
  const ParamGrid grid = FilledGrid(RoundingTariff());
  struct {
    int column, row;
    const char* text;
  } const expected[] = {
      {0, 0, ""},
      {1, 0, "Город"},
      {2, 0, "Межгород"},
      {0, 1, "Метка зоны"},
      {0, 2, "Цена 8:00-20:00"},
      {0, 3, "Цена 20:00-23:00"},
      {0, 4, "Цена 23:00-8:00"},
      {0, 5, "Выходные"},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(grid.Cell(e.column, e.row), e.text) << "cell " << e.column << "," << e.row;
  }
}

TEST(FillGridTitlesTest, TheNoteSaysWhatTheCalendarSets) {
  struct {
    const char* name;
    // The counts are 16-bit, so 32767 in the last row is the largest either can hold.
    std::int16_t holidays, workdays;
    const char* note;
  } const rows[] = {
      {"no calendar", 0, 0, ""},
      {"holidays only", 14, 0, "Праздников: 14, перенесённых рабочих дней: 0"},
      {"workdays only", 0, 2, "Праздников: 0, перенесённых рабочих дней: 2"},
      {"both", 15, 1, "Праздников: 15, перенесённых рабочих дней: 1"},
      {"the most counted", 32767, 32767, "Праздников: 32767, перенесённых рабочих дней: 32767"},
  };
  for (const auto& row : rows) {
    TTariffParams params = RoundingTariff();
    params.HolidayCount = row.holidays;
    params.WorkdayCount = row.workdays;
    // With both counts at zero the note is empty, which the dialog takes as nothing to show; one
    // nonzero count is enough for both numbers to appear.
    EXPECT_EQ(FilledGrid(params).Note(), row.note) << row.name;
  }
}

TEST(FillGridTitlesTest, BoundariesAsPlainIntegers) {
  TTariffParams params{};
  params.TimeBoundary1 = 0;
  // No range check and no padding apply to the hours: -3 is printed as it is, so its minus follows
  // the dash and gives "0:00--3:00".
  params.TimeBoundary2 = -3;
  params.TimeBoundary3 = 100;
  const ParamGrid grid = FilledGrid(params);
  EXPECT_EQ(grid.Cell(0, 2), "Цена 0:00--3:00");
  EXPECT_EQ(grid.Cell(0, 3), "Цена -3:00-100:00");
  EXPECT_EQ(grid.Cell(0, 4), "Цена 100:00-0:00");
  EXPECT_EQ(grid.Cell(1, 0), "");  // before Init the titles are empty
}

TEST(FillGridValuesTest, ValueCells) {
  const ParamGrid grid = FilledGrid(RoundingTariff());
  const char* const column1[] = {"0.13", "1.24", "0.13", "0.80", "0.50"};
  const char* const column2[] = {"2.50", "3.00", "2.67", "1.50", "0.75"};
  for (int row = 1; row <= 5; ++row) {
    // Row 1 holds the mark, rows 2 to 4 the prices and row 5 the weekend price; the arrays start
    // at row 1, hence the minus one.
    EXPECT_EQ(grid.Cell(1, row), column1[row - 1]) << "row " << row;
    EXPECT_EQ(grid.Cell(2, row), column2[row - 1]) << "row " << row;
    EXPECT_FALSE(grid.IsEdited(1, row));
  }
}

TEST(ReadGridValuesTest, OkWithoutEditsKeepsMarksAndRoundsPrices) {
  const TTariffParams before = RoundingTariff();
  TTariffParams params = before;
  // The grid is filled from the tariff before the tariff is written to. An unedited mark is
  // skipped, so 0.125 survives although its cell shows 0.13, but prices are read from their texts
  // even when unedited: 1.237 was shown as 1.24 and becomes 1.24.
  ReadGridValues(FilledGrid(params), params);
  // A mark must keep matching the host's zone price exactly.
  EXPECT_EQ(params.Area[0].MarkPrice, 0.125);
  EXPECT_EQ(params.Area[1].MarkPrice, 2.5);
  // Prices are stored as shown.
  EXPECT_EQ(params.Area[0].Price[0], 1.24);
  EXPECT_EQ(params.Area[0].Price[1], 0.13);
  EXPECT_EQ(params.Area[1].Price[1], 2.67);
  EXPECT_EQ(params.Area[0].PriceWE, 0.5);
  ExpectNonColumnFieldsKept(before, params);
}

TEST(ReadGridValuesTest, EditedMarkIsReadFromItsText) {
  TTariffParams params = RoundingTariff();
  ParamGrid grid = FilledGrid(params);
  // Only column 1's mark is edited, so its text is read, comma and all, while column 2's mark
  // keeps its stored value.
  grid.SetCell(1, kMarkRow, "1,5");
  ReadGridValues(grid, params);
  EXPECT_EQ(params.Area[0].MarkPrice, 1.5);
  EXPECT_EQ(params.Area[1].MarkPrice, 2.5);
}

TEST(ReadGridValuesTest, MarkTypedBackToItsShownTextCountsAsUnedited) {
  TTariffParams params = RoundingTariff();
  ParamGrid grid = FilledGrid(params);
  grid.SetCell(1, kMarkRow, "7");
  // Whether a cell is edited is decided by comparing its text with the one first shown, not by a
  // flag set on the first change. The mark therefore stays 0.125; reading the text would have made
  // it 0.13.
  grid.SetCell(1, kMarkRow, "0.13");
  ReadGridValues(grid, params);
  EXPECT_EQ(params.Area[0].MarkPrice, 0.125);
}

TEST(ReadGridValuesTest, CommaSeparatorRoundTrip) {
  TTariffParams params = RoundingTariff();
  params.Area[1].Price[2] = 1.5;
  ParamGrid grid = FilledGrid(params, ',');
  EXPECT_EQ(grid.Cell(2, 4), "1,50");
  grid.SetCell(2, 2, "2.75");  // a point typed under a comma locale
  grid.SetCell(2, 3, "2,75");
  // Unedited prices pass through comma texts here: "1,24" must read back as 1.24. Both signs are
  // accepted for typed values, whatever the grid was filled with.
  ReadGridValues(grid, params);
  EXPECT_EQ(params.Area[1].Price[2], 1.5);
  EXPECT_EQ(params.Area[1].Price[0], 2.75);
  EXPECT_EQ(params.Area[1].Price[1], 2.75);
  EXPECT_EQ(params.Area[0].Price[0], 1.24);
}

struct EditedCellCase {
  const char* name;
  const char* text;
  // Starting from 0.75 makes the outcomes distinguishable: 0 for an emptied cell, 0.75 again for
  // text that does not read.
  double expected;  // the weekend price of column 2 afterwards; it was 0.75
};

// Blanks at the end are dropped here although CellToFloat() refuses "1.5 ", so ReadGridValues()
// deals with them before parsing. An empty cell stores zero and does not count as unreadable.
const EditedCellCase kEditedCellCases[] = {
    {"emptied cell stores 0", "", 0.0},
    {"spaces only store 0", "  ", 0.0},
    {"leading spaces", "  2", 2.0},
    {"trailing spaces are dropped", "1.5  ", 1.5},
    {"trailing tab is dropped", "1.5\t", 1.5},
    {"letters keep the value", "abc", 0.75},
    {"trailing letters keep the value", "1.5 x", 0.75},
    {"beyond a double keeps the value", "1E400", 0.75},
    {"negative", "-1", -1.0},
};

TEST(ReadGridValuesTest, EditedCells) {
  for (const auto& c : kEditedCellCases) {
    SCOPED_TRACE(c.name);
    const TTariffParams before = RoundingTariff();
    TTariffParams params = before;
    ParamGrid grid = FilledGrid(params);
    grid.SetCell(2, kWeekendRow, c.text);
    ReadGridValues(grid, params);
    EXPECT_EQ(params.Area[1].PriceWE, c.expected);
    // The weekday price in the row above must not move when the weekend price is edited.
    EXPECT_EQ(params.Area[1].Price[2], 1.5);
    ExpectNonColumnFieldsKept(before, params);
  }
}

TEST(ReadGridValuesTest, UnreadableSeparatorKeepsEveryValue) {
  // Under a locale whose separator is neither a point nor a comma no cell
  // reads back: nothing the operator did not touch may change.
  TTariffParams params = RoundingTariff();
  ParamGrid grid = FilledGrid(params, ';');
  EXPECT_EQ(grid.Cell(1, 2), "1;24");
  // A typed value without a decimal sign still reads under this separator, so an edit works even
  // though the untouched cells do not read.
  grid.SetCell(2, 2, "4");
  ReadGridValues(grid, params);
  // Under a point this price would have become 1.24. "1;24" does not read, so the exact value
  // stays.
  EXPECT_EQ(params.Area[0].Price[0], 1.237);
  EXPECT_EQ(params.Area[1].Price[1], 2.675);
  EXPECT_EQ(params.Area[1].Price[0], 4.0);
}

TEST(ReadGridValuesTest, NonFiniteValuesSurvive) {
  TTariffParams params = RoundingTariff();
  params.Area[0].Price[0] = kInf;
  params.Area[1].MarkPrice = std::numeric_limits<double>::quiet_NaN();
  // The cells show "INF" and "NAN", which CellToFloat() does not take as numbers. The price is
  // kept because its text fails to read, the mark because it was not edited.
  ReadGridValues(FilledGrid(params), params);
  EXPECT_EQ(params.Area[0].Price[0], kInf);
  // NaN is unequal even to itself, so it cannot be checked with EXPECT_EQ.
  EXPECT_TRUE(std::isnan(params.Area[1].MarkPrice));
}

TEST(ReadGridValuesTest, GridNeverFilledCountsAsEdited) {
  TTariffParams params = RoundingTariff();
  ParamGrid grid;
  // Without a shown text to match, a value cell counts as edited, and its empty text reads as 0. A
  // grid must therefore be filled before it is read into a tariff, or the stored prices and marks
  // are replaced by zeros.
  EXPECT_TRUE(grid.IsEdited(1, kMarkRow));
  ReadGridValues(grid, params);
  EXPECT_EQ(params.Area[0].MarkPrice, 0.0);
  EXPECT_EQ(params.Area[1].PriceWE, 0.0);
}

TEST(ParamGridTest, CellsOutsideTheGrid) {
  ParamGrid grid;
  // Writes outside the three columns and six rows are ignored, and reads from there give an empty
  // text, so callers need not check the position first.
  grid.SetCell(3, 0, "x");
  grid.SetCell(0, 6, "x");
  grid.SetCell(-1, 1, "x");
  EXPECT_EQ(grid.Cell(3, 0), "");
  EXPECT_EQ(grid.Cell(-1, 1), "");
  // This grid was never filled, so its value cells count as edited; titles and positions outside
  // the grid do not, even then.
  EXPECT_FALSE(grid.IsEdited(0, 1));  // a title cell
  EXPECT_FALSE(grid.IsEdited(3, 1));
  EXPECT_TRUE(IsValueCell(2, 5));
  EXPECT_FALSE(IsValueCell(0, 5));
  EXPECT_FALSE(IsValueCell(1, 0));
}

TEST(FillGridTitlesTest, DecodesTitlesByTheFilesEncoding) {
  TTariffParams params{};
  std::strcpy(params.Col1label, "\xC3\xEE\xF0\xEE\xE4");  // "Город" in Windows-1251
  // Fills the title to its limit without writing a terminator of its own, to show that no byte of
  // it is lost.
  std::memset(params.Col2label, 'x', kTitleMaxBytes);     // a full-length title
  const ParamGrid grid = FilledGrid(params);
  EXPECT_EQ(grid.Cell(1, 0), "Город");
  EXPECT_EQ(grid.Cell(2, 0), std::string(kTitleMaxBytes, 'x'));

  // In a file marked as UTF-8 the same bytes are broken UTF-8, not letters.
  ParamGrid utf8_file;
  FillGridTitles(utf8_file, params, true);
  // Each of the five bytes turns into one replacement character; the title is neither dropped nor
  // cut at the first bad byte.
  EXPECT_EQ(utf8_file.Cell(1, 0), "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
  // This source is UTF-8, so the literal puts valid UTF-8 bytes into the title, and the same call
  // now decodes them.
  std::strcpy(params.Col1label, "Город");
  FillGridTitles(utf8_file, params, true);
  EXPECT_EQ(utf8_file.Cell(1, 0), "Город");
}

TEST(EditedValuesTest, NamesTheCellsTheOperatorChanged) {
  ParamGrid grid = FilledGrid(RoundingTariff());
  // Filling a grid is not an edit, although FillGridValues() writes every value cell.
  EXPECT_TRUE(EditedValues(grid).none());
  grid.SetCell(1, 1, "7");              // column 1's zone mark
  grid.SetCell(2, 4, "1");              // column 2's Price3
  grid.SetCell(2, 5, "2");              // column 2's weekend price
  grid.SetCell(1, 2, grid.Cell(1, 2));  // the same text again is no edit
  ColumnValueSet expected;
  // The bits do not follow the rows: in column 2 the weekend price is bit 6 and Price3 is bit 9,
  // though the weekend price stands below Price3 in the grid.
  expected[0] = true;  // Area1.MarkPrice
  expected[9] = true;  // Area2.Price3
  expected[6] = true;  // Area2.PriceWE
  EXPECT_EQ(EditedValues(grid), expected);
  EXPECT_TRUE(EditedValues(ParamGrid{}).all()) << "a grid never filled has every cell edited";
}

struct CellMarkCase {
  const char* name;
  const char* typed;  // into column 1's Price1, shown as "1,24"; null: left as shown
  bool unread;        // the value did not read from the file
  CellMarkKind mark;
  std::vector<std::string> tooltip_parts;  // each must be in the tooltip
};

// The tariff's value is 1.237, shown as "1,24". A note about an unread value holds only while the
// cell is as shown: typing a number over it clears the mark, and typing letters changes it to the
// one for text that is not a number.
const CellMarkCase kCellMarkCases[] = {
    {"a value as shown", nullptr, false, CellMarkKind::kNone, {}},
    {"a typed number", "2,75", false, CellMarkKind::kNone, {}},
    {"a point under a comma locale", "2.75", false, CellMarkKind::kNone, {}},
    {"trailing blanks, which OK drops", "2,75  ", false, CellMarkKind::kNone, {}},
    {"an emptied cell, which stores 0", "", false, CellMarkKind::kNone, {}},
    {"a currency after the number",
     "3,5 руб",
     false,
     CellMarkKind::kNotANumber,
     {"«3,5 руб» — не число", "останется прежнее значение: 1,24", "знак на этом компьютере: «,»"}},
    {"a space as thousands separator",
     "1 900",
     false,
     CellMarkKind::kNotANumber,
     {"«1 900» — не число", "1,24"}},
    {"a number beyond a double", "1E400", false, CellMarkKind::kNotANumber, {"«1E400»"}},
    {"a value that did not read from the file",
     nullptr,
     true,
     CellMarkKind::kUnreadFromFile,
     {"не прочитано: строка 12, «1.237»", "по умолчанию 1,24", "оставит эту строку файла",
      "знак на этом компьютере: «,»"}},
    {"that value typed over with a number", "5", true, CellMarkKind::kNone, {}},
    {"that value typed over with letters",
     "abc",
     true,
     CellMarkKind::kNotANumber,
     {"«abc» — не число"}},
};

TEST(CellMarkTest, MarksWhatOkCannotReadAndValuesTheFileDidNotGive) {
  const TTariffParams params = RoundingTariff();
  for (const CellMarkCase& c : kCellMarkCases) {
    SCOPED_TRACE(c.name);
    ParamGrid grid = FilledGrid(params, ',');
    // The note is set on the filled grid before anything is typed, so that the typed text has to
    // override it. 12 is the line number the tooltip must name.
    if (c.unread) grid.NoteUnreadValue(1, 2, {"1.237", 12});
    if (c.typed != nullptr) grid.SetCell(1, 2, c.typed);
    EXPECT_EQ(CellMark(grid, 1, 2), c.mark);
    const std::string tooltip = CellMarkText(grid, 1, 2);
    // The two functions must agree: there is a tooltip exactly when there is a mark.
    EXPECT_EQ(tooltip.empty(), c.mark == CellMarkKind::kNone) << tooltip;
    for (const std::string& part : c.tooltip_parts) {
      EXPECT_NE(tooltip.find(part), std::string::npos) << "no \"" << part << "\" in " << tooltip;
    }
    // A mark changes nothing OK stores.
    TTariffParams marked = params;
    TTariffParams plain = params;
    ReadGridValues(grid, marked);
    // A second grid gets the same typing but no note, so any difference in what is stored could
    // come only from the note.
    ParamGrid unnoted = FilledGrid(params, ',');
    if (c.typed != nullptr) unnoted.SetCell(1, 2, c.typed);
    ReadGridValues(unnoted, plain);
    // Compares the whole structure byte by byte, so a change in a field that no test names would
    // show as well. Both copies come from the same tariff.
    EXPECT_EQ(std::memcmp(&marked, &plain, sizeof marked), 0);
    // A note is not an edit either: the set of changed cells must be the same with and without it.
    EXPECT_EQ(EditedValues(grid), EditedValues(unnoted));
  }
  ParamGrid grid = FilledGrid(params, ',');
  grid.NoteUnreadValue(0, 2, {"x", 3});  // a title cell takes no note
  EXPECT_EQ(grid.UnreadValue(0, 2), nullptr);
  EXPECT_EQ(CellMark(grid, 0, 2), CellMarkKind::kNone);
  EXPECT_EQ(CellMark(grid, 1, 0), CellMarkKind::kNone) << "titles are never marked";
}

TEST(NoteUnreadValuesTest, EachValueGoesToItsCellDecodedAsTheTitles) {
  // The values are set by column and field, not by grid position; NoteUnreadValues() has to find
  // the row for each.
  UnreadValueTexts unread;
  unread[ColumnValueIndex(2, ColumnField::kPriceWE)] =
      UnreadValueText{"1,5 \xF0\xF3\xE1", 21};  // cp1251
  unread[ColumnValueIndex(1, ColumnField::kPrice2)] = UnreadValueText{"0.8", 13};
  ParamGrid grid = FilledGrid(test::SampleTariff(), ',');
  // The false has the same meaning as for FillGridTitles(): the bytes are Windows-1251, so the
  // last three become "руб".
  NoteUnreadValues(grid, unread, false);
  ASSERT_NE(grid.UnreadValue(2, kWeekendRow), nullptr);
  EXPECT_EQ(grid.UnreadValue(2, kWeekendRow)->text, "1,5 руб");
  EXPECT_EQ(grid.UnreadValue(2, kWeekendRow)->line, 21u);
  // kFirstPriceRow is the row of Price1, so Price2 stands one below it.
  ASSERT_NE(grid.UnreadValue(1, kFirstPriceRow + 1), nullptr);
  EXPECT_EQ(grid.UnreadValue(1, kFirstPriceRow + 1)->text, "0.8");
  // Counting over the whole grid shows that the two notes went to their own cells and nowhere
  // else.
  int noted = 0;
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column)
      noted += grid.UnreadValue(column, row) != nullptr;
  }
  EXPECT_EQ(noted, 2);
}

TEST(UnreadValuesTextTest, RoundTripForAnotherProcess) {
  UnreadValueTexts values;
  values[0] = UnreadValueText{"1.5", 10};
  // The tab is also the separator between the fields of a line, so the text must survive having
  // one inside it, and bytes must pass through undecoded.
  values[6] = UnreadValueText{"1,5\truble\xF0", 21};  // a tab and a byte that is not UTF-8
  // 4000000000 does not fit a signed 32-bit number, so the line number must be handled as unsigned
  // all the way.
  values[9] = UnreadValueText{std::string(1000, 'x'), 4000000000u};
  const UnreadValueTexts back = UnreadValuesFromText(UnreadValuesToText(values));
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(back[i].has_value(), values[i].has_value());
    // A value absent on both sides has nothing further to compare, and reading it would be
    // undefined.
    if (!values[i]) continue;
    EXPECT_EQ(back[i]->line, values[i]->line);
    // Texts are cut to 256 bytes on the way: the 1000 letters of entry 9 come back as 256, the
    // shorter ones whole.
    EXPECT_EQ(back[i]->text, values[i]->text.substr(0, 256));
  }
  // A line is an index, a line number and a text, with tabs between. The first four fail in turn:
  // an index that is not a number, an index of 12 that names no value, an empty line number, and
  // no text field. The last one reads as entry 1.
  const UnreadValueTexts garbage =
      UnreadValuesFromText("x\t1\ta\n12\t1\tb\n3\t\tc\n2\t5\n1\t7\tok");
  EXPECT_TRUE(garbage[1].has_value());
  EXPECT_EQ(garbage[1]->text, "ok");
  int kept = 0;
  for (const auto& value : garbage) kept += value.has_value();
  EXPECT_EQ(kept, 1) << "lines that do not read are skipped";
}

}  // namespace
}  // namespace zp

// Blocks of cells: the clipboard's text of a selection, and a spreadsheet's
// block pasted into the grid.
#include "paramdlg/cell_block.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/support/example_tariff.h"

namespace zp {
namespace {

// The whole grid as text: row 0 holds the column titles and column 0 the row captions, so value
// cells start at column 1, row 1. `separator` decides how the decimals are written.
ParamGrid FilledGrid(const TTariffParams& params, char separator) {
  ParamGrid grid;
  FillGridTitles(grid, params, false);
  FillGridValues(grid, params, separator);
  return grid;
}

TEST(CopyBlockTextTest, ShownTextsTabSeparated) {
  const ParamGrid grid = FilledGrid(test::SampleTariff(), ',');
  struct Case {
    const char* name;
    // Two opposite corners, each as column then row, in either order.
    CellBlock block;
    const char* line_end;
    std::string expected;
  };
  // Tabs part the cells and `line_end` parts the rows, with none after the last. A corner outside
  // the grid is pulled back to its edge, so {2, 5, 7, 9} is the one cell 2,5. The grid's own
  // corner cell is empty, hence the text that starts with a tab.
  const Case cases[] = {
      {"2 x 3 block of values, LF", {1, 1, 2, 3}, "\n", "1,50\t2,50\n1,00\t3,00\n0,80\t2,00"},
      {"the same with CRLF, corners given the other way round",
       {2, 3, 1, 1},
       "\r\n",
       "1,50\t2,50\r\n1,00\t3,00\r\n0,80\t2,00"},
      {"titles included", {0, 0, 1, 1}, "\n", "\tГород\nМетка зоны\t1,50"},
      {"one cell", {2, 5, 2, 5}, "\n", "0,75"},
      {"clipped to the grid", {2, 5, 7, 9}, "\n", "0,75"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CopyBlockText(grid, c.block, c.line_end), c.expected);
  }
}

TEST(ParseClipboardBlockTest, SpreadsheetText) {
  using Rows = std::vector<std::vector<std::string>>;
  struct Case {
    const char* name;
    std::string text;
    Rows expected;
  };
  // A quote counts only where it opens a cell; inside such a cell a doubled quote is one quote,
  // and tabs and line ends are plain text. One final line end closes the last row instead of
  // opening another, so "1\n\n" is two rows, the second with one empty cell.
  const Case cases[] = {
      {"empty", "", {}},
      {"a single value", "5", {{"5"}}},
      {"a single value with its line end", "5\r\n", {{"5"}}},
      {"3 x 2 with CRLF and a trailing line end",
       "1\t2\t3\r\n4\t5\t6\r\n",
       {{"1", "2", "3"}, {"4", "5", "6"}}},
      {"LF", "1\t2\n3\t4", {{"1", "2"}, {"3", "4"}}},
      {"only the last line end is dropped", "1\n\n", {{"1"}, {""}}},
      {"empty cells", "\t\n\t", {{"", ""}, {"", ""}}},
      {"quoted cells",
       "\"1,5\"\t\"a \"\"b\"\"\"\n\"x\ty\nz\"\t2",
       {{"1,5", "a \"b\""}, {"x\ty\nz", "2"}}},
      {"a quote inside an unquoted cell stays", "1\"5\t2", {{"1\"5", "2"}}},
      {"a lone CR stays in its cell", "1\r2", {{"1\r2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseClipboardBlock(c.text), c.expected);
  }
}

TEST(PasteBlockTest, OnlyValueCellsTakeTexts) {
  const ParamGrid shown = FilledGrid(test::SampleTariff(), ',');
  struct Case {
    const char* name;
    int column, row;
    std::vector<std::vector<std::string>> block;
    std::vector<std::tuple<int, int, std::string>> expected;  // cells that change
    CellBlock written;
  };
  // Texts land as they are, even "e", which is no number. `written` spans just the cells that took
  // a text: from the corner, only "9" and "e" reach value cells, so it is {1, 1, 2, 1}. It is all
  // zeros when nothing lands.
  const Case cases[] = {
      {"3 x 2 from column 1: the third column is dropped",
       1,
       2,
       {{"1", "2", "3"}, {"4", "5", "6"}},
       {{1, 2, "1"}, {2, 2, "2"}, {1, 3, "4"}, {2, 3, "5"}},
       {1, 2, 2, 3}},
      {"past the last row", 2, 5, {{"7"}, {"8"}}, {{2, 5, "7"}}, {2, 5, 2, 5}},
      {"from the corner: titles never change",
       0,
       0,
       {{"a", "b", "c"}, {"d", "9", "e"}},
       {{1, 1, "9"}, {2, 1, "e"}},
       {1, 1, 2, 1}},
      {"nothing lands", 0, 0, {{"a"}}, {}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy, so that no case sees what an earlier one pasted.
    ParamGrid grid = shown;
    const CellBlock written = PasteBlock(grid, c.column, c.row, c.block);
    EXPECT_EQ(written.Left(), c.written.Left());
    EXPECT_EQ(written.Top(), c.written.Top());
    EXPECT_EQ(written.Right(), c.written.Right());
    EXPECT_EQ(written.Bottom(), c.written.Bottom());
    // Goes over the whole grid, not just the listed cells, so a text that lands in a title or
    // outside the block fails too.
    for (int row = 0; row < kGridRows; ++row) {
      for (int column = 0; column < kGridColumns; ++column) {
        std::string expected = shown.Cell(column, row);
        for (const auto& [c_column, c_row, text] : c.expected) {
          if (c_column == column && c_row == row) expected = text;
        }
        EXPECT_EQ(grid.Cell(column, row), expected) << "cell " << column << "," << row;
      }
    }
  }
}

}  // namespace
}  // namespace zp

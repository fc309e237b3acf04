// The parameters grid without a toolkit: the cell texts the dialog shows and
// the rules that turn the tariff into those texts and back. Every view (Qt on
// Linux, Win32 on Windows) only copies these texts into its widgets and back,
// so all number and title rules are here and are tested without a display.
//
// Texts are UTF-8. Nothing here reads the locale, the environment or any
// global state: the decimal separator is always passed in. All functions are
// safe to call from any thread on distinct objects.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tariff/column_values.h"
#include "tariff/tariff_params.h"

namespace zp {

// The grid is addressed (column, row), both from 0, as the dialog numbers it.
// Row 0 and column 0 hold titles; columns 1..2 are the two tariff columns and
// rows 1..5 their zone mark, the three period prices and the weekend price.
inline constexpr int kGridColumns = 3;
inline constexpr int kGridRows = 6;
inline constexpr int kMarkRow = 1;
inline constexpr int kFirstPriceRow = 2;  // rows 2..4 hold Price[0..2]
inline constexpr int kWeekendRow = 5;

// True for the ten cells the operator may edit: columns 1..2, rows 1..5.
bool IsValueCell(int column, int row);

// A value of the settings file that did not read at the last load, so that
// its cell shows the default: the value's text as the file has it (UTF-8)
// and the number of its line.
struct TUnreadValue {
  std::string text;
  std::size_t line = 0;
};

// The ten column values that did not read at the last load, by
// ColumnValueIndex; each text as the file has it (bytes as in its titles).
struct TFileUnreadValue {
  std::string text;
  std::size_t line = 0;
};
using TUnreadValues = std::array<std::optional<TFileUnreadValue>, kColumnValueCount>;

// A 3 x 6 table of cell texts, plus, for each value cell, the text
// FillGridValues last put there, so that ReadGridValues can tell which cells
// the operator changed, and what the cell's mark has to tell.
class TParamGrid {
 public:
  // The cell's text; an empty text for a cell outside the grid.
  const std::string& Cell(int column, int row) const;

  // Replaces the cell's text. A cell outside the grid is ignored.
  void SetCell(int column, int row, std::string_view text);

  // True unless the cell still holds exactly the text FillGridValues wrote
  // into it. Every value cell counts as edited before FillGridValues; title
  // cells and cells outside the grid never do.
  bool IsEdited(int column, int row) const;

  // The text FillGridValues wrote into value cell (column, row); null
  // before it did and for other cells.
  const std::string* FilledText(int column, int row) const;

  // Records that the value shown in value cell (column, row) did not read
  // from the settings file. Other cells are ignored.
  void NoteUnreadValue(int column, int row, TUnreadValue unread);

  // What NoteUnreadValue recorded for the cell; null when nothing was.
  const TUnreadValue* UnreadValue(int column, int row) const;

  // The decimal separator FillGridValues wrote with ('.' before it ran).
  char DecimalSeparator() const { return decimal_separator_; }

 private:
  friend void FillGridValues(TParamGrid& grid, TTariffParams params, char decimal_separator);

  std::array<std::array<std::string, kGridRows>, kGridColumns> cells_;
  std::array<std::array<std::optional<std::string>, kGridRows>, kGridColumns> filled_;
  std::array<std::array<std::optional<TUnreadValue>, kGridRows>, kGridColumns> unread_;
  char decimal_separator_ = '.';
};

// Writes row 0 (cell (0,0) empty, then the two column titles decoded by
// TitleToUtf8, `utf8_file` saying whether the settings file they come from
// starts with a UTF-8 byte-order mark) and column 0 ("Метка зоны", the
// three "Цена %d:00-%d:00" period titles from the boundary hours,
// "Выходные"). Value cells are left as they are.
void FillGridTitles(TParamGrid& grid, TTariffParams params, bool utf8_file);

// Writes the ten value cells with FormatCellValue and remembers each text as
// the cell's unedited text. Title cells are left as they are.
// `decimal_separator` is the user's decimal separator, an ASCII character.
void FillGridValues(TParamGrid& grid, TTariffParams params, char decimal_separator);

// Notes each value of `unread` in its cell (NoteUnreadValue), its text
// decoded as TitleToUtf8 decodes titles, with `utf8_file` saying whether the
// file started with a UTF-8 byte-order mark.
void NoteUnreadValues(TParamGrid& grid, const TUnreadValues& unread, bool utf8_file);

// Reads the ten value cells into `params`, column 1 then column 2; titles,
// boundaries and RoundPeriod are not touched. Each cell is read with
// CellToFloat and, when that finds no number, once more with its trailing
// blanks dropped; when neither gives a number (letters, a number beyond the
// range of a double) the field keeps the value it had. A zone-mark cell the
// operator did not edit keeps the mark's exact value: a mark must equal the
// host's zone price to the last bit, and its two-decimal text is not it.
// Prices are always taken from their cells, that is as shown.
void ReadGridValues(const TParamGrid& grid, TTariffParams& params);

// The column values whose cells TParamGrid::IsEdited says the operator
// changed: what OK has to write even where the value never read.
ColumnValueSet EditedValues(const TParamGrid& grid);

// The marks a value cell can wear, so that the operator sees before OK what
// OK will do with it. A mark never changes what ReadGridValues stores.
enum class TCellMark {
  kNone,
  kNotANumber,  // the text does not read as a number (ReadGridValues' rules): OK keeps the old value
  kUnreadFromFile,  // unedited, showing a default because its text in the file did not read
};

TCellMark CellMark(const TParamGrid& grid, int column, int row);

// The Russian tooltip of a marked cell (UTF-8): what is wrong, which value
// OK keeps and which decimal separator this computer expects; for a value
// from the file also its text there and its line. Empty for kNone.
std::string CellMarkText(const TParamGrid& grid, int column, int row);

// A block of cells, corners included in any order: a range selection.
struct TCellBlock {
  int column1 = 1, row1 = kMarkRow;
  int column2 = 1, row2 = kMarkRow;

  int Left() const { return column1 < column2 ? column1 : column2; }
  int Right() const { return column1 < column2 ? column2 : column1; }
  int Top() const { return row1 < row2 ? row1 : row2; }
  int Bottom() const { return row1 < row2 ? row2 : row1; }
  bool Contains(int column, int row) const {
    return column >= Left() && column <= Right() && row >= Top() && row <= Bottom();
  }
  bool IsSingleCell() const { return column1 == column2 && row1 == row2; }
};

// The block's texts as the cells show them (titles included) for the
// clipboard: cells separated by tabs, rows by `line_end`, with no line end
// after the last row. Parts of the block outside the grid are left out.
std::string CopyBlockText(const TParamGrid& grid, const TCellBlock& block,
                          std::string_view line_end);

// Splits clipboard text into rows of cells as a spreadsheet writes it: cells
// at tabs, rows at CRLF or LF, one line end at the very end ignored; a cell
// that starts with a double quote is quoted (its doubled quotes read as one,
// and it may hold tabs and line ends). Empty text gives no rows.
std::vector<std::vector<std::string>> ParseClipboardBlock(std::string_view text);

// Writes `block` into the grid with its first cell at (column, row): only
// value cells take a text; whatever falls on a title cell or outside the
// grid is dropped. Returns the cells written, as a block (a single cell at
// (column, row) when none was).
TCellBlock PasteBlock(TParamGrid& grid, int column, int row,
                      const std::vector<std::vector<std::string>>& block);

// The text of one value cell: fixed notation with exactly two decimals after
// `decimal_separator`, rounded first to 18 significant digits (ties to even)
// and then at the second decimal with halves away from zero (0.125 gives
// 0.13, 2.675 gives 2.67); a value that rounds to zero has no minus sign; no
// thousands separators. Magnitudes from 1E18 on are written as one digit, the
// separator and the remaining digits (at most 18 in all) if any, "E" and the
// exponent (1E20, 1.5E19). Not-a-number and infinities, which no cell text
// reads back as a number, show as "NAN", "INF" and "-INF".
std::string FormatCellValue(double value, char decimal_separator);

// Converts one cell's text. The first "," is read as "."; then, with a point
// as the separator whatever the locale: optional leading spaces (the space
// character only), an optional sign, digits with an optional point (either
// side of it may be empty, a lone point reads as 0), an optional exponent
// ("E" or "e", an optional sign, at least one digit), and nothing after it,
// not even a space. An empty text or one of spaces only gives 0. Returns no
// value for any other text and for a number too large for a double; a
// number too small for one gives 0 or the nearest subnormal, with its sign.
std::optional<double> CellToFloat(std::string_view text);

}  // namespace zp

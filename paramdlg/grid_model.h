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
// its cell shows the default: the value's text and the number of its line.
// The text is the file's bytes (encoded as its titles are) where a load
// hands it on, UTF-8 once a grid holds it (NoteUnreadValues decodes it).
struct UnreadValueText {
  std::string text;
  std::size_t line = 0;
};

// The ten column values that did not read at the last load, by
// ColumnValueIndex, each text as the file has it.
using UnreadValueTexts = std::array<std::optional<UnreadValueText>, kColumnValueCount>;

// A 3 x 6 table of cell texts, plus, for each value cell, the text
// FillGridValues last put there, so that ReadGridValues can tell which cells
// the operator changed, and what the cell's mark has to tell.
class ParamGrid {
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
  // from the settings file; `unread.text` is UTF-8. Other cells are ignored.
  void NoteUnreadValue(int column, int row, UnreadValueText unread);

  // What NoteUnreadValue recorded for the cell; null when nothing was.
  const UnreadValueText* UnreadValue(int column, int row) const;

  // The decimal separator FillGridValues wrote with ('.' before it ran).
  char DecimalSeparator() const { return decimal_separator_; }

  // The line the form shows under the grid (CalendarNote), "" for none.
  const std::string& Note() const { return note_; }
  void SetNote(std::string_view note) { note_ = note; }

 private:
  friend void FillGridValues(ParamGrid& grid, TTariffParams params, char decimal_separator);

  std::array<std::array<std::string, kGridRows>, kGridColumns> cells_;
  std::array<std::array<std::optional<std::string>, kGridRows>, kGridColumns> filled_;
  std::array<std::array<std::optional<UnreadValueText>, kGridRows>, kGridColumns> unread_;
  char decimal_separator_ = '.';
  std::string note_;
};

// "Праздников: 15, перенесённых рабочих дней: 1": how many holidays and moved
// workdays the settings file's calendar sets, so that the operator knows
// they are in force; "" when it sets none.
std::string CalendarNote(const TTariffParams& params);

// Writes row 0 (cell (0,0) empty, then the two column titles decoded by
// TitleToUtf8, `utf8_file` saying whether the settings file they come from
// starts with a UTF-8 byte-order mark) and column 0 ("Метка зоны", the
// three "Цена %d:00-%d:00" period titles from the boundary hours,
// "Выходные"), and the grid's Note (CalendarNote). Value cells are left as
// they are.
void FillGridTitles(ParamGrid& grid, TTariffParams params, bool utf8_file);

// Writes the ten value cells with FormatCellValue and remembers each text as
// the cell's unedited text. Title cells are left as they are.
// `decimal_separator` is the user's decimal separator, an ASCII character.
void FillGridValues(ParamGrid& grid, TTariffParams params, char decimal_separator);

// Notes each value of `unread` in its cell (NoteUnreadValue), its text
// decoded as TitleToUtf8 decodes titles, with `utf8_file` saying whether the
// file started with a UTF-8 byte-order mark.
void NoteUnreadValues(ParamGrid& grid, const UnreadValueTexts& unread, bool utf8_file);

// `values` as text for another process, and back: one line per value, its
// index, line number and text separated by tabs. Each text keeps only its
// first 256 bytes (more than a tooltip quotes), so that the text stays
// small whatever the file holds. Lines that do not read are skipped.
std::string UnreadValuesToText(const UnreadValueTexts& values);
UnreadValueTexts UnreadValuesFromText(std::string_view text);

// Reads the ten value cells into `params`, column 1 then column 2; titles,
// boundaries and RoundPeriod are not touched. Each cell is read with
// CellToFloat and, when that finds no number, once more with its trailing
// blanks dropped; when neither gives a number (letters, a number beyond the
// range of a double) the field keeps the value it had. A zone-mark cell the
// operator did not edit keeps the mark's exact value: a mark must equal the
// host's zone price to the last bit, and its two-decimal text is not it.
// Prices are always taken from their cells, that is as shown.
void ReadGridValues(const ParamGrid& grid, TTariffParams& params);

// The column values whose cells ParamGrid::IsEdited says the operator
// changed: what OK has to write even where the value never read.
ColumnValueSet EditedValues(const ParamGrid& grid);

// The marks a value cell can wear, so that the operator sees before OK what
// OK will do with it. A mark never changes what ReadGridValues stores.
enum class CellMarkKind {
  kNone,
  kNotANumber,      // the text does not read as a number (ReadGridValues' rules): OK keeps the old
                    // value
  kUnreadFromFile,  // unedited, showing a default because its text in the file did not read
};

CellMarkKind CellMark(const ParamGrid& grid, int column, int row);

// The Russian tooltip of a marked cell (UTF-8): what is wrong, which value
// OK keeps and which decimal separator this computer expects; for a value
// from the file also its text there and its line. Empty for kNone.
std::string CellMarkText(const ParamGrid& grid, int column, int row);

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

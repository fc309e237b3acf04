// Blocks of grid cells: the dialog's range selection, and the text that
// carries a block to and from the clipboard as a spreadsheet writes it.
// No toolkit and no clipboard here: each view moves the text itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "paramdlg/grid_model.h"

namespace zp {

// A block of cells, corners included in any order: a range selection.
struct CellBlock {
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
std::string CopyBlockText(const ParamGrid& grid, const CellBlock& block, std::string_view line_end);

// Splits clipboard text into rows of cells as a spreadsheet writes it: cells
// at tabs, rows at CRLF or LF, one line end at the very end ignored; a cell
// that starts with a double quote is quoted (its doubled quotes read as one,
// and it may hold tabs and line ends). Empty text gives no rows.
std::vector<std::vector<std::string>> ParseClipboardBlock(std::string_view text);

// Writes `block` into the grid with its first cell at (column, row): only
// value cells take a text; whatever falls on a title cell or outside the
// grid is dropped. Returns the cells written, as a block (a single cell at
// (column, row) when none was).
CellBlock PasteBlock(ParamGrid& grid, int column, int row,
                     const std::vector<std::vector<std::string>>& block);

}  // namespace zp

/*
 * Turns a block of grid cells into tab-separated text and brings such text back. Copying clamps
 * the block to the grid and joins the cells. Pasting takes two steps: the text is first split into
 * rows, which may differ in length, and these are then written cell by cell from a start position.
 * No state is kept between calls; only the paste changes the grid.
 */
#include "paramdlg/cell_block.h"

#include <algorithm>

namespace zp {

std::string CopyBlockText(const ParamGrid& grid, const CellBlock& block,
                          std::string_view line_end) {
  std::string text;
  const int left = block.Left() < 0 ? 0 : block.Left();
  const int right = block.Right() >= kGridColumns ? kGridColumns - 1 : block.Right();
  // A block wholly above or below the grid ends with top greater than bottom, so no row is visited
  // and the text stays empty.
  const int top = block.Top() < 0 ? 0 : block.Top();
  const int bottom = block.Bottom() >= kGridRows ? kGridRows - 1 : block.Bottom();
  for (int row = top; row <= bottom; ++row) {
    if (row != top) text += line_end;
    for (int column = left; column <= right; ++column) {
      if (column != left) text += '\t';
      text += grid.Cell(column, row);
    }
  }
  return text;
}

std::vector<std::vector<std::string>> ParseClipboardBlock(std::string_view text) {
  if (text.ends_with("\r\n")) {
    text.remove_suffix(2);
  } else if (text.ends_with('\n')) {
    text.remove_suffix(1);
  }
  std::vector<std::vector<std::string>> rows;
  if (text.empty()) return rows;
  std::vector<std::string> row;
  std::string cell;
  std::size_t i = 0;
  bool cell_start = true;
  while (i < text.size()) {
    const char c = text[i];
    // A quote opens a quoted cell only as its first character; later ones are plain text. For
    // example, "a""b"c gives a"bc, and a missing closing quote lets the cell run to the end of the
    // text.
    if (cell_start && c == '"') {
      // A quoted cell runs to the quote that is not doubled.
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        cell += text[i++];
      }
      cell_start = false;
      continue;
    }
    cell_start = false;
    if (c == '\t') {
      row.push_back(std::move(cell));
      cell.clear();
      cell_start = true;
      ++i;
    } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      row.push_back(std::move(cell));
      cell.clear();
      rows.push_back(std::move(row));
      row.clear();
      cell_start = true;
      i += c == '\r' ? 2 : 1;
    } else {
      cell += c;
      ++i;
    }
  }
  // The last cell has no separator after it, so it is added here, even when empty: "a" and a tab
  // give two cells.
  row.push_back(std::move(cell));
  rows.push_back(std::move(row));
  return rows;
}

CellBlock PasteBlock(ParamGrid& grid, int column, int row,
                     const std::vector<std::vector<std::string>>& block) {
  CellBlock written{column, row, column, row};
  bool any = false;
  for (std::size_t r = 0; r < block.size(); ++r) {
    for (std::size_t c = 0; c < block[r].size(); ++c) {
      const int to_column = column + static_cast<int>(c);
      const int to_row = row + static_cast<int>(r);
      if (!IsValueCell(to_column, to_row)) continue;
      grid.SetCell(to_column, to_row, block[r][c]);
      // The first cell written replaces the initial block, which would otherwise stretch the
      // result to a start cell that was dropped.
      if (!any) written = {to_column, to_row, to_column, to_row};
      any = true;
      written = {std::min(written.Left(), to_column), std::min(written.Top(), to_row),
                 std::max(written.Right(), to_column), std::max(written.Bottom(), to_row)};
    }
  }
  return written;
}

}  // namespace zp

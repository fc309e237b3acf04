// How the string grid looks: where each cell stands in the grid window, at
// the grid's scale and row height, and how the cells are drawn (titles,
// the selected block, marked cells, the lines between them). Reads the
// grid's state, never changes it; GUI thread only.
#pragma once

#include <windows.h>

#include <string>

#include "paramdlg/win32/string_grid_win32.h"

namespace zp::win32 {

// Designed pixels between a cell's left edge and its text.
constexpr int kCellTextIndent = 2;

// A marked cell's background: a light red where the colours are the
// system's usual ones; under a high-contrast scheme the scheme's own
// tooltip colours, which it keeps apart from the window's. Either way the
// cell gets a frame in the text colour.
COLORREF MarkColour();
// The text and frame colour of a marked cell.
COLORREF MarkTextColour();

// The cell's rectangle in the grid's client area, without the lines after it.
RECT CellRect(const GridState& g, int column, int row);
// The cell under `at`, or (-1, -1); with `nearest`, the nearest cell.
POINT CellAt(const GridState& g, POINT at, bool nearest);

// The cell's text as the grid model shows it.
std::wstring CellText(const GridState& g, int column, int row);
// True when the grid model marks the cell.
bool IsMarked(const GridState& g, int column, int row);

// Draws the whole grid onto `dc` in g.font, marked cells on g.mark_brush.
void PaintGrid(const GridState& g, HDC dc);

}  // namespace zp::win32

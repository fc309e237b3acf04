/*
 * Computes where the cells stand, finds the cell at a point, and paints the grid from a GridState.
 * CellRect is the one source of geometry: hit testing in CellAt and drawing in PaintGrid both go
 * through it, so what is seen and what is clicked agree. Texts and marks are asked of the grid
 * model on each paint, and no layout is cached. The state's scale, row height, font and mark brush
 * must therefore be set before the first paint.
 */
#include "paramdlg/win32/grid_paint_win32.h"

#include "paramdlg/cell_block.h"
#include "paramdlg/form_layout.h"
#include "paramdlg/win32/wide_text_win32.h"

namespace zp::win32 {
namespace {

constexpr int kLine = kFormGridLineWidth;

// cbSize has to be filled in before the call, and a failed query counts as no high contrast.
bool HighContrast() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof contrast;
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

// A block of one cell is just the current cell, under the editor, and gets no highlight.
bool IsSelected(const GridState& g, int column, int row) {
  return !g.block.IsSingleCell() && g.block.Contains(column, row);
}

}  // namespace

COLORREF MarkColour() { return HighContrast() ? GetSysColor(COLOR_INFOBK) : RGB(255, 204, 204); }
COLORREF MarkTextColour() {
  return GetSysColor(HighContrast() ? COLOR_INFOTEXT : COLOR_WINDOWTEXT);
}

// Each earlier column and row adds its size plus one line: with rows 18 high and a line of 1, row
// 2 starts at 38.
RECT CellRect(const GridState& g, int column, int row) {
  int left = 0;
  for (int c = 0; c < column; ++c) left += g.scale(kFormColumnWidths[c]) + kLine;
  const int top = row * (g.row_height + kLine);
  return {left, top, left + g.scale(kFormColumnWidths[column]), top + g.row_height};
}

POINT CellAt(const GridState& g, POINT at, bool nearest) {
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      RECT cell = CellRect(g, column, row);
      // The lines right of and below a cell count as part of it, so a click on a line still hits a
      // cell.
      cell.right += kLine;
      cell.bottom += kLine;
      if (PtInRect(&cell, at)) return {column, row};
    }
  }
  if (!nearest) return {-1, -1};
  const RECT last = CellRect(g, kGridColumns - 1, kGridRows - 1);
  POINT cell{0, 0};
  // The last column that starts at or before the point wins; left of the grid it stays column 0.
  // Rows work the same way.
  for (int column = 0; column < kGridColumns; ++column) {
    if (at.x >= CellRect(g, column, 0).left) cell.x = column;
  }
  for (int row = 0; row < kGridRows; ++row) {
    if (at.y >= CellRect(g, 0, row).top) cell.y = row;
  }
  if (at.x > last.right) cell.x = kGridColumns - 1;
  if (at.y > last.bottom) cell.y = kGridRows - 1;
  return cell;
}

std::wstring CellText(const GridState& g, int column, int row) {
  return Utf8ToWide(g.grid->Cell(column, row));
}

bool IsMarked(const GridState& g, int column, int row) {
  return CellMark(*g.grid, column, row) != CellMarkKind::kNone;
}

void PaintGrid(const GridState& g, HDC dc) {
  RECT client;
  GetClientRect(g.window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  const HGDIOBJ old_font = SelectObject(dc, g.font);
  SetBkMode(dc, TRANSPARENT);
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      RECT cell = CellRect(g, column, row);
      // The line to the right of and below every cell, title cells and the
      // last row and column included.
      RECT right{cell.right, cell.top, cell.right + kLine, cell.bottom + kLine};
      RECT below{cell.left, cell.bottom, cell.right + kLine, cell.bottom + kLine};
      FillRect(dc, &right, GetSysColorBrush(COLOR_BTNSHADOW));
      FillRect(dc, &below, GetSysColorBrush(COLOR_BTNSHADOW));
      const bool fixed = row == 0 || column == 0;
      const bool selected = IsSelected(g, column, row);
      const bool marked = IsMarked(g, column, row);
      // Selection wins over the title look, and that over the mark's background. A marked cell
      // that is selected keeps its frame, drawn in the highlight's text colour so that it stays
      // visible.
      int text_colour = fixed ? COLOR_BTNTEXT : COLOR_WINDOWTEXT;
      if (selected) {
        FillRect(dc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
        text_colour = COLOR_HIGHLIGHTTEXT;
      } else if (fixed) {
        FillRect(dc, &cell, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &cell, BDR_RAISEDINNER, BF_RECT);
      } else if (marked) {
        FillRect(dc, &cell, g.mark_brush);
      } else {
        FillRect(dc, &cell, GetSysColorBrush(COLOR_WINDOW));
      }
      SetTextColor(dc, selected || !marked ? GetSysColor(text_colour) : MarkTextColour());
      if (marked) {
        HBRUSH frame =
            CreateSolidBrush(selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : MarkTextColour());
        FrameRect(dc, &cell, frame);
        DeleteObject(frame);
      }
      const std::wstring text = CellText(g, column, row);
      // Only the left side is indented; text too long for the cell ends in an ellipsis.
      RECT inner = cell;
      inner.left += g.scale(kCellTextIndent);
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
  }
  SelectObject(dc, old_font);
}

}  // namespace zp::win32

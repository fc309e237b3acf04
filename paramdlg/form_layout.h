// The parameters form as designed, shared by every toolkit's view: where the
// window, the grid and the two buttons stand, in pixels at 96 dpi, and the
// names the form gives its window and controls. No toolkit types here; each
// view turns these into its own (and scales them for the screen's dpi where
// its toolkit does not).
#pragma once

#include "paramdlg/grid_model.h"

namespace zp {

struct TFormBox {
  int x, y, width, height;
};

inline constexpr int kFormDesignDpi = 96;

// The window's top-left corner on the screen and its client area.
inline constexpr int kFormLeft = 445;
inline constexpr int kFormTop = 339;
inline constexpr int kFormClientWidth = 312;
inline constexpr int kFormClientHeight = 207;

// The 3 x 6 string grid, inside the client area, and its cells.
inline constexpr TFormBox kFormGridBox{2, 2, 307, 135};
inline constexpr int kFormColumnWidths[kGridColumns] = {163, 70, 66};
inline constexpr int kFormRowHeight = 21;

// The grid's lines and its border, one pixel wide at any dpi. Every row and
// column ends with its line, the last ones included, so the grid's client
// area (inside the border) must hold the rows and columns with one line
// each: 6 x (21 + 1) = 132 of the 133 pixels, 299 + 3 of the 305.
inline constexpr int kFormGridLineWidth = 1;
inline constexpr int kFormGridBorderWidth = 1;
inline constexpr int kFormGridContentHeight = kGridRows * (kFormRowHeight + kFormGridLineWidth);
inline constexpr int kFormGridContentWidth = [] {
  int width = 0;
  for (int column_width : kFormColumnWidths) width += column_width + kFormGridLineWidth;
  return width;
}();
static_assert(kFormGridContentHeight <= kFormGridBox.height - 2 * kFormGridBorderWidth,
              "the grid's last line must show");
static_assert(kFormGridContentWidth <= kFormGridBox.width - 2 * kFormGridBorderWidth,
              "the grid's last column line must show");

// The buttons below the grid.
inline constexpr TFormBox kFormOkBox{64, 160, 75, 25};
inline constexpr TFormBox kFormCancelBox{168, 160, 75, 25};

// The grid's note (TParamGrid::Note), one line between the grid and the
// buttons, shown only when there is one.
inline constexpr TFormBox kFormNoteBox{4, 140, 305, 17};
static_assert(kFormNoteBox.y >= kFormGridBox.y + kFormGridBox.height &&
                  kFormNoteBox.y + kFormNoteBox.height <= kFormOkBox.y,
              "the note stands between the grid and the buttons");

// The form's font size in points.
inline constexpr int kFormFontPoints = 8;

// UTF-8 texts.
inline constexpr char kFormCaption[] = "Параметры";
inline constexpr char kOkCaption[] = "OK";
inline constexpr char kCancelCaption[] = "Cancel";

// The names of the form description, for tests and accessibility tools.
inline constexpr char kFormName[] = "DlgForm";
inline constexpr char kStringGridName[] = "StringGrid1";
inline constexpr char kOkButtonName[] = "OKbtn";
inline constexpr char kCancelButtonName[] = "CancelBtn";
inline constexpr char kNoteName[] = "NoteLabel";

}  // namespace zp

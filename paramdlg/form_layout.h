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

// The buttons below the grid.
inline constexpr TFormBox kFormOkBox{64, 160, 75, 25};
inline constexpr TFormBox kFormCancelBox{168, 160, 75, 25};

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

}  // namespace zp

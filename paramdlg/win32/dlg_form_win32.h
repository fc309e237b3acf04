// The parameters dialog's window on Windows, in the Unicode Win32 API. It
// only builds its controls, shows the texts of a TParamGrid and writes the
// operator's typing back into it; what the texts say is the grid model's
// business.
#pragma once

#include <string>

#include "paramdlg/grid_model.h"

struct HWND__;

namespace zp {

// Control IDs, fixed so that tests and accessibility tools can find the
// controls with GetDlgItem. OK and Cancel are the system's IDOK and IDCANCEL.
inline constexpr int kStringGridId = 1001;  // "StringGrid1", child of the dialog
inline constexpr int kCellEditorId = 1002;  // its cell editor, child of the grid
inline constexpr int kOkButtonId = 1;       // "OKbtn" (IDOK)
inline constexpr int kCancelButtonId = 2;   // "CancelBtn" (IDCANCEL)

// Sent to the grid, returns the current cell as MAKELONG(column, row).
inline constexpr unsigned kGetCurrentCellMessage = 0x8000 + 0x5A01;  // WM_APP + n

// Sent to the grid with wParam MAKEWPARAM(column, row) and lParam a buffer
// of kCellTextMaxUnits wchar_t: copies the cell's text as the grid draws it,
// cut to fit and NUL-terminated, and returns its length (0 for a cell
// outside the grid or a null buffer).
inline constexpr unsigned kGetCellTextMessage = 0x8000 + 0x5A02;
inline constexpr int kCellTextMaxUnits = 512;

// Window class of the grid control, registered only while a dialog runs.
inline constexpr wchar_t kStringGridClass[] = L"ZonePricerStringGrid";

// Caption "Параметры"; client area 312 x 207 at 96 dpi, every size scaled
// for the system's dpi; a fixed border without resizing, minimize or
// maximize. The grid at 2,2 (307 x 135): 3 columns of 163, 70 and 66, 6 rows
// of 21, lines between all cells, one fixed title row and column; the
// current value cell's editor is always shown and holds the focus whenever
// the grid has it, and each keystroke updates the cell at once. OK at 64,160
// and Cancel at 168,160 (75 x 25), with a green tick and a red cross drawn
// here. Keys: Enter presses OK and Escape Cancel, also while a cell is being
// edited; Tab and Shift+Tab move between the grid, OK and Cancel, never
// between cells; Up and Down move between rows, Left and Right between
// columns once the caret is at the edge of the text (or all of it is
// selected). A click on a value cell makes it the current one.
class TDlgForm {
 public:
  enum class TResult {
    kOk,      // closed with OK (Enter): the grid holds what the operator typed
    kCancel,  // Cancel, Escape or the window closed
    kFailed,  // the dialog could not be created or failed while it ran
  };

  // `grid` must outlive the form; every cell shows its text there (UTF-8),
  // and value cells are edited in it directly.
  explicit TDlgForm(TParamGrid& grid);
  TDlgForm(const TDlgForm&) = delete;
  TDlgForm& operator=(const TDlgForm&) = delete;

  // Shows the dialog modally to `owner` (may be null) on the calling thread,
  // which must be able to run a message loop, and returns how it was closed.
  // `owner` is disabled while the dialog is open. Never throws.
  TResult Execute(HWND__* owner);

 private:
  TParamGrid& grid_;
};

// UTF-8 (as the grid model holds text) to UTF-16 and back. Invalid input
// gives replacement characters; never throws but for lack of memory.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// Text in the system's ANSI code page (as the host gives paths) to UTF-16.
std::wstring AnsiToWide(std::string_view text);

}  // namespace zp

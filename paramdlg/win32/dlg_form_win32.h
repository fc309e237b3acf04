// What the Win32 view of TDlgForm (paramdlg/dlg_form.h) lets a test reach:
// the IDs, window class and messages of its controls. Sizes are in
// paramdlg/form_layout.h at 96 dpi; on screen every size is scaled for the
// system's dpi.
#pragma once

#include "paramdlg/dlg_form.h"

namespace zp {

// Control IDs, fixed so that tests and accessibility tools can find the
// controls with GetDlgItem. OK and Cancel are the system's IDOK and IDCANCEL.
inline constexpr int kStringGridId = 1001;  // "StringGrid1", child of the dialog
inline constexpr int kCellEditorId = 1002;  // its cell editor, child of the grid
inline constexpr int kOkButtonId = 1;       // "OKbtn" (IDOK)
inline constexpr int kCancelButtonId = 2;   // "CancelBtn" (IDCANCEL)
inline constexpr int kNoteId = 1002;        // "NoteLabel", the grid's note, when it has one

// Sent to the grid, returns the current cell as MAKELONG(column, row).
inline constexpr unsigned kGetCurrentCellMessage = 0x8000 + 0x5A01;  // WM_APP + n

// Sent to the grid with wParam MAKEWPARAM(column, row) and lParam a buffer
// of kCellTextMaxUnits wchar_t: copies the cell's text as the grid draws it,
// cut to fit and NUL-terminated, and returns its length (0 for a cell
// outside the grid or a null buffer).
inline constexpr unsigned kGetCellTextMessage = 0x8000 + 0x5A02;
inline constexpr int kCellTextMaxUnits = 512;

// As kGetCellTextMessage, but copies the tooltip of the cell's mark (empty
// for a cell without one).
inline constexpr unsigned kGetCellMarkMessage = 0x8000 + 0x5A03;

// Sent to the grid, returns the selected block as MAKELONG(MAKEWORD(left,
// top), MAKEWORD(right, bottom)).
inline constexpr unsigned kGetSelectionMessage = 0x8000 + 0x5A04;

// Window class of the grid control, registered only while a dialog runs.
inline constexpr wchar_t kStringGridClass[] = L"ZonePricerStringGrid";

}  // namespace zp

// The parameters dialog's window, one contract for every toolkit: Qt Widgets
// on Linux (dlg_form_qt.cc, with its test accessors in dlg_form_qt.h) and
// the Unicode Win32 API on Windows (win32/dlg_form_win32.cc). A view only
// builds its controls, shows the texts of a TParamGrid and puts the
// operator's typing back into it; what the texts say is the grid model's
// business, and where everything stands is form_layout.h.
#pragma once

#include <memory>

#include "paramdlg/grid_model.h"

namespace zp {

// Caption "Параметры", a fixed border without resizing, minimize or
// maximize; the client area, the grid and the buttons as form_layout.h
// places them. The grid has lines between all cells and one fixed title row
// and column; the current value cell's editor is always shown and holds the
// focus whenever the grid has it, and every keystroke updates the cell at
// once. OK and Cancel carry glyphs: on Windows a green tick and a red cross
// drawn by the form, in Qt the style's own OK and Cancel icons.
// Keys: Enter presses OK and Escape Cancel, also while a cell is being
// edited; Tab and Shift+Tab move between the grid, OK and Cancel, never
// between cells; Up and Down move between rows, Left and Right between
// columns once the caret is at the edge of the text (or all of it is
// selected). A click on a value cell makes it the current one.
//
// Must be created, run and destroyed on one thread, the one that runs the
// toolkit's message loop (on Linux the QApplication's).
class TDlgForm {
 public:
  enum class TResult {
    kOk,      // closed with OK (Enter): the grid's value cells hold what the operator typed
    kCancel,  // Cancel, Escape or the window closed
    kFailed,  // the dialog could not be created or failed while it ran
  };

  // Shows every cell of `grid` (title row and column included); `grid` must
  // outlive the form. Only its ten value cells are ever written, and only
  // with the operator's texts; after kCancel or kFailed they may hold part
  // of the typing, so a caller reads them only after kOk.
  explicit TDlgForm(TParamGrid& grid);
  ~TDlgForm();
  TDlgForm(const TDlgForm&) = delete;
  TDlgForm& operator=(const TDlgForm&) = delete;

  // Shows the dialog modally and returns how it was closed. On Windows it is
  // modal to the calling thread's active window (if any), which stays
  // disabled while the dialog is open. Never throws.
  TResult Execute();

  // The toolkit's own controls, owned by this object; each toolkit's header
  // says what a test may reach through them.
  struct TWidgets;
  TWidgets& Widgets() const;

 private:
  TParamGrid& grid_;
  std::unique_ptr<TWidgets> widgets_;
};

}  // namespace zp

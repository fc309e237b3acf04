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
// Both toolkits behave alike in all of the following; the table of key
// sequences in tests/paramdlg/dialog_keys.txt is run against each.
// Keys: in the grid (its cell editor) Enter without modifier keys presses
// OK, with one it does nothing; on a focused button Enter and Space press
// that button; Escape presses Cancel wherever the focus is. Tab and
// Shift+Tab move between the grid, OK and Cancel, never between cells; Up
// and Down move between rows, Left and Right between columns once the caret
// is at the edge of the text (or all of it is selected). A click on a value
// cell makes it the current one.
// Range selection: Shift with those arrows, a mouse drag from a value cell
// or a Shift+click moves the far corner of a block (TCellBlock) whose first
// corner is the current cell; the corner may go over the titles. The editor
// stays on the current cell; a move without Shift selects it alone.
// Clipboard: Ctrl+C or Ctrl+Insert copies a block of more than one cell as
// CopyBlockText gives it (rows ending CRLF on Windows, LF elsewhere); with
// one cell the editor copies its selected text. Ctrl+V or Shift+Insert
// pastes ParseClipboardBlock's rows with PasteBlock from the current cell
// and selects what was written; a single value is inserted in the editor
// as if typed.
// Marks: a cell CellMark marks has a light red background (a high-contrast
// scheme's own colours on Windows) and a frame in the text colour, the
// editor over it too, and CellMarkText as its tooltip; marks follow every
// keystroke and paste, and never change what the grid holds.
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

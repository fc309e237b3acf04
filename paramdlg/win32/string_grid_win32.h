// The form's string grid as a Win32 control of its own: draws the cells of a
// TParamGrid, keeps an edit control over the current value cell and writes
// every keystroke back into the grid model; a block of cells is selected
// with Shift+arrows or the mouse and goes to and comes from the clipboard;
// cells that will not read, or did not read from the file, are marked and
// tell why in a tooltip. Its control IDs, messages and class name are in
// dlg_form_win32.h.
#pragma once

#include <windows.h>

#include <string>

#include "paramdlg/cell_block.h"
#include "paramdlg/grid_model.h"
#include "paramdlg/win32/form_window_win32.h"

namespace zp::win32 {

// One grid control's state, passed as the creation parameter of its window
// (CreateWindowEx's lpParam) and used by it until it is destroyed. The
// creator fills the first four fields and keeps the object alive as long as
// the window; the rest is the control's own.
struct TGridState {
  TParamGrid* grid = nullptr;  // the texts shown and edited; must outlive the window
  TScale scale;
  HFONT font = nullptr;    // used for every cell and the editor; not owned
  bool* failed = nullptr;  // set when the control fails and ends its dialog

  HWND window = nullptr;
  HWND editor = nullptr;  // the current value cell's editor, made in WM_CREATE
  WNDPROC editor_proc = nullptr;
  int column = 1;
  int row = kMarkRow;
  TCellBlock block;  // the range selection; its first corner is always the current cell
  bool dragging = false;
  bool loading_editor = false;  // SetWindowText of our own, not the operator's typing
  int row_height = 0;           // on screen: the design's, less where the dpi leaves no room
  HWND tooltip = nullptr;       // tells why a marked cell is marked
  std::wstring tooltip_text;    // what the tooltip shows now
  HBRUSH mark_brush = nullptr;  // a marked cell's background; owned
};

// Registers the grid's window class (kStringGridClass) for `module` while it
// lives: a class left registered would point at this module's code after the
// host unloads the library.
class TScopedGridClass {
 public:
  explicit TScopedGridClass(HINSTANCE module);
  ~TScopedGridClass();
  TScopedGridClass(const TScopedGridClass&) = delete;
  TScopedGridClass& operator=(const TScopedGridClass&) = delete;

  // False when the class could not be registered: no grid can be made.
  bool registered() const { return registered_; }

 private:
  HINSTANCE module_;
  bool registered_ = false;
};

}  // namespace zp::win32

// The parameters dialog's window in Qt Widgets. It only builds its widgets,
// copies cell texts between them and a TParamGrid, and runs modally; what the
// texts say is decided by the grid model.
#pragma once

#include <memory>

#include "paramdlg/grid_model.h"

class QDialog;
class QPushButton;
class QTableView;

namespace zp {

// Client area 312 x 207 with a fixed border, caption "Параметры": the 3 x 6
// string grid at 2,2 (307 x 135) and the OK and Cancel buttons below it.
// Keys: the current value cell's editor always holds the focus while the
// grid has it, and every keystroke updates the cell; Enter presses OK and
// Escape Cancel, also while a cell is edited; Tab and Shift+Tab move between
// the grid, OK and Cancel, never between cells; the arrow keys move between
// value cells (Left and Right once the caret is at the text's edge).
//
// Must be created, used and destroyed on the thread of the running
// QApplication. The widgets are named as in the form description
// ("DlgForm", "StringGrid1", "OKbtn", "CancelBtn") so that tests and
// accessibility tools can find them.
class TDlgForm {
 public:
  TDlgForm();
  ~TDlgForm();
  TDlgForm(const TDlgForm&) = delete;
  TDlgForm& operator=(const TDlgForm&) = delete;

  // Shows every cell of `grid` (title row and column included).
  void SetCells(const TParamGrid& grid);

  // Copies the ten value cells' current texts into `grid`; its titles and
  // its record of the texts first shown are left as they are.
  void ReadCells(TParamGrid& grid) const;

  // Shows the dialog modally and returns true when it was closed with OK;
  // Cancel, Escape and closing the window return false.
  bool Execute();

  // The widgets, for tests. Owned by this object.
  QDialog& Dialog() const;
  QTableView& Grid() const;
  QPushButton& OkButton() const;
  QPushButton& CancelButton() const;

 private:
  struct Widgets;
  std::unique_ptr<Widgets> widgets_;
};

}  // namespace zp

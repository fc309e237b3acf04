// What the Qt view of TDlgForm lets a test reach: its widgets, named as in
// the form description ("DlgForm", "StringGrid1", "OKbtn", "CancelBtn") so
// that accessibility tools find them too. All are owned by the form and live
// as long as it does.
#pragma once

#include "paramdlg/dlg_form.h"

class QDialog;
class QPushButton;
class QTableView;

namespace zp {

QDialog& FormDialog(const TDlgForm& form);
QTableView& FormGrid(const TDlgForm& form);
QPushButton& FormOkButton(const TDlgForm& form);
QPushButton& FormCancelButton(const TDlgForm& form);

}  // namespace zp

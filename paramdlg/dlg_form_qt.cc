// The parameters dialog in Qt Widgets.
#include "paramdlg/dlg_form_qt.h"

#include <QClipboard>
#include <QDialog>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "paramdlg/cell_block.h"
#include "paramdlg/cell_editor_qt.h"
#include "paramdlg/dlg_form.h"
#include "paramdlg/form_layout.h"

namespace zp {
namespace {

// Qt scales for the screen itself: the designed pixels are used as they are.
QRect Geometry(const FormBox& box) { return QRect(box.x, box.y, box.width, box.height); }

// Rows end as on this system when a block goes to the clipboard.
constexpr char kClipboardLineEnd[] = "\n";

// What the mouse does to the block: a press on a value cell starts one
// there, a drag or a Shift+click moves its far corner.
struct GridMouse {
  // Runs after the base class has handled the press, so the pressed cell is already current when
  // the block restarts there.
  std::function<void(int column, int row)> start;
  // May be given a title cell, which start never is.
  std::function<void(int column, int row)> extend_to;
};

// A grid whose current cell is always being edited while it has the focus.
class GridView final : public QTableView {
 public:
  GridView(QWidget* parent, GridMouse mouse) : QTableView(parent), mouse_(std::move(mouse)) {}

 protected:
  // The base class runs first, as it may settle the current index. An editor is opened only if
  // none is open yet; this is how editing resumes when the focus comes back from a button.
  void focusInEvent(QFocusEvent* event) override {
    QTableView::focusInEvent(event);
    if (state() != EditingState && currentIndex().isValid()) edit(currentIndex());
  }

  // A Shift+click skips the base class, which would make the clicked cell current, while the block
  // has to keep its first corner on the old current cell. A plain press goes to the base class
  // first and then restarts the block.
  void mousePressEvent(QMouseEvent* event) override {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && at.isValid() &&
        (event->modifiers() & Qt::ShiftModifier)) {
      mouse_.extend_to(at.column(), at.row());
      dragging_ = true;
      return;
    }
    QTableView::mousePressEvent(event);
    // A plain press on a title cell leaves the block as it is and starts no drag.
    if (event->button() == Qt::LeftButton && at.isValid() && IsValueCell(at.column(), at.row())) {
      mouse_.start(at.column(), at.row());
      dragging_ = true;
    }
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
      QTableView::mouseMoveEvent(event);
      return;
    }
    // Outside the cells indexAt gives an invalid index, and the far corner then stays on the last
    // cell the mouse crossed.
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid()) mouse_.extend_to(at.column(), at.row());
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    // The release of any button ends the drag, not only that of the left one.
    dragging_ = false;
    QTableView::mouseReleaseEvent(event);
  }

 private:
  GridMouse mouse_;
  bool dragging_ = false;
};

}  // namespace

// The texts exist twice here: model is the caller's grid, cells is the Qt copy the view shows.
// After construction a change flows from an item through CellChanged to model, so code that alters
// a value sets the item and lets the signal carry it on. The block is kept apart from the view's
// current index, and Move and a plain mouse press have to set both.
struct TDlgForm::FormWidgets {
  explicit FormWidgets(ParamGrid& shown);

  // Steps count cells: (1, 0) is one column to the right, (0, -1) one row up.
  void Move(int column_step, int row_step);
  void Extend(int column_step, int row_step);
  void SelectBlock(const CellBlock& selected);
  void CycleFocus(bool forward);
  // False means nothing was copied and the editor has to copy its own selected text.
  bool Copy();
  void Paste(QLineEdit& edit);
  void CellChanged(QStandardItem& item);
  void ShowMark(int column, int row);

  ParamGrid& model;
  CellBlock block;  // the range selection; its first corner is the current cell
  // True only while ShowMark writes its roles, so that CellChanged ignores the signals this
  // causes.
  bool updating_marks = false;

  // Declared so that the dialog outlives its children, and the model and the
  // delegate outlive the view that uses them.
  QDialog dialog{nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                              Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint};
  QStandardItemModel cells{kGridRows, kGridColumns};
  // The callbacks may name ok, cancel and grid, which are declared further down, because they
  // touch them only when called. The last one answers false for a single cell, so the current cell
  // alone does not count as a block.
  CellDelegate delegate{EditorKeys{
      [this] { ok.click(); },
      [this] { cancel.click(); },
      [this](bool forward) { CycleFocus(forward); },
      [this](int column_step, int row_step) { Move(column_step, row_step); },
      [this](int column_step, int row_step) { Extend(column_step, row_step); },
      [this] { return Copy(); },
      [this](QLineEdit& edit) { Paste(edit); },
      [this](int column, int row) { return !block.IsSingleCell() && block.Contains(column, row); },
  }};
  GridView grid{&dialog, GridMouse{
                             [this](int column, int row) {
                               SelectBlock({column, row, column, row});
                             },
                             [this](int column, int row) {
                               // The first corner is kept. Dragging left of or above it makes
                               // column2 or row2 the smaller one, so the corners of a block are
                               // not in sorted order.
                               SelectBlock({block.column1, block.row1, column, row});
                             },
                         }};
  QPushButton ok{&dialog};
  QPushButton cancel{&dialog};
  QLabel note{&dialog};
};

// The order matters: the view needs its model before column widths and the current index can be
// set, and the items must exist before ShowMark, which skips missing ones.
TDlgForm::FormWidgets::FormWidgets(ParamGrid& shown) : model(shown) {
  dialog.setObjectName(QString::fromUtf8(kFormName));
  dialog.setWindowTitle(QString::fromUtf8(kFormCaption));
  QFont font(QStringLiteral("MS Sans Serif"), kFormFontPoints);
  font.setStyleHint(QFont::SansSerif);  // where that face is missing, the system's sans serif
  dialog.setFont(font);
  dialog.setFixedSize(kFormClientWidth, kFormClientHeight);
  dialog.move(kFormLeft, kFormTop);

  grid.setObjectName(QString::fromUtf8(kStringGridName));
  grid.setGeometry(Geometry(kFormGridBox));
  grid.setModel(&cells);
  grid.setItemDelegate(&delegate);
  grid.horizontalHeader()->hide();
  grid.verticalHeader()->hide();
  // A header does not let a section get smaller than its minimum. A style whose minimum is above
  // the 21 pixels of a row would otherwise stretch the rows and push the last ones out of the
  // grid's box.
  grid.horizontalHeader()->setMinimumSectionSize(0);
  grid.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid.verticalHeader()->setMinimumSectionSize(0);
  grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid.verticalHeader()->setDefaultSectionSize(kFormRowHeight);
  for (int column = 0; column < kGridColumns; ++column) {
    grid.setColumnWidth(column, kFormColumnWidths[column]);
  }
  for (int row = 0; row < kGridRows; ++row) grid.setRowHeight(row, kFormRowHeight);
  grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid.setShowGrid(true);
  grid.setWordWrap(false);
  grid.setCornerButtonEnabled(false);
  grid.setTabKeyNavigation(false);
  // The delegate draws the block (CellBlock); the view selects nothing.
  grid.setSelectionMode(QAbstractItemView::NoSelection);
  // These triggers include CurrentChanged, so once the view is visible a new current index is
  // enough to open the editor there. Move relies on this.
  grid.setEditTriggers(QAbstractItemView::AllEditTriggers);

  // Title cells are disabled so that neither a click nor a key makes one
  // current; they keep the normal text colour on the button face.
  const QPalette palette = dialog.palette();
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      // itemFromIndex creates the item when the cell has none yet, whereas item() would return
      // null for it.
      QStandardItem* item = cells.itemFromIndex(cells.index(row, column));
      if (IsValueCell(column, row)) {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
      } else {
        item->setFlags(Qt::NoItemFlags);
        // The Active group is named because a disabled item would otherwise be painted in the
        // palette's disabled colours.
        item->setForeground(palette.brush(QPalette::Active, QPalette::WindowText));
        item->setBackground(palette.brush(QPalette::Active, QPalette::Button));
      }
    }
  }
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      cells.setData(cells.index(row, column), QString::fromStdString(model.Cell(column, row)));
      ShowMark(column, row);
    }
  }
  // Connected only after the fill, so that loading the texts does not write them back into the
  // model.
  QObject::connect(&cells, &QStandardItemModel::itemChanged, &dialog,
                   [this](QStandardItem* item) { CellChanged(*item); });
  // No editor opens yet, as the view is not visible; focusInEvent opens it once the dialog is
  // shown and the grid gets the focus.
  grid.setCurrentIndex(cells.index(kMarkRow, 1));

  ok.setObjectName(QString::fromUtf8(kOkButtonName));
  ok.setText(QString::fromUtf8(kOkCaption));
  ok.setIcon(dialog.style()->standardIcon(QStyle::SP_DialogOkButton));
  ok.setGeometry(Geometry(kFormOkBox));
  // Push buttons in a QDialog are auto-default, so while Cancel has the focus Enter presses Cancel
  // and not this default button.
  ok.setDefault(true);
  QObject::connect(&ok, &QPushButton::clicked, &dialog, &QDialog::accept);

  cancel.setObjectName(QString::fromUtf8(kCancelButtonName));
  cancel.setText(QString::fromUtf8(kCancelCaption));
  cancel.setIcon(dialog.style()->standardIcon(QStyle::SP_DialogCancelButton));
  cancel.setGeometry(Geometry(kFormCancelBox));
  QObject::connect(&cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

  note.setObjectName(QString::fromUtf8(kNoteName));
  note.setText(QString::fromStdString(model.Note()));
  note.setGeometry(Geometry(kFormNoteBox));
  note.setVisible(!model.Note().empty());

  // Tab pressed inside the cell editor goes through CycleFocus instead, which has to follow this
  // same ring.
  QWidget::setTabOrder(&grid, &ok);
  QWidget::setTabOrder(&ok, &cancel);
  grid.setFocus();
}

// A step that would leave the value cells moves nothing, but the block still shrinks to the
// current cell. From column 1 a step of (-1, 0) leads to the title column 0, so the current cell
// stays and only the selection is dropped.
void TDlgForm::FormWidgets::Move(int column_step, int row_step) {
  const QModelIndex current = grid.currentIndex();
  const int column = current.column() + column_step;
  const int row = current.row() + row_step;
  if (IsValueCell(column, row)) grid.setCurrentIndex(cells.index(row, column));
  const QModelIndex now = grid.currentIndex();
  SelectBlock({now.column(), now.row(), now.column(), now.row()});
}

// Steps from the far corner and not from the current cell, so repeated presses keep growing or
// shrinking the block. From a corner in column 1, a step of (-1, 0) reaches title column 0;
// another would give -1 and is ignored.
void TDlgForm::FormWidgets::Extend(int column_step, int row_step) {
  const int column = block.column2 + column_step;
  const int row = block.row2 + row_step;
  // The far corner may take in the titles, to copy them too.
  if (column < 0 || column >= kGridColumns || row < 0 || row >= kGridRows) return;
  SelectBlock({block.column1, block.row1, column, row});
}

void TDlgForm::FormWidgets::SelectBlock(const CellBlock& selected) {
  block = selected;
  // The delegate asks for the block while it paints, so a new block shows only after a repaint.
  // The whole viewport is repainted because cells of the old block must lose their look too.
  grid.viewport()->update();
}

bool TDlgForm::FormWidgets::Copy() {
  if (block.IsSingleCell()) return false;  // the editor copies its selected text
  QGuiApplication::clipboard()->setText(
      QString::fromStdString(CopyBlockText(model, block, kClipboardLineEnd)));
  return true;
}

void TDlgForm::FormWidgets::Paste(QLineEdit& edit) {
  const std::vector<std::vector<std::string>> rows =
      ParseClipboardBlock(QGuiApplication::clipboard()->text().toStdString());
  if (rows.empty()) return;
  if (rows.size() == 1 && rows[0].size() == 1) {
    // One value goes in where the caret is, as typing puts it.
    edit.insert(QString::fromStdString(rows[0][0]));
    // The item takes the editor's whole text, not just the pasted part, and CellChanged passes it
    // on to the model and the mark.
    cells.setData(grid.currentIndex(), edit.text());
    return;
  }
  const QModelIndex current = grid.currentIndex();
  // The paste is worked out on a copy. Done on model itself, it would leave no difference for the
  // loop below to find, and the items would go on showing the old texts.
  ParamGrid pasted = model;
  const CellBlock written = PasteBlock(pasted, current.column(), current.row(), rows);
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      if (!IsValueCell(column, row) || pasted.Cell(column, row) == model.Cell(column, row))
        continue;
      // This fires CellChanged, which brings model level with the copy for this one cell, so later
      // comparisons in the loop are not disturbed.
      cells.setData(cells.index(row, column), QString::fromStdString(pasted.Cell(column, row)));
    }
  }
  SelectBlock({current.column(), current.row(), written.Right(), written.Bottom()});
}

// itemChanged reports a change of any role, marks included; without the guard each mark written
// would lead back into ShowMark. The model is updated before the mark, since CellMark judges the
// model's text and not the item's.
void TDlgForm::FormWidgets::CellChanged(QStandardItem& item) {
  if (updating_marks) return;
  const int column = item.column();
  const int row = item.row();
  if (!IsValueCell(column, row)) return;
  model.SetCell(column, row, item.text().toStdString());
  ShowMark(column, row);
}

void TDlgForm::FormWidgets::ShowMark(int column, int row) {
  QStandardItem* item = cells.item(row, column);
  if (item == nullptr || !IsValueCell(column, row)) return;
  const bool marked = CellMark(model, column, row) != CellMarkKind::kNone;
  updating_marks = true;
  item->setData(marked, kMarkRole);
  // An invalid QVariant removes the role, so a cell that reads again gets its normal background
  // back and loses its tooltip.
  item->setData(marked ? QVariant(QBrush(kMarkColour)) : QVariant(), Qt::BackgroundRole);
  item->setData(
      marked ? QVariant(QString::fromStdString(CellMarkText(model, column, row))) : QVariant(),
      Qt::ToolTipRole);
  updating_marks = false;
}

// Called while the focus is in the grid. The ring is grid, OK, Cancel, so forward leads to OK and
// backward wraps round to Cancel.
void TDlgForm::FormWidgets::CycleFocus(bool forward) {
  if (forward) {
    ok.setFocus(Qt::TabFocusReason);
  } else {
    cancel.setFocus(Qt::BacktabFocusReason);
  }
}

TDlgForm::TDlgForm(ParamGrid& grid) : grid_(grid), widgets_(std::make_unique<FormWidgets>(grid)) {}

// Defined here because unique_ptr needs the complete FormWidgets type to delete it.
TDlgForm::~TDlgForm() = default;

TDlgForm::Result TDlgForm::Execute() {
  try {
    // accept, connected to OK, is what gives Accepted; Cancel, Escape and closing the window end
    // in a rejected dialog.
    if (widgets_->dialog.exec() != QDialog::Accepted) return Result::kCancel;
    // grid_ is the same object as the widgets' model. The value cells are set once more from the
    // items, so the caller gets the texts the view holds; title cells are left out.
    for (int row = 0; row < kGridRows; ++row) {
      for (int column = 0; column < kGridColumns; ++column) {
        if (!IsValueCell(column, row)) continue;
        const QString text = widgets_->cells.data(widgets_->cells.index(row, column)).toString();
        grid_.SetCell(column, row, text.toStdString());
      }
    }
    return Result::kOk;
  } catch (...) {
    // Out of memory while the texts were copied back.
    return Result::kFailed;
  }
}

// A const form still gives out changeable widgets, as the constness of a unique_ptr does not
// extend to what it points to.
TDlgForm::FormWidgets& TDlgForm::Widgets() const { return *widgets_; }

QDialog& FormDialog(const TDlgForm& form) { return form.Widgets().dialog; }
QTableView& FormGrid(const TDlgForm& form) { return form.Widgets().grid; }
QPushButton& FormOkButton(const TDlgForm& form) { return form.Widgets().ok; }
QPushButton& FormCancelButton(const TDlgForm& form) { return form.Widgets().cancel; }

}  // namespace zp

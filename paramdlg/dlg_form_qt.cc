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
#include "paramdlg/dlg_form.h"
#include "paramdlg/form_layout.h"

namespace zp {
namespace {

// Qt scales for the screen itself: the designed pixels are used as they are.
QRect Geometry(const FormBox& box) { return QRect(box.x, box.y, box.width, box.height); }

// Rows end as on this system when a block goes to the clipboard.
constexpr char kClipboardLineEnd[] = "\n";

// A marked cell: a tinted background and a frame in the text colour, which
// any colour scheme, high contrast included, sets off from the background.
const QColor kMarkColour(255, 204, 204);
constexpr int kMarkRole = Qt::UserRole + 1;  // bool: the cell is marked
QString MarkedEditorStyle() {
  return QStringLiteral("QLineEdit { background: %1; border: 1px solid palette(text); }")
      .arg(kMarkColour.name());
}

// What the cell editor leaves to the dialog rather than handling itself.
struct EditorKeys {
  std::function<void()> enter;
  std::function<void()> escape;
  std::function<void(bool forward)> tab;
  std::function<void(int column_step, int row_step)> move;
  std::function<void(int column_step, int row_step)> extend;  // the block's far corner
  std::function<bool()> copy;                                 // false: leave it to the editor
  std::function<void(QLineEdit& edit)> paste;
  std::function<bool(int column, int row)> selected;  // in the block
};

bool IsCopy(const QKeyEvent& key, Qt::KeyboardModifiers modifiers) {
  return (modifiers == Qt::ControlModifier &&
          (key.key() == Qt::Key_C || key.key() == Qt::Key_Insert));
}

bool IsPaste(const QKeyEvent& key, Qt::KeyboardModifiers modifiers) {
  return (modifiers == Qt::ControlModifier && key.key() == Qt::Key_V) ||
         (modifiers == Qt::ShiftModifier && key.key() == Qt::Key_Insert);
}

bool CaretAtStart(const QLineEdit& edit) {
  if (edit.hasSelectedText()) return edit.selectedText() == edit.text();
  return edit.cursorPosition() == 0;
}

bool CaretAtEnd(const QLineEdit& edit) {
  if (edit.hasSelectedText()) return edit.selectedText() == edit.text();
  return edit.cursorPosition() == edit.text().size();
}

// Edits a cell in a frameless line edit that writes every keystroke straight
// into the model and gives the dialog's keys to the dialog.
class CellDelegate final : public QStyledItemDelegate {
 public:
  explicit CellDelegate(EditorKeys keys) : keys_(std::move(keys)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    auto editor = std::make_unique<QLineEdit>(parent);
    editor->setFrame(false);
    QLineEdit* edit = editor.get();
    // createEditor is const only by the base class's signature; committing
    // is this delegate's own signal.
    auto* self = const_cast<CellDelegate*>(this);
    connect(edit, &QLineEdit::textEdited, self, [self, edit] { emit self->commitData(edit); });
    return editor.release();  // the view owns its editors
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // Every keystroke is committed and the model then pushes the text back
    // into the open editor; setting the same text again would move the caret.
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (edit != nullptr) {
      // The editor covers its cell, so it wears the cell's mark itself.
      const bool marked = index.data(kMarkRole).toBool();
      const QString style = marked ? MarkedEditorStyle() : QString();
      if (edit->styleSheet() != style) edit->setStyleSheet(style);
      edit->setToolTip(index.data(Qt::ToolTipRole).toString());
      if (edit->text() == index.data(Qt::EditRole).toString()) return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem cell(option);
    // The block is the dialog's own: the view's selection would leave the
    // title cells out.
    if (keys_.selected(index.column(), index.row())) {
      cell.state |= QStyle::State_Selected;
    } else {
      cell.state &= ~QStyle::State_Selected;
    }
    cell.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, cell, index);
    if (index.data(kMarkRole).toBool()) {
      painter->save();
      painter->setPen(QPen(option.palette.color(QPalette::Text), 1));
      painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
      painter->restore();
    }
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (edit == nullptr || event->type() != QEvent::KeyPress) {
      return QStyledItemDelegate::eventFilter(object, event);
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (IsCopy(*key, modifiers)) return keys_.copy();
    if (IsPaste(*key, modifiers)) {
      keys_.paste(*edit);
      return true;
    }
    const bool shift = modifiers == Qt::ShiftModifier;
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // With a modifier Enter does nothing; the base class would close the editor.
        if (modifiers == Qt::NoModifier) keys_.enter();
        return true;
      case Qt::Key_Escape:
        keys_.escape();
        return true;
      case Qt::Key_Tab:
        keys_.tab(true);
        return true;
      case Qt::Key_Backtab:
        keys_.tab(false);
        return true;
      case Qt::Key_Up:
        shift ? keys_.extend(0, -1) : keys_.move(0, -1);
        return true;
      case Qt::Key_Down:
        shift ? keys_.extend(0, 1) : keys_.move(0, 1);
        return true;
      case Qt::Key_Left:
        if ((modifiers == Qt::NoModifier || shift) && CaretAtStart(*edit)) {
          shift ? keys_.extend(-1, 0) : keys_.move(-1, 0);
          return true;
        }
        break;
      case Qt::Key_Right:
        if ((modifiers == Qt::NoModifier || shift) && CaretAtEnd(*edit)) {
          shift ? keys_.extend(1, 0) : keys_.move(1, 0);
          return true;
        }
        break;
      default:
        break;
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  EditorKeys keys_;
};

// What the mouse does to the block: a press on a value cell starts one
// there, a drag or a Shift+click moves its far corner.
struct GridMouse {
  std::function<void(int column, int row)> start;
  std::function<void(int column, int row)> extend_to;
};

// A grid whose current cell is always being edited while it has the focus.
class GridView final : public QTableView {
 public:
  GridView(QWidget* parent, GridMouse mouse) : QTableView(parent), mouse_(std::move(mouse)) {}

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QTableView::focusInEvent(event);
    if (state() != EditingState && currentIndex().isValid()) edit(currentIndex());
  }

  void mousePressEvent(QMouseEvent* event) override {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && at.isValid() &&
        (event->modifiers() & Qt::ShiftModifier)) {
      mouse_.extend_to(at.column(), at.row());
      dragging_ = true;
      return;
    }
    QTableView::mousePressEvent(event);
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
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid()) mouse_.extend_to(at.column(), at.row());
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    dragging_ = false;
    QTableView::mouseReleaseEvent(event);
  }

 private:
  GridMouse mouse_;
  bool dragging_ = false;
};

}  // namespace

struct TDlgForm::FormWidgets {
  explicit FormWidgets(ParamGrid& shown);

  void Move(int column_step, int row_step);
  void Extend(int column_step, int row_step);
  void SelectBlock(const CellBlock& selected);
  void CycleFocus(bool forward);
  bool Copy();
  void Paste(QLineEdit& edit);
  void CellChanged(QStandardItem& item);
  void ShowMark(int column, int row);

  ParamGrid& model;
  CellBlock block;  // the range selection; its first corner is the current cell
  bool updating_marks = false;

  // Declared so that the dialog outlives its children, and the model and the
  // delegate outlive the view that uses them.
  QDialog dialog{nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                              Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint};
  QStandardItemModel cells{kGridRows, kGridColumns};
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
                               SelectBlock({block.column1, block.row1, column, row});
                             },
                         }};
  QPushButton ok{&dialog};
  QPushButton cancel{&dialog};
  QLabel note{&dialog};
};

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
  grid.setEditTriggers(QAbstractItemView::AllEditTriggers);

  // Title cells are disabled so that neither a click nor a key makes one
  // current; they keep the normal text colour on the button face.
  const QPalette palette = dialog.palette();
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      QStandardItem* item = cells.itemFromIndex(cells.index(row, column));
      if (IsValueCell(column, row)) {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
      } else {
        item->setFlags(Qt::NoItemFlags);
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
  QObject::connect(&cells, &QStandardItemModel::itemChanged, &dialog,
                   [this](QStandardItem* item) { CellChanged(*item); });
  grid.setCurrentIndex(cells.index(kMarkRow, 1));

  ok.setObjectName(QString::fromUtf8(kOkButtonName));
  ok.setText(QString::fromUtf8(kOkCaption));
  ok.setIcon(dialog.style()->standardIcon(QStyle::SP_DialogOkButton));
  ok.setGeometry(Geometry(kFormOkBox));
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

  QWidget::setTabOrder(&grid, &ok);
  QWidget::setTabOrder(&ok, &cancel);
  grid.setFocus();
}

void TDlgForm::FormWidgets::Move(int column_step, int row_step) {
  const QModelIndex current = grid.currentIndex();
  const int column = current.column() + column_step;
  const int row = current.row() + row_step;
  if (IsValueCell(column, row)) grid.setCurrentIndex(cells.index(row, column));
  const QModelIndex now = grid.currentIndex();
  SelectBlock({now.column(), now.row(), now.column(), now.row()});
}

void TDlgForm::FormWidgets::Extend(int column_step, int row_step) {
  const int column = block.column2 + column_step;
  const int row = block.row2 + row_step;
  // The far corner may take in the titles, to copy them too.
  if (column < 0 || column >= kGridColumns || row < 0 || row >= kGridRows) return;
  SelectBlock({block.column1, block.row1, column, row});
}

void TDlgForm::FormWidgets::SelectBlock(const CellBlock& selected) {
  block = selected;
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
    cells.setData(grid.currentIndex(), edit.text());
    return;
  }
  const QModelIndex current = grid.currentIndex();
  ParamGrid pasted = model;
  const CellBlock written = PasteBlock(pasted, current.column(), current.row(), rows);
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      if (!IsValueCell(column, row) || pasted.Cell(column, row) == model.Cell(column, row))
        continue;
      cells.setData(cells.index(row, column), QString::fromStdString(pasted.Cell(column, row)));
    }
  }
  SelectBlock({current.column(), current.row(), written.Right(), written.Bottom()});
}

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
  item->setData(marked ? QVariant(QBrush(kMarkColour)) : QVariant(), Qt::BackgroundRole);
  item->setData(
      marked ? QVariant(QString::fromStdString(CellMarkText(model, column, row))) : QVariant(),
      Qt::ToolTipRole);
  updating_marks = false;
}

void TDlgForm::FormWidgets::CycleFocus(bool forward) {
  if (forward) {
    ok.setFocus(Qt::TabFocusReason);
  } else {
    cancel.setFocus(Qt::BacktabFocusReason);
  }
}

TDlgForm::TDlgForm(ParamGrid& grid) : grid_(grid), widgets_(std::make_unique<FormWidgets>(grid)) {}

TDlgForm::~TDlgForm() = default;

TDlgForm::Result TDlgForm::Execute() {
  try {
    if (widgets_->dialog.exec() != QDialog::Accepted) return Result::kCancel;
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

TDlgForm::FormWidgets& TDlgForm::Widgets() const { return *widgets_; }

QDialog& FormDialog(const TDlgForm& form) { return form.Widgets().dialog; }
QTableView& FormGrid(const TDlgForm& form) { return form.Widgets().grid; }
QPushButton& FormOkButton(const TDlgForm& form) { return form.Widgets().ok; }
QPushButton& FormCancelButton(const TDlgForm& form) { return form.Widgets().cancel; }

}  // namespace zp

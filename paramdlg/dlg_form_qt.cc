// The parameters dialog in Qt Widgets.
#include "paramdlg/dlg_form_qt.h"

#include <QDialog>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <utility>

#include "paramdlg/dlg_form.h"
#include "paramdlg/form_layout.h"

namespace zp {
namespace {

// Qt scales for the screen itself: the designed pixels are used as they are.
QRect Geometry(const TFormBox& box) { return QRect(box.x, box.y, box.width, box.height); }

// What the cell editor leaves to the dialog rather than handling itself.
struct EditorKeys {
  std::function<void()> enter;
  std::function<void()> escape;
  std::function<void(bool forward)> tab;
  std::function<void(int column_step, int row_step)> move;
};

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
    if (edit != nullptr && edit->text() == index.data(Qt::EditRole).toString()) return;
    QStyledItemDelegate::setEditorData(editor, index);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (edit == nullptr || event->type() != QEvent::KeyPress) {
      return QStyledItemDelegate::eventFilter(object, event);
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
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
        keys_.move(0, -1);
        return true;
      case Qt::Key_Down:
        keys_.move(0, 1);
        return true;
      case Qt::Key_Left:
        if (modifiers == Qt::NoModifier && CaretAtStart(*edit)) {
          keys_.move(-1, 0);
          return true;
        }
        break;
      case Qt::Key_Right:
        if (modifiers == Qt::NoModifier && CaretAtEnd(*edit)) {
          keys_.move(1, 0);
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

// A grid whose current cell is always being edited while it has the focus.
class GridView final : public QTableView {
 public:
  using QTableView::QTableView;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QTableView::focusInEvent(event);
    if (state() != EditingState && currentIndex().isValid()) edit(currentIndex());
  }
};

}  // namespace

struct TDlgForm::TWidgets {
  TWidgets();

  void Move(int column_step, int row_step);
  void CycleFocus(bool forward);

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
  }};
  GridView grid{&dialog};
  QPushButton ok{&dialog};
  QPushButton cancel{&dialog};
};

TDlgForm::TWidgets::TWidgets() {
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
  grid.setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid.setSelectionBehavior(QAbstractItemView::SelectItems);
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

  QWidget::setTabOrder(&grid, &ok);
  QWidget::setTabOrder(&ok, &cancel);
  grid.setFocus();
}

void TDlgForm::TWidgets::Move(int column_step, int row_step) {
  const QModelIndex current = grid.currentIndex();
  const int column = current.column() + column_step;
  const int row = current.row() + row_step;
  if (IsValueCell(column, row)) grid.setCurrentIndex(cells.index(row, column));
}

void TDlgForm::TWidgets::CycleFocus(bool forward) {
  if (forward) {
    ok.setFocus(Qt::TabFocusReason);
  } else {
    cancel.setFocus(Qt::BacktabFocusReason);
  }
}

TDlgForm::TDlgForm(TParamGrid& grid) : grid_(grid), widgets_(std::make_unique<TWidgets>()) {
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      widgets_->cells.setData(widgets_->cells.index(row, column),
                              QString::fromStdString(grid_.Cell(column, row)));
    }
  }
}

TDlgForm::~TDlgForm() = default;

TDlgForm::TResult TDlgForm::Execute() {
  try {
    if (widgets_->dialog.exec() != QDialog::Accepted) return TResult::kCancel;
    for (int row = 0; row < kGridRows; ++row) {
      for (int column = 0; column < kGridColumns; ++column) {
        if (!IsValueCell(column, row)) continue;
        const QString text = widgets_->cells.data(widgets_->cells.index(row, column)).toString();
        grid_.SetCell(column, row, text.toStdString());
      }
    }
    return TResult::kOk;
  } catch (...) {
    // Out of memory while the texts were copied back.
    return TResult::kFailed;
  }
}

TDlgForm::TWidgets& TDlgForm::Widgets() const { return *widgets_; }

QDialog& FormDialog(const TDlgForm& form) { return form.Widgets().dialog; }
QTableView& FormGrid(const TDlgForm& form) { return form.Widgets().grid; }
QPushButton& FormOkButton(const TDlgForm& form) { return form.Widgets().ok; }
QPushButton& FormCancelButton(const TDlgForm& form) { return form.Widgets().cancel; }

}  // namespace zp

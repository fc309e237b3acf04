#include "paramdlg/cell_editor_qt.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <memory>

namespace zp {
namespace {

QString MarkedEditorStyle() {
  return QStringLiteral("QLineEdit { background: %1; border: 1px solid palette(text); }")
      .arg(kMarkColour.name());
}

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

}  // namespace

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex&) const {
  auto editor = std::make_unique<QLineEdit>(parent);
  editor->setFrame(false);
  QLineEdit* edit = editor.get();
  // createEditor is const only by the base class's signature; committing
  // is this delegate's own signal.
  auto* self = const_cast<CellDelegate*>(this);
  connect(edit, &QLineEdit::textEdited, self, [self, edit] { emit self->commitData(edit); });
  return editor.release();  // the view owns its editors
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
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

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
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

bool CellDelegate::eventFilter(QObject* object, QEvent* event) {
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

}  // namespace zp

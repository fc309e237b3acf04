// The cell editor of the Qt parameters dialog: a delegate that edits a cell
// in a frameless line edit, writes every keystroke straight into the model,
// draws the dialog's block and marked cells, and hands the dialog's keys
// (Enter, Escape, Tab, arrows at the text's ends, copy and paste) to the
// dialog through EditorKeys rather than handling them itself.
#pragma once

#include <QColor>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <utility>

class QLineEdit;

namespace zp {

// A marked cell: a tinted background and a frame in the text colour, which
// any colour scheme, high contrast included, sets off from the background.
inline const QColor kMarkColour(255, 204, 204);
constexpr int kMarkRole = Qt::UserRole + 1;  // bool: the cell is marked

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

// Every member of `keys` must be set; the delegate calls them on the GUI
// thread, from the editor's key presses and from painting.
class CellDelegate final : public QStyledItemDelegate {
 public:
  explicit CellDelegate(EditorKeys keys) : keys_(std::move(keys)) {}

  // A frameless QLineEdit, owned by the view, committing every keystroke.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override;
  // The cell's text, mark and tool tip; an unchanged text is left alone, so
  // that the caret stays where it is.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  // The cell, selected when it is in the dialog's block, framed when marked.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 protected:
  // Takes the dialog's keys from the editor and gives them to `keys`.
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  EditorKeys keys_;
};

}  // namespace zp

// The Qt dialog on the offscreen platform: layout, keys, and what OK reads.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <cstring>

#include "paramdlg/dlg_form_qt.h"
#include "tests/paramdlg/qt_test_support.h"
#include "tests/support/example_tariff.h"

namespace zp {
namespace {

using test::SampleTariff;
using testing::DriveModals;
using testing::Press;
using testing::Type;

class DlgFormTest : public testing::QtTest {
 protected:
  static TParamGrid ShownGrid(const TTariffParams& params) {
    TParamGrid grid;
    FillGridTitles(grid, params, false);
    FillGridValues(grid, params, '.');
    return grid;
  }

  // Runs the dialog modally with `steps` typed into it; true when it was
  // closed with OK.
  bool Run(const std::function<void()>& steps) {
    bool result = false;
    DriveModals([&] { result = form_.Execute() == TDlgForm::TResult::kOk; },
                {[&](QWidget&) { steps(); }});
    return result;
  }

  // The cell whose editor has the focus, as (column, row); (-1, -1) if none.
  std::pair<int, int> FocusedCell() const {
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(focus) == nullptr || !FormGrid(form_).isAncestorOf(focus)) {
      return {-1, -1};
    }
    const QModelIndex current = FormGrid(form_).currentIndex();
    return {current.column(), current.row()};
  }

  QString CellText(int column, int row) const {
    return FormGrid(form_).model()->index(row, column).data().toString();
  }

  TTariffParams params_ = SampleTariff();
  const TParamGrid shown_ = ShownGrid(params_);
  TParamGrid edited_ = shown_;  // the grid the form shows and writes
  TDlgForm form_{edited_};
};

TEST_F(DlgFormTest, Layout) {
  QDialog& dialog = FormDialog(form_);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Параметры"));
  EXPECT_EQ(dialog.size(), QSize(312, 207));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the border must not resize";
  EXPECT_EQ(dialog.pos(), QPoint(445, 339));
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);

  QTableView& grid = FormGrid(form_);
  EXPECT_EQ(grid.geometry(), QRect(2, 2, 307, 135));
  EXPECT_EQ(grid.model()->columnCount(), 3);
  EXPECT_EQ(grid.model()->rowCount(), 6);
  EXPECT_FALSE(grid.horizontalHeader()->isVisibleTo(&grid));
  EXPECT_FALSE(grid.verticalHeader()->isVisibleTo(&grid));
  EXPECT_TRUE(grid.showGrid());
  const int widths[] = {163, 70, 66};
  for (int column = 0; column < 3; ++column) EXPECT_EQ(grid.columnWidth(column), widths[column]);
  for (int row = 0; row < 6; ++row) EXPECT_EQ(grid.rowHeight(row), 21) << "row " << row;

  QPushButton& ok = FormOkButton(form_);
  QPushButton& cancel = FormCancelButton(form_);
  EXPECT_EQ(ok.geometry(), QRect(64, 160, 75, 25));
  EXPECT_EQ(cancel.geometry(), QRect(168, 160, 75, 25));
  EXPECT_EQ(ok.text(), "OK");
  EXPECT_EQ(cancel.text(), "Cancel");
  EXPECT_FALSE(ok.icon().isNull());
  EXPECT_FALSE(cancel.icon().isNull());
  EXPECT_TRUE(ok.isDefault());
  EXPECT_FALSE(cancel.isDefault());

  // The widgets carry the names of the form description.
  EXPECT_EQ(dialog.objectName(), "DlgForm");
  EXPECT_EQ(dialog.findChild<QTableView*>("StringGrid1"), &grid);
  EXPECT_EQ(dialog.findChild<QPushButton*>("OKbtn"), &ok);
  EXPECT_EQ(dialog.findChild<QPushButton*>("CancelBtn"), &cancel);
}

TEST_F(DlgFormTest, CellsShowTheGridAndOnlyValueCellsAreEditable) {
  const QAbstractItemModel& model = *FormGrid(form_).model();
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 3; ++column) {
      SCOPED_TRACE(::testing::Message() << "cell " << column << "," << row);
      const QModelIndex index = model.index(row, column);
      EXPECT_EQ(index.data().toString().toStdString(), shown_.Cell(column, row));
      EXPECT_EQ(bool(model.flags(index) & Qt::ItemIsEditable), IsValueCell(column, row));
    }
  }
  EXPECT_EQ(CellText(0, 2), QString::fromUtf8("Цена 8:00-20:00"));
  EXPECT_EQ(CellText(1, 0), QString::fromUtf8("Город"));
}

TEST_F(DlgFormTest, TypeIntoACellThenEnterConfirms) {
  const bool confirmed = Run([&] {
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 1)) << "the first value cell is being edited";
    Press(Qt::Key_Down);
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 2));
    Type("2.75");
    // Each keystroke is in the cell at once, before the editor closes.
    EXPECT_EQ(CellText(1, 2), "2.75");
    Press(Qt::Key_Enter, Qt::KeypadModifier);
  });
  EXPECT_TRUE(confirmed);
  const TParamGrid& read = edited_;
  EXPECT_EQ(read.Cell(1, 2), "2.75");
  TTariffParams params = params_;
  ReadGridValues(read, params);
  EXPECT_EQ(params.Area[0].Price[0], 2.75);
  EXPECT_EQ(params.Area[0].MarkPrice, 1.5);
}

TEST_F(DlgFormTest, ReturnConfirmsToo) {
  EXPECT_TRUE(Run([&] {
    Type("7");
    Press(Qt::Key_Return);
  }));
  const TParamGrid& read = edited_;
  EXPECT_EQ(read.Cell(1, 1), "7");
}

TEST_F(DlgFormTest, EnterWithModifierDoesNotConfirm) {
  EXPECT_FALSE(Run([&] {
    Press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(FormDialog(form_).isVisible());
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 1)) << "the editor stays open";
    Press(Qt::Key_Escape);
  }));
}

TEST_F(DlgFormTest, EscapeWhileEditingCancels) {
  const bool confirmed = Run([&] {
    Type("99");
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 1));
    Press(Qt::Key_Escape);
  });
  EXPECT_FALSE(confirmed);
}

TEST_F(DlgFormTest, ClosingTheWindowCancels) {
  EXPECT_FALSE(Run([&] {
    Type("99");
    FormDialog(form_).close();
  }));
}

TEST_F(DlgFormTest, CancelButtonCancels) {
  EXPECT_FALSE(Run([&] {
    Type("99");
    QTest::mouseClick(&FormCancelButton(form_), Qt::LeftButton);
  }));
}

TEST_F(DlgFormTest, TabMovesBetweenGridAndButtonsNeverBetweenCells) {
  Run([&] {
    Press(Qt::Key_Right);  // the whole text is selected: the caret leaves the cell
    ASSERT_EQ(FocusedCell(), std::make_pair(2, 1));
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &FormOkButton(form_));
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &FormCancelButton(form_));
    Press(Qt::Key_Tab);
    EXPECT_EQ(FocusedCell(), std::make_pair(2, 1)) << "back in the same cell's editor";
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), &FormCancelButton(form_));
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), &FormOkButton(form_));
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedCell(), std::make_pair(2, 1));
    Press(Qt::Key_Escape);
  });
}

TEST_F(DlgFormTest, EnterOnTheFocusedCancelButtonCancels) {
  EXPECT_FALSE(Run([&] {
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), &FormCancelButton(form_));
    Press(Qt::Key_Return);
  }));
}

TEST_F(DlgFormTest, ArrowsMoveBetweenValueCellsOnly) {
  Run([&] {
    Press(Qt::Key_Up);  // row 0 holds titles
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 1));
    Press(Qt::Key_Left);  // column 0 holds titles
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 1));
    for (int i = 0; i < 6; ++i) Press(Qt::Key_Down);
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 5));
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    EXPECT_EQ(FocusedCell(), std::make_pair(2, 5));
    Press(Qt::Key_Up);
    EXPECT_EQ(FocusedCell(), std::make_pair(2, 4));
    Press(Qt::Key_Escape);
  });
}

TEST_F(DlgFormTest, LeftAndRightMoveTheCaretInsideTheText) {
  Run([&] {
    Type("12");  // replaces the selected text; the caret is at the end
    Press(Qt::Key_Left);
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 1)) << "the caret moved, not the cell";
    Type("5");
    EXPECT_EQ(CellText(1, 1), "152") << "typed where the caret is";
    Press(Qt::Key_Home);
    Press(Qt::Key_Left);
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 1));
    Press(Qt::Key_End);
    Press(Qt::Key_Right);
    EXPECT_EQ(FocusedCell(), std::make_pair(2, 1)) << "at the end the caret leaves the cell";
    Press(Qt::Key_Escape);
  });
}

TEST_F(DlgFormTest, ClicksOutsideTheValueCellsKeepTheCurrentCellEdited) {
  Run([&] {
    QTableView& grid = FormGrid(form_);
    const QModelIndex title = grid.model()->index(2, 0);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid.visualRect(title).center());
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 1)) << "still editing the same cell";
    // Right of the last column there is no cell at all.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(303, 10));
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 1));
    const QModelIndex value = grid.model()->index(3, 2);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid.visualRect(value).center());
    EXPECT_EQ(FocusedCell(), std::make_pair(2, 3));
    Press(Qt::Key_Escape);
  });
}

// Not a check: a picture of the dialog for people to look at.
TEST_F(DlgFormTest, RendersToPng) {
  const QString path = QDir(ZP_TEST_OUTPUT_DIR).filePath("dlg_form.png");
  Run([&] {
    Press(Qt::Key_Down);
    Type("2,7");
    EXPECT_TRUE(FormDialog(form_).grab().save(path)) << path.toStdString();
    Press(Qt::Key_Escape);
  });
}

}  // namespace
}  // namespace zp

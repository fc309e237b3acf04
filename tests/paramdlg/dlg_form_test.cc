// The Qt dialog on the offscreen platform: layout, keys, and what OK reads.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolTip>
#include <cstring>
#include <string>

#include "paramdlg/dlg_form_qt.h"
#include "tests/paramdlg/qt_test_support.h"
#include "tests/support/example_tariff.h"

namespace zp {
namespace {

using test::DriveModals;
using test::Press;
using test::SampleTariff;
using test::Type;

// Types any text, Cyrillic included, which QTest's key clicks cannot.
void TypeUnicode(const char* text) {
  QWidget* focus = QApplication::focusWidget();
  // A failed ASSERT leaves this helper only; the calling test goes on.
  ASSERT_NE(focus, nullptr);
  // Sends one key press for each UTF-16 unit. The key code is unknown, so the editor has to go by
  // the event's text. sendEvent() returns after the event was handled, which keeps the characters
  // in order.
  for (const QChar c : QString::fromUtf8(text)) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(focus, &press);
  }
}

// Each test gets a fresh tariff, grid and dialog. Run() shows the dialog and plays the keys,
// FocusedCell() and CellText() look at it meanwhile, and edited_ holds what the form wrote once
// Run() has returned.
class DlgFormTest : public test::QtTest {
 protected:
  static ParamGrid ShownGrid(const TTariffParams& params) {
    ParamGrid grid;
    // The false makes the titles be decoded as Windows-1251 rather than UTF-8.
    FillGridTitles(grid, params, false);
    FillGridValues(grid, params, '.');
    return grid;
  }

  // Runs the dialog modally with `steps` typed into it; true when it was
  // closed with OK.
  bool Run(const std::function<void()>& steps) {
    // Execute() blocks until the dialog closes, so the steps run from inside its modal loop and
    // have to end by closing it. The result is assigned only after that, which is why steps cannot
    // look at it.
    bool result = false;
    DriveModals([&] { result = form_.Execute() == TDlgForm::Result::kOk; },
                {[&](QWidget&) { steps(); }});
    return result;
  }

  // The cell whose editor has the focus, as (column, row); (-1, -1) if none.
  std::pair<int, int> FocusedCell() const {
    QWidget* focus = QApplication::focusWidget();
    // The cast gives null both for no focus and for a focused button, and is tested first. The
    // second test rules out a line edit that is not part of the grid.
    if (qobject_cast<QLineEdit*>(focus) == nullptr || !FormGrid(form_).isAncestorOf(focus)) {
      return {-1, -1};
    }
    // The position comes from the grid's current index, not from the editor, and is returned
    // column first, the reverse of the model's row-first order.
    const QModelIndex current = FormGrid(form_).currentIndex();
    return {current.column(), current.row()};
  }

  QString CellText(int column, int row) const {
    return FormGrid(form_).model()->index(row, column).data().toString();
  }

  // Declaration order is construction order here: the tariff fills shown_, edited_ starts as its
  // copy, and the form is built on edited_. shown_ stays untouched, so tests can compare the
  // edited grid with the original texts.
  TTariffParams params_ = SampleTariff();
  const ParamGrid shown_ = ShownGrid(params_);
  ParamGrid edited_ = shown_;  // the grid the form shows and writes
  TDlgForm form_{edited_};
};

TEST_F(DlgFormTest, Layout) {
  QDialog& dialog = FormDialog(form_);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Параметры"));
  EXPECT_EQ(dialog.size(), QSize(312, 207));
  // Equal minimum and maximum sizes are what make a Qt window fixed in size.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the border must not resize";
  EXPECT_EQ(dialog.pos(), QPoint(445, 339));
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);

  QTableView& grid = FormGrid(form_);
  EXPECT_EQ(grid.geometry(), QRect(2, 2, 307, 135));
  EXPECT_EQ(grid.model()->columnCount(), 3);
  EXPECT_EQ(grid.model()->rowCount(), 6);
  // The dialog is not shown in this test, so isVisible() would be false for every widget.
  // isVisibleTo() tells whether the header would appear if the grid did.
  EXPECT_FALSE(grid.horizontalHeader()->isVisibleTo(&grid));
  EXPECT_FALSE(grid.verticalHeader()->isVisibleTo(&grid));
  EXPECT_TRUE(grid.showGrid());
  // The columns add up to 163 + 70 + 66 = 299 pixels and the rows to 6 * 21 = 126, so all cells
  // fit the 307 by 135 grid without scrolling.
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
  // A tariff without a calendar shows no note.
  const QLabel* note = dialog.findChild<QLabel*>("NoteLabel");
  // Has to be an ASSERT, as the next line dereferences the pointer.
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->isVisibleTo(&dialog));
}

// The calendar's counts under the grid, between it and the buttons, and a
// picture of it for people to look at.
TEST_F(DlgFormTest, TheNoteUnderTheGridSaysWhatTheCalendarSets) {
  // The fixture's form is built from a tariff without a calendar, so this test needs a tariff,
  // grid and form of its own. The counts must be set before FillGridTitles(), which composes the
  // note.
  TTariffParams params = SampleTariff();
  params.HolidayCount = 15;
  params.WorkdayCount = 1;
  ParamGrid grid;
  FillGridTitles(grid, params, false);
  FillGridValues(grid, params, '.');
  TDlgForm form(grid);
  // Proves that the step ran. Without it the checks inside the lambda could be skipped and the
  // test would still pass.
  bool shown = false;
  DriveModals([&] { form.Execute(); }, {[&](QWidget&) {
                QDialog& dialog = FormDialog(form);
                const QLabel* note = dialog.findChild<QLabel*>("NoteLabel");
                ASSERT_NE(note, nullptr);
                EXPECT_TRUE(note->isVisible());
                EXPECT_EQ(note->text(),
                          QString::fromUtf8("Праздников: 15, перенесённых рабочих дней: 1"));
                // The grid ends at y = 2 + 135 = 137 and the buttons start at 160; the note takes
                // 140 to 157 between them.
                EXPECT_EQ(note->geometry(), QRect(4, 140, 305, 17));
                // The label's geometry is fixed and says nothing about its text, so the width the
                // text asks for is compared as well.
                EXPECT_LE(note->sizeHint().width(), note->width()) << "the note is cut";
                shown = true;
                const QString path = QDir(ZP_TEST_OUTPUT_DIR).filePath("dlg_form_calendar.png");
                // The picture must be taken before Escape closes the dialog.
                EXPECT_TRUE(dialog.grab().save(path)) << path.toStdString();
                Press(Qt::Key_Escape);
              }});
  EXPECT_TRUE(shown);
}

TEST_F(DlgFormTest, CellsShowTheGridAndOnlyValueCellsAreEditable) {
  const QAbstractItemModel& model = *FormGrid(form_).model();
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 3; ++column) {
      SCOPED_TRACE(::testing::Message() << "cell " << column << "," << row);
      const QModelIndex index = model.index(row, column);
      // Both sides are UTF-8 here: toStdString() encodes the model's text the way ParamGrid keeps
      // it.
      EXPECT_EQ(index.data().toString().toStdString(), shown_.Cell(column, row));
      EXPECT_EQ(bool(model.flags(index) & Qt::ItemIsEditable), IsValueCell(column, row));
    }
  }
  // The loop compares the model with a grid filled by the same functions; these literals tie two
  // titles to fixed texts.
  EXPECT_EQ(CellText(0, 2), QString::fromUtf8("Цена 8:00-20:00"));
  EXPECT_EQ(CellText(1, 0), QString::fromUtf8("Город"));
}

TEST_F(DlgFormTest, TypeIntoACellThenEnterConfirms) {
  const bool confirmed = Run([&] {
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 1)) << "the first value cell is being edited";
    // One Down from the mark in row 1 leads to row 2, the first price of the same column.
    Press(Qt::Key_Down);
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 2));
    // The editor opens with its whole text selected, so typing replaces the old "1.00" instead of
    // adding to it.
    Type("2.75");
    // Each keystroke is in the cell at once, before the editor closes.
    EXPECT_EQ(CellText(1, 2), "2.75");
    // The keypad's Enter arrives with KeypadModifier set. That modifier must not count as one that
    // blocks confirming, unlike Ctrl in EnterWithModifierDoesNotConfirm.
    Press(Qt::Key_Enter, Qt::KeypadModifier);
  });
  EXPECT_TRUE(confirmed);
  const ParamGrid& read = edited_;
  EXPECT_EQ(read.Cell(1, 2), "2.75");
  TTariffParams params = params_;
  // Column 1, row 2 is Area[0].Price[0]. The mark in row 1 was not edited and keeps its 1.5.
  ReadGridValues(read, params);
  EXPECT_EQ(params.Area[0].Price[0], 2.75);
  EXPECT_EQ(params.Area[0].MarkPrice, 1.5);
}

TEST_F(DlgFormTest, ReturnConfirmsToo) {
  EXPECT_TRUE(Run([&] {
    Type("7");
    Press(Qt::Key_Return);
  }));
  const ParamGrid& read = edited_;
  EXPECT_EQ(read.Cell(1, 1), "7");
}

TEST_F(DlgFormTest, EnterWithModifierDoesNotConfirm) {
  EXPECT_FALSE(Run([&] {
    // The dialog must still be open after this key, or the Escape below would have nothing to
    // cancel. Escape then makes Run() return false.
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
    // One Escape is enough although an editor is open: it has to cancel the whole dialog, not just
    // end the editing. The test judges by the result alone and says nothing of the text left in
    // the grid.
    Press(Qt::Key_Escape);
  });
  EXPECT_FALSE(confirmed);
}

TEST_F(DlgFormTest, ClosingTheWindowCancels) {
  EXPECT_FALSE(Run([&] {
    Type("99");
    // Closing the window directly, with an editor open and text typed, must count as Cancel rather
    // than as OK.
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
    // Moves off the first value cell on purpose. Coming back to (2,1) then shows that the grid
    // remembered its current cell and did not start again at (1,1).
    Press(Qt::Key_Right);  // the whole text is selected: the caret leaves the cell
    ASSERT_EQ(FocusedCell(), std::make_pair(2, 1));
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &FormOkButton(form_));
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &FormCancelButton(form_));
    Press(Qt::Key_Tab);
    EXPECT_EQ(FocusedCell(), std::make_pair(2, 1)) << "back in the same cell's editor";
    // Shift+Tab reaches Qt widgets as Key_Backtab with Shift held, so it is sent in that form. The
    // cycle runs backwards: cell, Cancel, OK, cell.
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
    // Going backwards from a cell reaches Cancel first. OK is the default button, so the test
    // shows that Return obeys the focused button before the default one.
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
    // From row 1, four presses reach row 5, the last one; the other two must change nothing
    // instead of wrapping round.
    for (int i = 0; i < 6; ++i) Press(Qt::Key_Down);
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 5));
    // Each cell is entered with its text selected, so one Right is enough to leave column 1. The
    // second finds no further column and stays.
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
    // The caret goes from after "12" to between the digits, so the "5" typed next gives "152".
    Press(Qt::Key_Left);
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 1)) << "the caret moved, not the cell";
    Type("5");
    EXPECT_EQ(CellText(1, 1), "152") << "typed where the caret is";
    Press(Qt::Key_Home);
    // At the start of the text Left would leave the cell, but column 0 holds titles, so the editor
    // stays where it is.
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
    // The model takes the row first: this is row 2 of the title column, and index(3, 2) below is
    // the cell FocusedCell() reports as (2, 3).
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

TEST_F(DlgFormTest, ShiftArrowsSelectABlockTheEditorStaysAndCtrlCCopiesTheShownTexts) {
  Run([&] {
    Press(Qt::Key_Down);  // (1,2)
    Press(Qt::Key_Down, Qt::ShiftModifier);
    Press(Qt::Key_Right, Qt::ShiftModifier);  // the whole text is selected: the block grows
    // The far corner has gone from (1,2) to (1,3), (2,3) and now (2,4), so the block covers
    // columns 1 and 2 of rows 2 to 4.
    Press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 2)) << "the editor stays on the current cell";
    // Emptied before each of these two copies, since both expect the same text and the second
    // could otherwise pass on what the first left behind.
    QGuiApplication::clipboard()->clear();
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1.00\t3.00\n0.80\t2.00\n0.60\t1.00");
    QGuiApplication::clipboard()->clear();
    Press(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1.00\t3.00\n0.80\t2.00\n0.60\t1.00");
    // The far corner goes on over the titles.
    for (int i = 0; i < 4; ++i) Press(Qt::Key_Up, Qt::ShiftModifier);
    Press(Qt::Key_Left, Qt::ShiftModifier);
    Press(Qt::Key_Left, Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf8("\tГород\nМетка зоны\t1.50\nЦена 8:00-20:00\t1.00"));
    // An arrow without Shift leaves the block for a single cell again.
    Press(Qt::Key_Down);
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 3));
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &FormOkButton(form_)) << "Tab still leaves the grid";
    Press(Qt::Key_Escape);
  });
}

TEST_F(DlgFormTest, AMouseDragSelectsABlock) {
  Run([&] {
    QTableView& grid = FormGrid(form_);
    // Takes the column first, like the rest of these tests, and swaps for the model. The point is
    // relative to the viewport, where the mouse events are sent.
    const auto centre = [&](int column, int row) {
      return grid.visualRect(grid.model()->index(row, column)).center();
    };
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, centre(1, 3));
    // A move has no button of its own, hence NoButton, but it must report the left button as held
    // down for the view to treat it as a drag.
    QMouseEvent move(QEvent::MouseMove, centre(2, 5), grid.viewport()->mapToGlobal(centre(2, 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &move);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, centre(2, 5));
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 3)) << "the press made the current cell";
    QGuiApplication::clipboard()->clear();
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "0.80\t2.00\n0.60\t1.00\n0.50\t0.75");
    // Shift+click moves the far corner.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(2, 4));
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "0.80\t2.00\n0.60\t1.00");
    Press(Qt::Key_Escape);
  });
}

TEST_F(DlgFormTest, PastingASpreadsheetBlockFillsTheValueCellsFromTheCurrentOne) {
  const bool confirmed = Run([&] {
    Press(Qt::Key_Down);
    Press(Qt::Key_Right);  // (2,2): the block's third column falls outside the grid
    // Pasted at (2,2), only the first value of each line has a column to go to: 4 lands in row 2
    // and 7,5 in row 3, without the quotes a spreadsheet puts round it.
    QGuiApplication::clipboard()->setText("4\t5\t6\r\n\"7,5\"\t8\t9\r\n");
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(CellText(2, 2), "4");
    EXPECT_EQ(CellText(2, 3), "7,5");
    EXPECT_EQ(FocusedCell(), std::make_pair(2, 2));
    Press(Qt::Key_Up);  // (2,1), from which Shift+Insert pastes too
    // Seven values start at row 1, but the grid ends at row 5, so 6 and 7 are dropped. The first
    // five overwrite the earlier paste, which is why each row must end up holding its own number.
    QGuiApplication::clipboard()->setText("1\n2\n3\n4\n5\n6\n7");
    Press(Qt::Key_Insert, Qt::ShiftModifier);
    Press(Qt::Key_Return);
  });
  EXPECT_TRUE(confirmed);
  for (int row = 1; row <= 5; ++row) {
    EXPECT_EQ(edited_.Cell(2, row), std::to_string(row)) << "row " << row;
  }
  EXPECT_EQ(edited_.Cell(1, 2), shown_.Cell(1, 2)) << "left of the current cell nothing changes";
  // Neither paste may touch the titles in row 0 or column 0.
  for (int column = 0; column < 3; ++column)
    EXPECT_EQ(edited_.Cell(column, 0), shown_.Cell(column, 0));
  for (int row = 0; row < 6; ++row) EXPECT_EQ(edited_.Cell(0, row), shown_.Cell(0, row));
}

TEST_F(DlgFormTest, ASingleValuePastesIntoTheEditorAsTyping) {
  Run([&] {
    Type("12");  // the caret after "12"
    // The trailing line break does not make this a block: one value goes in at the caret, giving
    // "1234", instead of replacing the cell's text.
    QGuiApplication::clipboard()->setText("34\r\n");
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(CellText(1, 1), "1234");
    EXPECT_EQ(FocusedCell(), std::make_pair(1, 1));
    Press(Qt::Key_Escape);
  });
}

TEST_F(DlgFormTest, ACellThatIsNotANumberIsMarkedWhileTypingAndOkStillCloses) {
  // A cell's mark is visible to the test through its tooltip, which is empty when the cell reads
  // as a number.
  const auto marked = [&](int column, int row) {
    return FormGrid(form_).model()->index(row, column).data(Qt::ToolTipRole).toString();
  };
  const bool confirmed = Run([&] {
    EXPECT_TRUE(marked(1, 1).isEmpty());
    TypeUnicode("3,5 руб");
    const QString tip = marked(1, 1);
    EXPECT_TRUE(tip.contains(QString::fromUtf8("«3,5 руб» — не число"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QString::fromUtf8("прежнее значение: 1.50"))) << tip.toStdString();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toolTip(), tip) << "the editor over the cell tells it too";
    EXPECT_FALSE(editor->styleSheet().isEmpty()) << "and wears the mark";
    // Four presses remove the three letters and the space before them, leaving "3,5".
    Press(Qt::Key_Backspace);
    Press(Qt::Key_Backspace);
    Press(Qt::Key_Backspace);
    Press(Qt::Key_Backspace);
    EXPECT_TRUE(marked(1, 1).isEmpty()) << "3,5 reads: no mark";
    EXPECT_TRUE(editor->styleSheet().isEmpty());
    // The text becomes "3,5 x", which does not read, so that a marked cell is there to be left.
    Type(" x");
    Press(Qt::Key_Down);
    EXPECT_FALSE(marked(1, 1).isEmpty()) << "the mark stays when the editor moves on";
    Press(Qt::Key_Return);
  });
  EXPECT_TRUE(confirmed) << "OK is never refused";
  // Starts from the tariff as it was, because ReadGridValues() leaves a value alone when its text
  // cannot be read.
  TTariffParams read = params_;
  ReadGridValues(edited_, read);
  EXPECT_EQ(read.Area[0].MarkPrice, params_.Area[0].MarkPrice) << "the old value is kept";
}

// Not a check: a picture of the dialog for people to look at.
TEST_F(DlgFormTest, RendersToPng) {
  const QString path = QDir(ZP_TEST_OUTPUT_DIR).filePath("dlg_form.png");
  Run([&] {
    Press(Qt::Key_Down);
    // The comma reads as a decimal sign, so this picture shows a cell being edited without a mark.
    Type("2,7");
    EXPECT_TRUE(FormDialog(form_).grab().save(path)) << path.toStdString();
    Press(Qt::Key_Escape);
  });
}

// Not a check either: marked cells, one under the editor, one beside it,
// and a selected block. On an X server (on_xvfb.sh) it is a screenshot, with
// the tooltip of the marked cell beside the editor.
TEST_F(DlgFormTest, RendersMarkedCellsToPng) {
  const bool on_x11 = QGuiApplication::platformName() == "xcb";
  const QString path = QDir(ZP_TEST_OUTPUT_DIR)
                           .filePath(on_x11 ? "dlg_form_marked_xvfb.png" : "dlg_form_marked.png");
  Run([&] {
    // The space inside makes "1 900" unreadable, so (1,1) stays marked after the editor moves on
    // to (1,2), which gets a mark too. The Shift arrows then select columns 1 and 2 of rows 2 and
    // 3.
    Type("1 900");
    Press(Qt::Key_Down);
    TypeUnicode("3,5 руб");
    Press(Qt::Key_Down, Qt::ShiftModifier);
    Press(Qt::Key_Right, Qt::ShiftModifier);
    QDialog& dialog = FormDialog(form_);
    if (!on_x11) {
      EXPECT_TRUE(dialog.grab().save(path)) << path.toStdString();
    } else {
      QTableView& grid = FormGrid(form_);
      const QModelIndex marked = grid.model()->index(1, 1);
      // Without a window manager the window's own idea of where it stands
      // is the one to go by.
      const QPoint at = dialog.geometry().topLeft() + grid.geometry().topLeft() +
                        grid.visualRect(marked).center();
      // No mouse rests on the cell here, so the tooltip is shown by hand with the cell's own text.
      QToolTip::showText(at, marked.data(Qt::ToolTipRole).toString(), grid.viewport());
      // Runs the event loop for a while so that the tooltip is on the screen before the picture is
      // taken.
      QTest::qWait(300);
      const QRect frame = dialog.frameGeometry();
      // Qt puts the tooltip where it fits, here to the left of the dialog.
      const QPixmap shot = dialog.screen()->grabWindow(0, frame.x() - 320, frame.y(),
                                                       frame.width() + 320, frame.height());
      EXPECT_TRUE(shot.save(path)) << path.toStdString();
      QToolTip::hideText();
    }
    Press(Qt::Key_Escape);
  });
}

}  // namespace
}  // namespace zp

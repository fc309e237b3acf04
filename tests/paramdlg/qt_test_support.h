// Driving Qt dialogs from GoogleTest: one offscreen QApplication per test
// suite, modal windows handled from inside their own event loops, and keys
// typed where the focus is, as an operator types them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace zp::test {

// A test whose suite shares one QApplication; QT_QPA_PLATFORM is expected to
// be "offscreen" (set by the test's registration).
class QtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "zp_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
      app_ = std::make_unique<QApplication>(argc, argv);
      // Tests open and close many top-level windows without ever entering
      // QApplication::exec.
      app_->setQuitOnLastWindowClosed(false);
    }
  }
  static void TearDownTestSuite() { app_.reset(); }

 private:
  static inline std::unique_ptr<QApplication> app_;
};

using ModalStep = std::function<void(QWidget& modal)>;

// Calls `run`, which is expected to open modal windows one after the other,
// and hands each newly shown one, once active, to the next of `steps`. Each
// step must close its window; one that does not is closed and reported, as
// is any window beyond the steps and any step whose window never came.
inline void DriveModals(const std::function<void()>& run, std::vector<ModalStep> steps) {
  std::size_t next = 0;
  QPointer<QWidget> handled;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == handled.data()) return;
    handled = modal;
    if (next >= steps.size()) {
      ADD_FAILURE() << "unexpected modal window " << modal->metaObject()->className();
      modal->close();
      return;
    }
    modal->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
    steps[next++](*modal);
    if (handled && handled->isVisible()) {
      ADD_FAILURE() << "step " << next << " left its window open";
      handled->close();
    }
  });
  timer.start();
  run();
  EXPECT_EQ(next, steps.size()) << "modal windows shown";
}

// Keys as the operator types them: to whatever has the focus now.
inline void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr) << "no widget has the focus";
  QTest::keyClick(focus, key, modifiers);
}

inline void Type(const char* text) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr) << "no widget has the focus";
  QTest::keyClicks(focus, QString::fromUtf8(text));
}

// The text of grid cell (column, row) of the parameters dialog `dialog`.
inline QString GridText(QWidget& dialog, int column, int row) {
  auto* grid = dialog.findChild<QTableView*>("StringGrid1");
  if (grid == nullptr) return "(no grid)";
  return grid->model()->index(row, column).data().toString();
}

}  // namespace zp::test

// A host process of its own, started by host_process_test.cc with the
// environment each case needs. It has no QApplication unless a mode says so,
// never calls setlocale itself (so it runs in the "C" locale whatever the
// environment says), and prints what it saw as key=value lines.
//
//   host_child headless  SEAM_HOST            EditParams with no display
//   host_child core-app  SEAM_HOST            EditParams in a QCoreApplication
//   host_child locale    SEAM_HOST            EditParams, OK pressed, locale checked
//   host_child plugin    ZONE_PRICER FOLDER   Init, SetParams, a ten-minute CalcPrice
//
// Any modal window that appears is confirmed with Enter, and a message box's
// text is printed. Exits 0 whenever it got to the end; the parent judges the
// printed values.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "tests/paramdlg/dialog_host.h"

namespace {

std::string g_numeric_locale_while_qt_started = "(qt not started)";
std::unique_ptr<QTimer> g_presser;

// Runs inside QApplication's constructor, however the application comes to
// be created: the host itself cannot reach the dialog module's event loop.
void OnQtStarted() {
  g_numeric_locale_while_qt_started = std::setlocale(LC_NUMERIC, nullptr);
  g_presser = std::make_unique<QTimer>();
  QObject::connect(g_presser.get(), &QTimer::timeout, [] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    modal->activateWindow();
    if (!QTest::qWaitForWindowActive(modal)) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      std::printf("message=%s\n", box->text().toUtf8().constData());
      std::fflush(stdout);
    }
    if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Return);
  });
  g_presser->start(10);
}

void PrintLocaleState() {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", 1.5);
  std::printf("printf=%s\n", buf);
  std::printf("lc_all=%s\n", std::setlocale(LC_ALL, nullptr));
  std::printf("numeric_while_qt_started=%s\n", g_numeric_locale_while_qt_started.c_str());
}

int EditOnce(const char* seam_host) {
  const zp::test::SeamHost host(seam_host);
  if (!host.library.loaded()) return 3;
  zp::TTariffParams params{};
  params.Area[0].MarkPrice = 0.125;
  params.Area[0].Price[0] = 1.237;
  const int outcome = host.EditParams(&params);
  std::printf("outcome=%d\n", outcome);
  std::printf("mark=%.17g\nprice=%.17g\n", params.Area[0].MarkPrice, params.Area[0].Price[0]);
  std::printf("qt_started=%d\n", QCoreApplication::instance() != nullptr ? 1 : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  qAddPreRoutine(OnQtStarted);
  if (mode == "headless") return EditOnce(argv[2]);
  if (mode == "core-app") {
    int qt_argc = 1;
    QCoreApplication core(qt_argc, argv);
    return EditOnce(argv[2]);
  }
  if (mode == "locale") {
    const int status = EditOnce(argv[2]);
    PrintLocaleState();
    g_presser.reset();
    return status;
  }
  if (mode == "plugin" && argc >= 4) {
    const zp::test::Plugin plugin(argv[2]);
    if (!plugin.library.loaded()) return 3;
    plugin.Init(argv[3], 0);
    const int result = plugin.SetParams(0);
    const int cause = errno;  // the cause of a failed save
    std::printf("setparams=%d\n", result);
    std::printf("cause=%d\n", cause);
    std::printf("cost=%.2f\n", plugin.Price(zp::test::kWednesday, zp::test::kEightAm, 600, 0.125));
    std::printf("qt_started=%d\n", QCoreApplication::instance() != nullptr ? 1 : 0);
    PrintLocaleState();
    g_presser.reset();
    return 0;
  }
  return 2;
}

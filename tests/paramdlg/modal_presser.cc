// A Qt generic plugin for tests, loaded by any Qt application that starts
// with QT_PLUGIN_PATH naming its folder and QT_QPA_GENERIC_PLUGINS=
// zp_modal_presser: it confirms every modal window that appears with Enter,
// as an operator would, and prints a message box's text. It reaches the
// dialog where the test cannot: in the dialog's own process. On standard
// output, one line per window: "modal_pid=<pid>" (the process it was shown
// in) and, for a message box, "message=<text>". With ZP_TEST_MODAL_PICTURE
// naming a file, the first window is also saved there as a PNG picture.
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

class ModalPresser : public QObject {
 public:
  ModalPresser() {
    connect(&timer_, &QTimer::timeout, this, &ModalPresser::Press);
    timer_.start(10);
  }

 private:
  void Press() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    modal->activateWindow();
    if (!QTest::qWaitForWindowActive(modal)) return;
    if (modal != pressed_.data()) {
      std::printf("modal_pid=%d\n", static_cast<int>(::getpid()));
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        std::printf("message=%s\n", box->text().toUtf8().constData());
      }
      std::fflush(stdout);
      pressed_ = modal;
      const QString picture = qEnvironmentVariable("ZP_TEST_MODAL_PICTURE");
      if (!picture.isEmpty() && !QFile::exists(picture)) modal->grab().save(picture, "PNG");
    }
    if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Return);
  }

  QTimer timer_;
  QPointer<QWidget> pressed_;
};

}  // namespace

class ModalPresserPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "modal_presser.json")

 public:
  QObject* create(const QString& key, const QString&) override {
    return key == QStringLiteral("zp_modal_presser") ? new ModalPresser : nullptr;
  }
};

#include "modal_presser.moc"

// The entries of ZonePricerDialog.so: the Qt application the dialog needs,
// and the dialog run through the grid model.
#include <unistd.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QThread>
#include <array>
#include <clocale>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "paramdlg/dialog_module.h"
#include "paramdlg/display_probe.h"
#include "paramdlg/dlg_form.h"
#include "paramdlg/grid_model.h"

// Only the module's C entries are visible; dialog_module.map hides the rest.
#define ZP_DIALOG_ENTRY __attribute__((visibility("default")))

namespace zp {
namespace {

std::string ExecutableFolder() {
  std::array<char, 4096> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return {};
  const std::string exe(path.data(), static_cast<std::size_t>(length));
  return exe.substr(0, exe.rfind('/'));
}

// Where Qt will look for its platform plugin, in its own order.
std::vector<std::string> PlatformPluginFolders() {
  std::vector<std::string> folders;
  if (const auto folder = ProcessEnvironment("QT_QPA_PLATFORM_PLUGIN_PATH")) {
    folders.push_back(*folder);
  }
  if (const auto paths = ProcessEnvironment("QT_PLUGIN_PATH")) {
    std::string_view rest = *paths;
    while (!rest.empty()) {
      const auto end = rest.find(':');
      folders.push_back(std::string(rest.substr(0, end)) + "/platforms");
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
  }
  folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms");
  folders.push_back(ExecutableFolder() + "/platforms");
  return folders;
}

// QApplication keeps references to argc and argv, and removes the options it
// has read from them, for its whole life.
struct ApplicationArguments {
  std::string platform;
  char name[11] = "ZonePricer";
  char platform_option[10] = "-platform";
  int argc = 3;
  std::array<char*, 4> argv{};
};

QApplication* StartApplication(const std::string& platform) {
  static ApplicationArguments arguments;
  arguments.platform = platform;
  arguments.argc = 3;
  arguments.argv = {arguments.name, arguments.platform_option, arguments.platform.data(), nullptr};

  // Qt sets the C locale from the environment; the host's number
  // formatting, and ours, must not change under it.
  const char* current_locale = std::setlocale(LC_ALL, nullptr);
  const std::string host_locale = current_locale != nullptr ? current_locale : "C";
  // Kept, never destroyed: at exit Qt's own globals may already be gone
  // before a static destructor here ran, and the host may still use Qt.
  static QApplication* application = nullptr;
  application = std::make_unique<QApplication>(arguments.argc, arguments.argv.data()).release();
  std::setlocale(LC_ALL, host_locale.c_str());

  // Closing the dialog, this application's only window, must not end the
  // event loops of later dialogs.
  application->setQuitOnLastWindowClosed(false);
  return application;
}

// The process's QApplication, started here when there is none; null when
// none can be started (no display) or the caller is not on its thread.
QApplication* UsableApplication() {
  static std::mutex starting;
  const std::lock_guard<std::mutex> lock(starting);
  if (QCoreApplication* existing = QCoreApplication::instance()) {
    auto* application = qobject_cast<QApplication*>(existing);
    if (application == nullptr || QThread::currentThread() != application->thread()) {
      return nullptr;
    }
    return application;
  }
  const std::optional<std::string> platform =
      ChooseQtPlatform(QtPlatformProbe{ProcessEnvironment, PlatformPluginFolders()});
  if (!platform) return nullptr;
  return StartApplication(*platform);
}

int RunDialog(TTariffParams& params, char decimal_separator, bool utf8_file,
              const ZpUnreadValue* unread, unsigned* edited_values) {
  if (UsableApplication() == nullptr) return kDialogUnavailable;
  TTariffParams edited = params;
  TParamGrid grid;
  FillGridTitles(grid, edited, utf8_file);
  FillGridValues(grid, edited, decimal_separator);
  if (unread != nullptr) {
    TUnreadValues notes;
    for (std::size_t i = 0; i < notes.size(); ++i) {
      if (unread[i].text != nullptr) notes[i] = TUnreadValue{unread[i].text, unread[i].line};
    }
    NoteUnreadValues(grid, notes, utf8_file);
  }
  TDlgForm form(grid);
  switch (form.Execute()) {
    case TDlgForm::TResult::kOk:
      break;
    case TDlgForm::TResult::kCancel:
      return kDialogCancelled;
    case TDlgForm::TResult::kFailed:
      return kDialogUnavailable;
  }
  ReadGridValues(grid, edited);
  const unsigned edited_cells = static_cast<unsigned>(EditedValues(grid).to_ulong());
  params = edited;
  if (edited_values != nullptr) *edited_values = edited_cells;
  return kDialogConfirmed;
}

void ShowMessage(const char* message) {
  if (UsableApplication() == nullptr) return;
  QMessageBox box(QMessageBox::Critical, QStringLiteral("ZonePricer"), QString::fromUtf8(message),
                  QMessageBox::Ok);
  box.exec();
}

}  // namespace
}  // namespace zp

extern "C" {

ZP_DIALOG_ENTRY int ZpDialogVersion() { return zp::kDialogModuleVersion; }

ZP_DIALOG_ENTRY int ZpDialogEditParams(zp::TTariffParams* params, int params_size,
                                       char decimal_separator, int utf8_file,
                                       const ZpUnreadValue* unread, unsigned* edited_values) {
  if (params == nullptr || params_size != static_cast<int>(sizeof(zp::TTariffParams))) {
    return zp::kDialogUnavailable;
  }
  try {
    return zp::RunDialog(*params, decimal_separator, utf8_file != 0, unread, edited_values);
  } catch (...) {
    // Out of memory: the record is written only after the dialog succeeded.
    return zp::kDialogUnavailable;
  }
}

ZP_DIALOG_ENTRY void ZpDialogShowMessage(const char* message) {
  if (message == nullptr) return;
  try {
    zp::ShowMessage(message);
  } catch (...) {
    // Out of memory: the message cannot be shown.
  }
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&ZpDialogVersion), ZpDialogVersionFn>);
static_assert(std::is_same_v<decltype(&ZpDialogEditParams), ZpDialogEditParamsFn>);
static_assert(std::is_same_v<decltype(&ZpDialogShowMessage), ZpDialogShowMessageFn>);

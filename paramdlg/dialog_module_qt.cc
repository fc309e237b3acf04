// The entries of ZonePricerDialog.so: the Qt application the dialog needs,
// and the dialog run through the grid model, in the host's own Qt
// application where the host calls from its thread, else in a process of
// its own (dialog_process.h).
#include <dlfcn.h>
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
#include "paramdlg/dialog_process.h"
#include "paramdlg/display_probe.h"
#include "paramdlg/dlg_form.h"
#include "paramdlg/grid_model.h"
#include "tariff/column_values.h"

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

// True when the host runs a QApplication and calls from its thread: then
// the dialog is one more window of the host's, shown in its event loop.
// Anywhere else the dialog runs in a process of its own: Qt's widgets live
// on the one thread that started Qt, and a display connection that breaks
// ends the process that holds it.
bool HostApplicationOnThisThread() {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  return application != nullptr && QThread::currentThread() == application->thread();
}

// The program beside this module that shows the dialog in its own process.
std::string RunnerPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&RunnerPath), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  const std::string module = info.dli_fname;
  const std::size_t slash = module.rfind('/');
  if (slash == std::string::npos) return {};
  return module.substr(0, slash + 1) + kDialogRunnerFileName;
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

// The entry's array of values that did not read, as the grid takes them.
UnreadValueTexts UnreadValues(const ZpUnreadValue* unread) {
  UnreadValueTexts values;
  if (unread == nullptr) return values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (unread[i].text != nullptr) values[i] = UnreadValueText{unread[i].text, unread[i].line};
  }
  return values;
}

int RunDialog(TTariffParams& params, char decimal_separator, bool utf8_file,
              const UnreadValueTexts& unread, unsigned* edited_values) {
  if (UsableApplication() == nullptr) return kDialogUnavailable;
  TTariffParams edited = params;
  ParamGrid grid;
  FillGridTitles(grid, edited, utf8_file);
  FillGridValues(grid, edited, decimal_separator);
  NoteUnreadValues(grid, unread, utf8_file);
  TDlgForm form(grid);
  switch (form.Execute()) {
    case TDlgForm::Result::kOk:
      break;
    case TDlgForm::Result::kCancel:
      return kDialogCancelled;
    case TDlgForm::Result::kFailed:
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

int EditInDialogProcess(TTariffParams& params, char decimal_separator, bool utf8_file,
                        const UnreadValueTexts& unread, unsigned* edited_values) {
  DialogRequest request;
  request.kind = DialogRequest::Kind::kEditParams;
  request.decimal_separator = decimal_separator;
  request.utf8_file = utf8_file;
  request.params = params;
  request.message = UnreadValuesToText(unread);
  DialogReply reply;
  if (!RunInDialogProcess(RunnerPath(), request, reply)) return kDialogUnavailable;
  if (reply.result != kDialogConfirmed) {
    return reply.result == kDialogCancelled ? kDialogCancelled : kDialogUnavailable;
  }
  // Only the ten values are the dialog's to change.
  for (int column = 1; column <= kColumnCount; ++column) {
    for (int f = 0; f < kFieldsPerColumn; ++f) {
      const auto field = static_cast<ColumnField>(f);
      ColumnValue(params.Area[column - 1], field) =
          ColumnValue(reply.params.Area[column - 1], field);
    }
  }
  if (edited_values != nullptr) *edited_values = reply.edited;
  return kDialogConfirmed;
}

void ShowMessageInDialogProcess(const char* message) {
  DialogRequest request;
  request.kind = DialogRequest::Kind::kShowMessage;
  request.message = message;
  DialogReply reply;
  RunInDialogProcess(RunnerPath(), request, reply);
}

// In the dialog's own process: the request shown on its main thread, where
// this module starts Qt.
DialogReply Serve(const DialogRequest& request) {
  DialogReply reply;
  switch (request.kind) {
    case DialogRequest::Kind::kEditParams:
      reply.params = request.params;
      reply.result = RunDialog(reply.params, request.decimal_separator, request.utf8_file,
                               UnreadValuesFromText(request.message), &reply.edited);
      break;
    case DialogRequest::Kind::kShowMessage:
      ShowMessage(request.message.c_str());
      break;
    default:
      reply.result = kDialogUnavailable;
  }
  return reply;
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
    if (zp::HostApplicationOnThisThread()) {
      return zp::RunDialog(*params, decimal_separator, utf8_file != 0, zp::UnreadValues(unread),
                           edited_values);
    }
    return zp::EditInDialogProcess(*params, decimal_separator, utf8_file != 0,
                                   zp::UnreadValues(unread), edited_values);
  } catch (...) {
    // Out of memory: the record is written only after the dialog succeeded.
    return zp::kDialogUnavailable;
  }
}

ZP_DIALOG_ENTRY void ZpDialogShowMessage(const char* message) {
  if (message == nullptr) return;
  try {
    if (zp::HostApplicationOnThisThread()) {
      zp::ShowMessage(message);
    } else {
      zp::ShowMessageInDialogProcess(message);
    }
  } catch (...) {
    // Out of memory: the message cannot be shown.
  }
}

ZP_DIALOG_ENTRY int ZpDialogServe(int connection) {
  try {
    return zp::ServeDialogRequest(connection, zp::Serve) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&ZpDialogVersion), ZpDialogVersionFn>);
static_assert(std::is_same_v<decltype(&ZpDialogEditParams), ZpDialogEditParamsFn>);
static_assert(std::is_same_v<decltype(&ZpDialogShowMessage), ZpDialogShowMessageFn>);
static_assert(std::is_same_v<decltype(&ZpDialogServe), ZpDialogServeFn>);

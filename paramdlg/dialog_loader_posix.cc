// The dialog seam on Linux: the Qt dialog lives in ZonePricerDialog.so, which
// is loaded from ZonePricer.so's own folder the first time it is wanted, so
// that the plug-in itself needs no GUI library and pricing pays nothing for
// one. Only the folder the plug-in was loaded from is searched: never the
// current folder, never a search path the environment controls.
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>

#include <array>
#include <string>

#include "paramdlg/dialog_module.h"
#include "paramdlg/edit_params.h"
#include "paramdlg/system_error_words.h"
#include "platform/platform.h"

namespace zp {
namespace {

struct DialogModule {
  ZpDialogEditParamsFn edit_params = nullptr;
  ZpDialogShowMessageFn show_message = nullptr;
};

// The folder of the object this code is linked into (ZonePricer.so), as an
// absolute path; empty when it cannot be told.
std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr ||
      info.dli_fname[0] == '\0') {
    return {};
  }
  // dli_fname is the name the host gave dlopen, which may be relative to the
  // folder that was current then; the dynamic loader recorded the absolute
  // folder at that moment. RTLD_NOLOAD only looks the loaded object up by
  // that name.
  if (void* self = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) {
    char origin[PATH_MAX + 1] = {};
    const bool known = dlinfo(self, RTLD_DI_ORIGIN, origin) == 0 && origin[0] == '/';
    dlclose(self);
    if (known) return origin;
  }
  const std::string name = info.dli_fname;
  if (name.front() != '/') return {};
  return name.substr(0, name.rfind('/'));
}

DialogModule LoadModule() {
  const std::string folder = OwnFolder();
  if (folder.empty()) return {};
  const std::string path = folder + "/" + kDialogModuleFileName;
  // dlopen would wait for ever on a FIFO until some writer came, and has no
  // use for a device or a folder. stat never blocks; whoever could swap the
  // file after it could as well replace the module itself.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  // Never closed: Qt, once loaded into a process, is not made to be unloaded.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return {};
  const auto version = reinterpret_cast<ZpDialogVersionFn>(dlsym(handle, kDialogVersionEntry));
  if (version == nullptr || version() != kDialogModuleVersion) return {};
  DialogModule module;
  module.edit_params =
      reinterpret_cast<ZpDialogEditParamsFn>(dlsym(handle, kDialogEditParamsEntry));
  module.show_message =
      reinterpret_cast<ZpDialogShowMessageFn>(dlsym(handle, kDialogShowMessageEntry));
  if (module.edit_params == nullptr || module.show_message == nullptr) return {};
  return module;
}

// Loaded once per process, on first use; a module that was missing then
// stays missing.
const DialogModule& Module() {
  static const DialogModule module = LoadModule();
  return module;
}

}  // namespace

EditOutcome EditParams(TTariffParams& params, bool utf8_file, const UnreadValueTexts& unread,
                       ColumnValueSet& edited) {
  try {
    const DialogModule& module = Module();
    if (module.edit_params == nullptr) return EditOutcome::kUnavailable;
    std::array<ZpUnreadValue, kColumnValueCount> unread_values{};
    for (std::size_t i = 0; i < unread.size(); ++i) {
      if (unread[i])
        unread_values[i] = {unread[i]->text.c_str(), static_cast<unsigned>(unread[i]->line)};
    }
    unsigned edited_values = 0;
    switch (module.edit_params(&params, static_cast<int>(sizeof params),
                               platform::DecimalSeparator(), utf8_file ? 1 : 0,
                               unread_values.data(), &edited_values)) {
      case kDialogConfirmed:
        edited = ColumnValueSet(edited_values);
        return EditOutcome::kConfirmed;
      case kDialogCancelled:
        return EditOutcome::kCancelled;
      default:
        return EditOutcome::kUnavailable;
    }
  } catch (...) {
    // Out of memory while finding the module.
    return EditOutcome::kUnavailable;
  }
}

void ShowSaveError(const std::string& message, std::error_code cause) {
  try {
    const DialogModule& module = Module();
    if (module.show_message != nullptr) {
      const std::string words = cause ? CauseInUserLanguage(cause) : std::string();
      module.show_message(SaveErrorText(message, words).c_str());
    }
  } catch (...) {
    // Out of memory while finding the module: the message cannot be shown.
  }
}

}  // namespace zp

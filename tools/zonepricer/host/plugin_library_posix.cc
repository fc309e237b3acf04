/*
 * The Linux side of plug-in loading: opens libraries with dlopen, finds the installed plug-in, and
 * makes the temporary copy that gives a second instance. LoadCopy goes through the shared Load and
 * deletes its copy before returning, so the destructor only has to close the handle.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "paramdlg/dialog_module.h"
#include "paramdlg/dialog_process.h"
#include "tools/zonepricer/host/plugin_library.h"
#include "tools/zonepricer/host/plugin_module.h"
#include "tools/zonepricer/system/messages.h"
#include "tools/zonepricer/system/tool_platform.h"

namespace zp::tool {

void* OpenModule(const std::string& path, std::string& reason) {
  // A path without a slash would make dlopen search the library path instead.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW makes an unresolved function fail here, with a reason, rather than at its first call.
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) reason = dlerror();
  return module;
}

ModuleSymbol FindExport(void* module, const char* name) {
  return reinterpret_cast<ModuleSymbol>(dlsym(module, name));
}

void CloseModule(void* module) { dlclose(module); }

std::unique_ptr<PluginLibrary> PluginLibrary::LoadCopy(const std::string& path,
                                                       std::string& error) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zonepricer-XXXXXX";
  // mkdtemp replaces the X's in place, so folder holds the real name afterwards.
  if (mkdtemp(folder.data()) == nullptr) {
    error = FormatMessageText(Tr("cannot copy the plug-in {1} to load it twice: {2}"),
                              {path, std::strerror(errno)});
    return nullptr;
  }
  const std::string copy = folder + "/" + PluginFileName();
  {
    std::ifstream from(path, std::ios::binary);
    std::ofstream to(copy, std::ios::binary);
    to << from.rdbuf();
    // Flushing brings out a late write error, such as a full disk, before the streams are tested.
    // The enclosing block then closes both files before Load opens the copy.
    to.flush();
    if (!from || !to) {
      error = FormatMessageText(Tr("cannot copy the plug-in {1} to load it twice: {2}"),
                                {path, std::strerror(errno != 0 ? errno : EIO)});
      unlink(copy.c_str());
      rmdir(folder.c_str());
      return nullptr;
    }
  }
  auto library = Load(copy, error);
  // Loaded, the library needs its file no more.
  unlink(copy.c_str());
  // rmdir removes only an empty folder, so the file goes first. Both calls also run when Load
  // failed.
  rmdir(folder.c_str());
  return library;
}

PluginLibrary::~PluginLibrary() {
  if (handle_ != nullptr) CloseModule(handle_);
}

std::string PluginFileName() { return "ZonePricer.so"; }

std::string DefaultPluginPath() {
  const std::string folder = ProgramFolder();
  // OpenModule puts "./" before a bare name, so this means the current folder.
  if (folder.empty()) return PluginFileName();
  // Beside the tool in a build folder; in its own folder once installed.
  const std::string beside = folder + PluginFileName();
  if (access(beside.c_str(), F_OK) == 0) return beside;
  return folder + ZP_PLUGIN_DIR_FROM_TOOL "/" + PluginFileName();
}

std::string NoDialogExplanation() {
  return FormatMessageText(Tr("no display, or {1} or {2} is missing next to the plug-in"),
                           {kDialogModuleFileName, kDialogRunnerFileName});
}

}  // namespace zp::tool

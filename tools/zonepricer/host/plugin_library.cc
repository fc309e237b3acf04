/*
 * Turns a library file into a PluginLibrary whose three function pointers are all set, or into an
 * error text. The system calls sit behind OpenModule and FindExport.
 */
#include "tools/zonepricer/host/plugin_library.h"

#include "tools/zonepricer/host/plugin_module.h"
#include "tools/zonepricer/system/messages.h"

namespace zp::tool {

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string& error) {
  std::string reason;
  void* module = OpenModule(path, reason);
  if (module == nullptr) {
    error = FormatMessageText(Tr("cannot load the plug-in {1}: {2}"), {path, reason});
    return nullptr;
  }
  std::unique_ptr<PluginLibrary> library(new PluginLibrary);
  // The object owns the module from here on, so the early return below also unloads it through the
  // destructor.
  library->handle_ = module;
  library->CalcPrice = reinterpret_cast<CalcPriceFn>(FindExport(module, "CalcPrice"));
  library->SetParams = reinterpret_cast<SetParamsFn>(FindExport(module, "SetParams"));
  library->Init = reinterpret_cast<InitFn>(FindExport(module, "Init"));
  if (!library->CalcPrice || !library->SetParams || !library->Init) {
    error = FormatMessageText(Tr("the plug-in {1} does not export CalcPrice, SetParams and Init"),
                              {path});
    return nullptr;
  }
  return library;
}

}  // namespace zp::tool

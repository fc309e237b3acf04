#include <windows.h>

#include <string>

#include "tools/zonepricer/system/messages.h"
#include "tools/zonepricer/host/plugin_library.h"
#include "tools/zonepricer/system/text_win32.h"
#include "tools/zonepricer/system/tool_platform.h"

namespace zp::tool {
namespace {

// The system's own words for an error code, in the user's language.
std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(code) : Encode(CP_UTF8, message);
}

// An export by name, as a host resolves it; the DLL exports them undecorated.
template <typename Fn>
Fn Export(HMODULE module, const char* name) {
  // Through void (*)(), which GCC accepts as a cast to any function type.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string& error) {
  // A bare name would make LoadLibrary search the system folders and PATH.
  const std::string file = path.find_first_of("\\/:") == std::string::npos ? ".\\" + path : path;
  HMODULE module = LoadLibraryW(Decode(CP_UTF8, file).c_str());
  if (module == nullptr) {
    error = FormatMessageText(Tr("cannot load the plug-in {1}: {2}"), {path, SystemMessage(GetLastError())});
    return nullptr;
  }
  std::unique_ptr<PluginLibrary> library(new PluginLibrary);
  library->handle_ = module;
  library->CalcPrice = Export<CalcPriceFn>(module, "CalcPrice");
  library->SetParams = Export<SetParamsFn>(module, "SetParams");
  library->Init = Export<InitFn>(module, "Init");
  if (!library->CalcPrice || !library->SetParams || !library->Init) {
    error = FormatMessageText(Tr("the plug-in {1} does not export CalcPrice, SetParams and Init"), {path});
    return nullptr;
  }
  return library;
}

PluginLibrary::~PluginLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

std::string PluginFileName() { return "ZonePricer.dll"; }

std::string DefaultPluginPath() {
  const std::string folder = ProgramFolder();
  return folder.empty() ? PluginFileName() : folder + PluginFileName();
}

std::string NoDialogExplanation() { return Tr("its window could not be created"); }

}  // namespace zp::tool

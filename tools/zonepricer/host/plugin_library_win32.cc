#include <windows.h>

#include <string>

#include "tools/zonepricer/host/plugin_library.h"
#include "tools/zonepricer/system/messages.h"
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
    error = FormatMessageText(Tr("cannot load the plug-in {1}: {2}"),
                              {path, SystemMessage(GetLastError())});
    return nullptr;
  }
  std::unique_ptr<PluginLibrary> library(new PluginLibrary);
  library->handle_ = module;
  library->CalcPrice = Export<CalcPriceFn>(module, "CalcPrice");
  library->SetParams = Export<SetParamsFn>(module, "SetParams");
  library->Init = Export<InitFn>(module, "Init");
  if (!library->CalcPrice || !library->SetParams || !library->Init) {
    error = FormatMessageText(Tr("the plug-in {1} does not export CalcPrice, SetParams and Init"),
                              {path});
    return nullptr;
  }
  return library;
}

std::unique_ptr<PluginLibrary> PluginLibrary::LoadCopy(const std::string& path,
                                                       std::string& error) {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  std::wstring folder;
  for (unsigned n = 0; length != 0 && folder.empty() && n < 100; ++n) {
    const std::wstring name = std::wstring(temp, length) + L"zonepricer-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(n);
    if (CreateDirectoryW(name.c_str(), nullptr)) folder = name;
  }
  const std::wstring copy = folder + L"\\" + Decode(CP_UTF8, PluginFileName());
  if (folder.empty() || !CopyFileW(Decode(CP_UTF8, path).c_str(), copy.c_str(), TRUE)) {
    error = FormatMessageText(Tr("cannot copy the plug-in {1} to load it twice: {2}"),
                              {path, SystemMessage(GetLastError())});
    if (!folder.empty()) RemoveDirectoryW(folder.c_str());
    return nullptr;
  }
  auto library = Load(Encode(CP_UTF8, copy), error);
  if (!library) {
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
    return nullptr;
  }
  library->copy_file_ = Encode(CP_UTF8, copy);
  library->copy_folder_ = Encode(CP_UTF8, folder);
  return library;
}

PluginLibrary::~PluginLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
  if (!copy_file_.empty()) {
    DeleteFileW(Decode(CP_UTF8, copy_file_).c_str());
    RemoveDirectoryW(Decode(CP_UTF8, copy_folder_).c_str());
  }
}

std::string PluginFileName() { return "ZonePricer.dll"; }

std::string DefaultPluginPath() {
  const std::string folder = ProgramFolder();
  return folder.empty() ? PluginFileName() : folder + PluginFileName();
}

std::string NoDialogExplanation() { return Tr("its window could not be created"); }

}  // namespace zp::tool

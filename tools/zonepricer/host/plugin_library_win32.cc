/*
 * The Windows side of plug-in loading: wraps LoadLibraryW, words system errors, and makes the
 * temporary copy that gives a second instance. Paths are UTF-8 outside and become UTF-16 at each
 * system call. A copy made by LoadCopy lives as long as its PluginLibrary, whose destructor
 * deletes it.
 */
#include <windows.h>

#include <string>

#include "tools/zonepricer/host/plugin_library.h"
#include "tools/zonepricer/host/plugin_module.h"
#include "tools/zonepricer/system/messages.h"
#include "tools/zonepricer/system/text_win32.h"
#include "tools/zonepricer/system/tool_platform.h"

namespace zp::tool {
namespace {

// The system's own words for an error code, in the user's language.
std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the function stores a new buffer's address in text, hence the cast and
  // the LocalFree. On failure text stays null, and the number is reported instead, as in "error
  // 126".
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

}  // namespace

void* OpenModule(const std::string& path, std::string& reason) {
  // A bare name would make LoadLibrary search the system folders and PATH.
  const std::string file = path.find_first_of("\\/:") == std::string::npos ? ".\\" + path : path;
  HMODULE module = LoadLibraryW(Decode(CP_UTF8, file).c_str());
  if (module == nullptr) reason = SystemMessage(GetLastError());
  return module;
}

ModuleSymbol FindExport(void* module, const char* name) {
  // To the plain pointer type, which GCC lets cast to any other function type.
  return reinterpret_cast<ModuleSymbol>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void CloseModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

std::unique_ptr<PluginLibrary> PluginLibrary::LoadCopy(const std::string& path,
                                                       std::string& error) {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  std::wstring folder;
  // CreateDirectoryW fails on a name already taken, so the next number is tried, up to 100 of
  // them. The number also keeps several copies in one process apart.
  for (unsigned n = 0; length != 0 && folder.empty() && n < 100; ++n) {
    const std::wstring name = std::wstring(temp, length) + L"zonepricer-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(n);
    if (CreateDirectoryW(name.c_str(), nullptr)) folder = name;
  }
  const std::wstring copy = folder + L"\\" + Decode(CP_UTF8, PluginFileName());
  if (folder.empty() || !CopyFileW(Decode(CP_UTF8, path).c_str(), copy.c_str(), TRUE)) {
    error = FormatMessageText(Tr("cannot copy the plug-in {1} to load it twice: {2}"),
                              {path, SystemMessage(GetLastError())});
    // Comes after the message is built, since this call can change the last error.
    if (!folder.empty()) RemoveDirectoryW(folder.c_str());
    return nullptr;
  }
  auto library = Load(Encode(CP_UTF8, copy), error);
  // Load has already released the module, so the file can be deleted here.
  if (!library) {
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
    return nullptr;
  }
  // Set only after success; these names are what make the destructor delete the copy.
  library->copy_file_ = Encode(CP_UTF8, copy);
  library->copy_folder_ = Encode(CP_UTF8, folder);
  return library;
}

PluginLibrary::~PluginLibrary() {
  // Unloading must come first, because Windows will not delete a library file that is still
  // loaded, nor a folder that still holds it.
  if (handle_ != nullptr) CloseModule(handle_);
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

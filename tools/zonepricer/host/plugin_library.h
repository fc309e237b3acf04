// Loads the plug-in the way a host does: by file, resolving the three
// exports by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plugin/export.h"

namespace zp::tool {

using CalcPriceFn = std::int32_t(ZP_STDCALL*)(void*, const double*);
using SetParamsFn = std::int32_t(ZP_STDCALL*)(std::int32_t);
using InitFn = std::int32_t(ZP_STDCALL*)(const char*, std::int32_t);

class PluginLibrary {
 public:
  // Loads the library at `path` (UTF-8). Returns null and sets `error` when it cannot
  // be loaded or lacks one of the exports.
  static std::unique_ptr<PluginLibrary> Load(const std::string& path, std::string& error);
  // Loads another instance of the library at `path`, with a state of its
  // own (one instance holds one tariff): the system loads a file once, so a
  // copy of it is made in a new temporary folder and loaded. The copy goes
  // once it is not needed: at once on Linux, when the library is unloaded on
  // Windows, which keeps a loaded file open. Null with `error` set when the
  // copy cannot be made or loaded.
  static std::unique_ptr<PluginLibrary> LoadCopy(const std::string& path, std::string& error);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  CalcPriceFn CalcPrice = nullptr;
  SetParamsFn SetParams = nullptr;
  InitFn Init = nullptr;

 private:
  PluginLibrary() = default;
  void* handle_ = nullptr;
  std::string copy_folder_;  // UTF-8; removed with the copy in it on unloading
  std::string copy_file_;
};

// The plug-in's file name on this system ("ZonePricer.so", "ZonePricer.dll").
std::string PluginFileName();

// The plug-in installed next to this program (UTF-8).
std::string DefaultPluginPath();

// Why SetParams may report that no dialog could be shown, on this system.
std::string NoDialogExplanation();

}  // namespace zp::tool

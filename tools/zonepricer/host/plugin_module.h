// The system's side of loading a library, behind the shared code in
// plugin_library.cc: dlopen on Linux, LoadLibrary on Windows.
#pragma once

#include <string>

namespace zp::tool {

// Opens the library at `path` (UTF-8); null with `reason` set to the
// system's words when it cannot.
void* OpenModule(const std::string& path, std::string& reason);

// An export of `module` by its undecorated name; null when it has none.
// As a plain function pointer, which every function pointer type casts from.
using ModuleSymbol = void (*)();
ModuleSymbol FindExport(void* module, const char* name);

void CloseModule(void* module);

}  // namespace zp::tool

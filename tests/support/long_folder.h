// Folders whose settings path has an exact length, for the tests of the
// longest path the plug-in keeps.
#pragma once

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

namespace zp::test {

// Creates a folder below `base` whose settings path, the folder and
// "/ZonePricer.ini", is exactly `bytes` long, and returns it.
inline std::string FolderWithSettingsPathOf(const std::string& base, std::size_t bytes) {
  const std::size_t folder_bytes = bytes - std::strlen("/ZonePricer.ini");
  std::string folder = base;
  while (folder.size() < folder_bytes) {
    // Never leave room for a lone '/', which would end the folder with one.
    const std::size_t room = folder_bytes - folder.size();
    folder += "/" + std::string(room > 101 ? 50 : room - 1, 'd');
  }
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace zp::test

// What a folder holds, by name, for the tests that check what a save left
// beside the file (POSIX and Windows builds alike).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zp::test {

// The names of what `folder` holds, sorted.
inline std::vector<std::string> SortedNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zp::test

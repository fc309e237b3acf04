// Test folders and whole-file reads and writes, for the tests that need real
// files (POSIX builds; the Windows tests have their own, in the system's code
// page, in tests/windows/win32_test_support.h).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace zp::test {

// A fresh folder of its own under the system's temporary folder, named
// "zp-<name>-" and six random characters, removed with all it holds
// (whatever the modes the test left on it) when the object goes. Others may
// traverse it (mode 0755), so that an unprivileged child reaches its files.
class TempFolder {
 public:
  explicit TempFolder(std::string_view name = "test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("zp-" + std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    std::filesystem::permissions(path_, std::filesystem::perms(0755));
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
      if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
      }
    }
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, without a trailing slash.
  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Writes `text` as the whole of the file `name` in this folder.
  void Write(std::string_view name, std::string_view text) const;
  // Copies `file` into this folder under its own name; returns the copy's path.
  std::string CopyIn(const std::string& file) const {
    const std::string target = File(std::filesystem::path(file).filename().string());
    std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing);
    return target;
  }

 private:
  std::string path_;
};

// Writes `contents` as the whole file, creating or truncating it.
inline void WriteFile(const std::string& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void TempFolder::Write(std::string_view name, std::string_view text) const {
  WriteFile(File(name), text);
}

}  // namespace zp::test

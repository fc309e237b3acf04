/*
 * Shared by the platforms: binds the two-argument replacement to the system's operations, and
 * loops over partial writes until all data is taken or an error ends it.
 */
#include "platform/file_system.h"

#include <algorithm>

namespace zp::platform {

std::error_code ReplaceFileContents(const std::string& path, std::string_view contents) {
  return ReplaceFileContents(SystemFileSystem(), path, contents);
}

std::error_code WriteAll(FileSystem& files, FileHandle file, std::string_view data) {
  while (!data.empty()) {
    std::size_t written = 0;
    if (const std::error_code error = files.Write(file, data, written)) return error;
    if (written == 0) return std::make_error_code(std::errc::no_space_on_device);
    // Clamped because removing more than the view holds is undefined, should an implementation
    // report too large a count.
    data.remove_prefix(std::min(written, data.size()));
  }
  return {};
}

}  // namespace zp::platform

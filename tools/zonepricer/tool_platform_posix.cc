/*
 * Gives the tool its arguments, paths, files and output streams through POSIX calls and C stdio.
 * Strings pass through unconverted in both directions, so text and raw bytes share one write path.
 * Output is buffered by stdio, so a write error may only surface at the flush.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "tools/zonepricer/tool_platform.h"

namespace zp::tool {
namespace {

std::FILE* FileOf(Stream stream) { return stream == Stream::kOut ? stdout : stderr; }

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

// File names are bytes here; the terminal is taken to be UTF-8.
std::optional<std::string> SystemPath(const std::string& utf8) { return utf8; }

std::string ShownPath(std::string_view system_path) { return std::string(system_path); }

std::FILE* OpenForReading(const std::string& utf8_path) {
  return std::fopen(utf8_path.c_str(), "rb");
}

std::FILE* StandardInput() { return stdin; }

std::string ProgramFolder() {
  char self[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  const std::string path(self, static_cast<std::size_t>(n));
  // Keeps the trailing slash, so a file name can be appended directly: "/opt/zp/tool" gives
  // "/opt/zp/".
  return path.substr(0, path.rfind('/') + 1);
}

PathKind KindOfPath(const std::string& utf8_path) {
  struct stat info;
  // stat follows symbolic links: a link to a folder counts as a folder, a dangling one as nothing.
  if (stat(utf8_path.c_str(), &info) != 0) return PathKind::kNothing;
  return S_ISDIR(info.st_mode) ? PathKind::kFolder : PathKind::kOther;
}

bool WriteText(Stream stream, std::string_view utf8) { return WriteFileBytes(stream, utf8); }

bool WriteFileBytes(Stream stream, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), FileOf(stream)) == bytes.size();
}

bool FlushStream(Stream stream) { return std::fflush(FileOf(stream)) == 0; }

bool IsInteractive(Stream stream) {
  return isatty(stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO) != 0;
}

}  // namespace zp::tool

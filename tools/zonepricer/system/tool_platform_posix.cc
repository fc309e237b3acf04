/*
 * Implements the platform calls with POSIX and stdio, passing text and paths through as bytes with
 * no conversion. The output functions share the stdio buffers of stdout and stderr, so a write may
 * only fail at FlushStream. MappedFile maps a whole regular file and gives its pages back as the
 * reader moves forward.
 */
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <limits>

#include "tools/zonepricer/system/tool_platform.h"

namespace zp::tool {
namespace {

std::FILE* FileOf(Stream stream) { return stream == Stream::kOut ? stdout : stderr; }

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string PathFromArgument(const std::string& typed) { return typed; }

std::string CommandWord(std::string_view word) {
  // Letters of any script, digits and these need no quotes in any POSIX shell.
  const auto plain = [](unsigned char c) {
    // Setting bit 0x20 folds capitals onto small letters, 'A' (0x41) to 'a' (0x61), so one range
    // covers both.
    return c >= 0x80 || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
           std::string_view("@%+=:,./-_").find(static_cast<char>(c)) != std::string_view::npos;
  };
  // An empty word must be quoted, or the shell would see no argument at all.
  if (!word.empty() && std::all_of(word.begin(), word.end(), plain)) return std::string(word);
  std::string quoted = "'";
  // A quote cannot be escaped inside single quotes, so it closes them, adds \' and reopens them:
  // it's becomes 'it'\''s'.
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// File names are bytes here; the terminal is taken to be UTF-8.
std::optional<std::string> SystemPath(const std::string& utf8) { return utf8; }

std::string ShownPath(std::string_view system_path) { return std::string(system_path); }

std::FILE* OpenForReading(const std::string& utf8_path) {
  return std::fopen(utf8_path.c_str(), "rb");
}

std::FILE* OpenForWriting(const std::string& utf8_path) {
  return std::fopen(utf8_path.c_str(), "wb");
}

bool IsSameFile(std::FILE* open, const std::string& utf8_path) {
  struct stat opened, named;
  if (fstat(fileno(open), &opened) != 0 || stat(utf8_path.c_str(), &named) != 0) return false;
  // Device and inode together identify a file; stat follows symbolic links, so a link to the open
  // file matches.
  return S_ISREG(opened.st_mode) && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::FILE* StandardInput() { return stdin; }

std::string ProgramFolder() {
  char self[PATH_MAX];
  // readlink adds no NUL, so the string below is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  const std::string path(self, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

PathKind KindOfPath(const std::string& utf8_path) {
  struct stat info;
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

MappedFile::MappedFile(std::FILE* file) {
  struct stat info;
  // Each early return leaves data_ null and size_ 0, which the destructor and ReleasePagesBefore
  // take as nothing mapped.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > std::numeric_limits<std::size_t>::max()) return;
  // Maps from the file's first byte, wherever the stream's read position is.
  void* const data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(file), 0);
  if (data == MAP_FAILED) return;
  // Read from start to end, once: the kernel may read ahead and drop behind.
  madvise(data, size, MADV_SEQUENTIAL);
  data_ = static_cast<const char*>(data);
  size_ = size;
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) munmap(const_cast<char*>(data_), size_);
}

void MappedFile::ReleasePagesBefore(std::uint64_t up_to) {
  if (data_ == nullptr) return;
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  // Rounds down so that the page holding up_to stays: with 4096-byte pages, 10000 gives 8192.
  const std::uint64_t end = std::min(up_to, size_) / page * page;
  if (end <= released_) return;
  // The pages stay in the page cache; only this mapping's hold on them ends.
  madvise(const_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
  // Stays a multiple of the page size, as madvise needs for its start address, and never goes
  // back.
  released_ = end;
}

std::int64_t ReadOffset(std::FILE* file) { return ftello(file); }

bool SeekTo(std::FILE* file, std::uint64_t offset) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

}  // namespace zp::tool

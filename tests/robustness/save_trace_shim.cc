// Preloaded into a saving process (LD_PRELOAD), this library records the
// calls that decide whether a save survives a power cut: writes, flushes,
// closes and renames, each with the file it concerns, one line per call in
// the order they were made, appended to the file named by ZP_SAVE_TRACE.
// A line is tab-separated: the call, then its file, then
//
//   write PATH BYTES | fsync PATH | fdatasync PATH | close PATH | rename FROM TO
//
// PATH is what /proc/self/fd names for the descriptor; a name relative to a
// folder descriptor is given with that folder's path. Every call is passed on
// unchanged to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using WriteFn = ssize_t (*)(int, const void*, size_t);

// Set while a call is being recorded: nothing the recording does is recorded.
thread_local bool recording = false;

std::string FdPath(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "fd:" + std::to_string(fd);
}

void Record(const std::string& line) {
  static const WriteFn real_write = Next<WriteFn>("write");
  static const int log = [] {
    const char* name = std::getenv("ZP_SAVE_TRACE");
    return name != nullptr ? ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  if (log < 0 || real_write == nullptr) return;
  const std::string text = line + "\n";
  real_write(log, text.data(), text.size());
}

// Records `what` for `fd`, then runs `call`.
template <typename Call>
auto Traced(const char* what, int fd, const std::string& extra, Call call) {
  if (!recording) {
    recording = true;
    std::string line = std::string(what) + "\t" + FdPath(fd);
    if (!extra.empty()) line += "\t" + extra;
    Record(line);
    recording = false;
  }
  return call();
}

std::string AtPath(int dir, const char* name) {
  if (dir == AT_FDCWD || name[0] == '/') return name;
  return FdPath(dir) + "/" + name;
}

void RecordRename(int from_dir, const char* from, int to_dir, const char* to) {
  if (recording) return;
  recording = true;
  Record("rename\t" + AtPath(from_dir, from) + "\t" + AtPath(to_dir, to));
  recording = false;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) ssize_t write(int fd, const void* buf, size_t n) {
  static const WriteFn real = Next<WriteFn>("write");
  return Traced("write", fd, std::to_string(n), [&] { return real(fd, buf, n); });
}

__attribute__((visibility("default"))) ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return Traced("write", fd, std::to_string(n), [&] { return real(fd, buf, n, at); });
}

__attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void* buf, size_t n,
                                                        off64_t at) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  return Traced("write", fd, std::to_string(n), [&] { return real(fd, buf, n, at); });
}

__attribute__((visibility("default"))) ssize_t writev(int fd, const struct iovec* iov, int count) {
  static const auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  size_t n = 0;
  for (int i = 0; i < count; ++i) n += iov[i].iov_len;
  return Traced("write", fd, std::to_string(n), [&] { return real(fd, iov, count); });
}

__attribute__((visibility("default"))) int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  return Traced("fsync", fd, {}, [&] { return real(fd); });
}

__attribute__((visibility("default"))) int fdatasync(int fd) {
  static const auto real = Next<int (*)(int)>("fdatasync");
  return Traced("fdatasync", fd, {}, [&] { return real(fd); });
}

__attribute__((visibility("default"))) int close(int fd) {
  static const auto real = Next<int (*)(int)>("close");
  return Traced("close", fd, {}, [&] { return real(fd); });
}

__attribute__((visibility("default"))) int rename(const char* from, const char* to) {
  static const auto real = Next<int (*)(const char*, const char*)>("rename");
  RecordRename(AT_FDCWD, from, AT_FDCWD, to);
  return real(from, to);
}

__attribute__((visibility("default"))) int renameat(int from_dir, const char* from, int to_dir,
                                                    const char* to) {
  static const auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  RecordRename(from_dir, from, to_dir, to);
  return real(from_dir, from, to_dir, to);
}

__attribute__((visibility("default"))) int renameat2(int from_dir, const char* from, int to_dir,
                                                     const char* to, unsigned flags) {
  static const auto real = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  RecordRename(from_dir, from, to_dir, to);
  return real(from_dir, from, to_dir, to, flags);
}

}  // extern "C"

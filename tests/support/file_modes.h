// A file's mode and identity, and the process's umask, for the tests of how
// files are replaced (POSIX builds).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace zp::test {

// A process-wide umask for the duration of a test.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

// The permission bits of `path` itself (a link is not followed).
inline mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The inode of `path` itself: a replaced file has a new one.
inline ino_t InodeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_ino;
}

}  // namespace zp::test

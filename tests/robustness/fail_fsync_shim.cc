// Preloaded into a saving process (LD_PRELOAD), this library makes every
// flush to disk fail as a failing disk does: fsync and fdatasync return -1
// with errno EIO, and nothing else changes.
#include <cerrno>

extern "C" __attribute__((visibility("default"))) int fsync(int) {
  errno = EIO;
  return -1;
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int) {
  errno = EIO;
  return -1;
}

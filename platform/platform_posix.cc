#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace zp::platform {
namespace {

// The one place an errno value becomes our error type.
std::error_code ErrorFromErrno(int err) { return {err, std::system_category()}; }

char SeparatorFromEnvironment() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (name == nullptr) return '.';
  // A private locale object answers the question without touching the
  // process's global locale, which belongs to the host.
  const locale_t locale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, locale);
  const char separator =
      (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') ? radix[0] : '.';
  freelocale(locale);
  return separator;
}

// Taken while the library is loaded, before any export can run.
const char separator_at_load = SeparatorFromEnvironment();

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, reporting the error that a deferred close would swallow.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd);
  }

 private:
  int fd_;
};

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) {
      errno = ENOSPC;
      return -1;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// The name need only be unlikely to collide: O_EXCL settles a collision and
// the caller tries another. Its form, "." + base + "." + eight of kNameChars,
// is what RemoveStaleTemporaries looks for.
constexpr char kNameChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kNameSuffixLength = 8;

std::string TemporaryName(const std::string& folder, const std::string& base) {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t x =
      static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (counter.fetch_add(1) << 48);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 29;
  std::string name = folder + "/." + base + ".";
  for (std::size_t i = 0; i < kNameSuffixLength; ++i) {
    name += kNameChars[x % (sizeof kNameChars - 1)];
    x /= sizeof kNameChars - 1;
  }
  return name;
}

bool IsTemporaryName(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 2 + kNameSuffixLength || name[0] != '.' ||
      name.substr(1, base.size()) != base || name[base.size() + 1] != '.') {
    return false;
  }
  return name.substr(base.size() + 2).find_first_not_of(kNameChars) == std::string_view::npos;
}

// A temporary file is locked (flock) by its saver from the moment it exists
// until it has been renamed, so a lock that can be taken means its writer
// died. Removing it by name is safe only while holding that lock, and only
// if the name still leads to the file that was locked.
void RemoveStaleTemporaries(const std::string& folder, const std::string& base) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryName(entry->d_name, base)) continue;
    const std::string name = folder + "/" + entry->d_name;
    Fd fd(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat locked, named;
    if (fd.get() < 0 || ::fstat(fd.get(), &locked) != 0 || !S_ISREG(locked.st_mode) ||
        ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      continue;  // not ours to judge, or its writer is alive
    }
    if (::lstat(name.c_str(), &named) == 0 && named.st_dev == locked.st_dev &&
        named.st_ino == locked.st_ino) {
      ::unlink(name.c_str());
    }
  }
  ::closedir(dir);
}

// Opens a new file next to the target, locked as RemoveStaleTemporaries
// expects. `mode` is 0600 when it will replace an existing file, so that
// nobody else can open it before it carries that file's owner, group and
// permissions; for a new settings file 0666, which lets the umask (and a
// default ACL) shape its mode just as fopen would, the final mode anyway.
int CreateTemporaryFile(const std::string& folder, const std::string& base, mode_t mode,
                        std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryName(folder, base);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno != EEXIST) return fd;
      continue;
    }
    // Another save may have taken the lock of this brand-new file, or
    // removed it, before we locked it: then it is theirs to remove.
    struct stat st;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      return fd;
    }
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// Not atomic: used where replacing the file would lose something the file
// has (a hard link, the group, an extended attribute) or the folder allows
// no replacement, so that such a file can still be saved.
std::error_code RewriteInPlace(const std::string& path, std::string_view contents) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0) return ErrorFromErrno(errno);
  if (WriteAll(fd.get(), contents) != 0) return ErrorFromErrno(errno);
  if (::ftruncate(fd.get(), static_cast<off_t>(contents.size())) != 0) return ErrorFromErrno(errno);
  if (::fsync(fd.get()) != 0) return ErrorFromErrno(errno);
  if (fd.Close() != 0) return ErrorFromErrno(errno);
  return {};
}

// The names of the extended attributes of `path` (when `fd` < 0) or of
// `fd`, each ending in a NUL; false when they cannot be listed. A file
// system without extended attributes has none.
bool ListExtendedAttributes(const std::string& path, int fd, std::string& names) {
  auto list = [&](char* buffer, std::size_t size) {
    return fd < 0 ? ::listxattr(path.c_str(), buffer, size) : ::flistxattr(fd, buffer, size);
  };
  for (int attempt = 0; attempt < 5; ++attempt) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0) {
      names.clear();
      return errno == ENOTSUP;
    }
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = list(names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: they grew in between
  }
  return false;
}

// Gives the open file exactly the extended attributes of `from` (user
// attributes, the access ACL as system.posix_acl_access, security labels),
// also removing what it got from the folder (an ACL from a default ACL) that
// `from` does not have. False when one of them could not be read or set.
bool CopyExtendedAttributes(const std::string& from, int to) {
  std::string names, own;
  if (!ListExtendedAttributes(from, -1, names) || !ListExtendedAttributes({}, to, own)) {
    return false;
  }
  // Both lists are names, each followed by a NUL.
  auto listed = [&](std::string_view name) {
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
      if (name == names.c_str() + at) return true;
    }
    return false;
  };
  for (std::size_t at = 0; at < own.size(); at += std::strlen(own.c_str() + at) + 1) {
    const char* name = own.c_str() + at;
    if (!listed(name) && ::fremovexattr(to, name) != 0 && errno != ENODATA) return false;
  }
  std::string value;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.c_str() + at;
    at += std::strlen(name) + 1;
    ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
    if (length < 0) return false;
    value.resize(static_cast<std::size_t>(length));
    length = ::getxattr(from.c_str(), name, value.data(), value.size());
    if (length < 0) return false;
    if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) != 0) {
      return false;
    }
  }
  return true;
}

// Where `path` leads: symbolic links followed, also one whose target does
// not exist yet (the save then creates that target, as it would a missing
// plain file).
std::error_code FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return ErrorFromErrno(errno);
    if (static_cast<std::size_t>(n) == link.size()) return ErrorFromErrno(ENAMETOOLONG);
    link.resize(static_cast<std::size_t>(n));
    const std::size_t slash = target.rfind('/');
    target = (link.front() == '/' || slash == std::string::npos)
                 ? link
                 : target.substr(0, slash + 1) + link;
  }
  return ErrorFromErrno(ELOOP);
}

void SyncFolder(const std::string& folder) {
  // The rename is already done; a file system that cannot sync a folder
  // (some answer EINVAL) leaves it no less done, so failure is not reported.
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

char PathDelimiter() { return '/'; }

char DecimalSeparator() {
  // Zero only when asked during another file's static initialisation.
  return separator_at_load != '\0' ? separator_at_load : SeparatorFromEnvironment();
}

std::string_view NewLine() { return "\n"; }

namespace {

// Appends the UTF-8 form of `code_point` (below U+10000 here).
void AppendUtf8(std::string& out, char16_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// Windows-1251 bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
// 0x98, unassigned, maps to U+0098 as browsers decode it.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

}  // namespace

std::string SingleByteToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (b < 0xC0) {
      AppendUtf8(out, kCp1251High[b - 0x80]);
    } else {
      AppendUtf8(out, static_cast<char16_t>(0x0410 + (b - 0xC0)));
    }
  }
  return out;
}

ReadResult ReadWholeFile(const std::string& path) {
  ReadResult result;
  // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    result.status =
        (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::kMissing : ReadStatus::kUnreadable;
    return result;
  }
  result.status = ReadStatus::kUnreadable;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return result;
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxSettingsFileBytes) return result;
  // One byte more than the size, so that a file that grew is noticed
  // without a second allocation in the usual case.
  std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == text.size()) {
      if (text.size() > kMaxSettingsFileBytes) return result;
      text.resize(std::min(text.size() * 2, kMaxSettingsFileBytes + 1));
    }
    const ssize_t n = ::read(fd.get(), text.data() + filled, text.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return result;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > kMaxSettingsFileBytes) return result;
  text.resize(filled);
  result.text = std::move(text);
  result.status = ReadStatus::kOk;
  return result;
}

std::error_code ReplaceFileContents(const std::string& path, std::string_view contents) {
  if (path.empty()) return ErrorFromErrno(ENOENT);
  // Through a symbolic link the target is replaced, so the link stays.
  std::string target;
  if (const std::error_code error = FollowLinks(path, target)) return error;
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // Also when nothing is to be written: what a killed saver left is removed
  // by the next save, whatever that save finds.
  RemoveStaleTemporaries(folder, base);
  bool exists = false;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    exists = true;
    if (S_ISDIR(st.st_mode)) return ErrorFromErrno(EISDIR);
    if (!S_ISREG(st.st_mode)) return ErrorFromErrno(EINVAL);
    // Writing what the file already holds would only change its inode and
    // time, which backup and sync tools take for an edit; and a read-only
    // file that needs no change is no failure.
    const ReadResult old = ReadWholeFile(target);
    if (old.status == ReadStatus::kOk && old.text == contents) return {};
    // Without any write bit the file counts as read-only even for root, as
    // a read-only file does on Windows.
    if (::access(target.c_str(), W_OK) != 0) return ErrorFromErrno(errno);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return ErrorFromErrno(EACCES);
  } else if (errno != ENOENT) {
    return ErrorFromErrno(errno);
  }
  // A rename would leave the file's other names with the old text.
  if (exists && st.st_nlink > 1) return RewriteInPlace(target, contents);

  std::string temporary;
  Fd fd(CreateTemporaryFile(folder, base, exists ? 0600 : 0666, temporary));
  if (fd.get() < 0) {
    const int err = errno;
    if (exists && (err == EACCES || err == EPERM || err == EROFS)) {
      return RewriteInPlace(target, contents);
    }
    return ErrorFromErrno(err);
  }
  // Holds the lock from creation until the rename is done: the write
  // descriptor is closed before the rename, so that a failing close is
  // still reported, but the lock must outlive it.
  Fd lock(::dup(fd.get()));
  auto discard = [&] {
    if (fd.get() >= 0) fd.Close();
    ::unlink(temporary.c_str());
  };
  auto fail = [&](int err) {
    discard();
    return ErrorFromErrno(err);
  };
  if (lock.get() < 0) return fail(errno);
  if (exists) {
    // The owner can be kept only by root; a member of the file's group can
    // keep at least the group. When not even that is possible, or an ACL or
    // other attribute will not carry over, the replacement would widen or
    // narrow who may use the file: the file is rewritten instead.
    // Owner and group first, because a change of owner clears the set-id
    // bits, and the mode last, so that the file is widened only once it
    // belongs to whom it should.
    if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0 &&
        ::fchown(fd.get(), static_cast<uid_t>(-1), st.st_gid) != 0) {
      discard();
      return RewriteInPlace(target, contents);
    }
    if (!CopyExtendedAttributes(target, fd.get())) {
      discard();
      return RewriteInPlace(target, contents);
    }
    if (::fchmod(fd.get(), st.st_mode & 07777) != 0) return fail(errno);
  }
  if (WriteAll(fd.get(), contents) != 0) return fail(errno);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (fd.Close() != 0) return fail(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    // A sticky folder lets only the file's owner replace it, but any user
    // the file admits may still write it.
    if (exists && (err == EPERM || err == EACCES)) return RewriteInPlace(target, contents);
    return ErrorFromErrno(err);
  }
  SyncFolder(folder);
  return {};
}

}  // namespace zp::platform

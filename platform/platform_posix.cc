#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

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
// the caller tries another.
std::string TemporaryName(const std::string& folder, const std::string& base) {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t x =
      static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (counter.fetch_add(1) << 48);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 29;
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = folder + "/." + base + ".";
  for (int i = 0; i < 8; ++i) {
    name += kChars[x % 36];
    x /= 36;
  }
  return name;
}

// Opens a new file next to the target; 0666 lets the umask (and a default
// ACL) shape the mode of a new settings file just as fopen would.
int CreateTemporaryFile(const std::string& folder, const std::string& base, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryName(folder, base);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Not atomic: used only where the folder admits no new file, so that a
// writable settings file in a read-only folder can still be saved.
std::error_code RewriteInPlace(const std::string& path, std::string_view contents) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0) return ErrorFromErrno(errno);
  if (WriteAll(fd.get(), contents) != 0) return ErrorFromErrno(errno);
  if (::ftruncate(fd.get(), static_cast<off_t>(contents.size())) != 0) return ErrorFromErrno(errno);
  if (::fsync(fd.get()) != 0) return ErrorFromErrno(errno);
  if (fd.Close() != 0) return ErrorFromErrno(errno);
  return {};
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
  std::string target = path;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) return ErrorFromErrno(errno);
    target = resolved.get();
  }
  bool exists = false;
  if (::stat(target.c_str(), &st) == 0) {
    exists = true;
    if (S_ISDIR(st.st_mode)) return ErrorFromErrno(EISDIR);
    if (!S_ISREG(st.st_mode)) return ErrorFromErrno(EINVAL);
    // Without any write bit the file counts as read-only even for root, as
    // a read-only file does on Windows.
    if (::access(target.c_str(), W_OK) != 0) return ErrorFromErrno(errno);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return ErrorFromErrno(EACCES);
  } else if (errno != ENOENT) {
    return ErrorFromErrno(errno);
  }

  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temporary;
  Fd fd(CreateTemporaryFile(folder, base, temporary));
  if (fd.get() < 0) {
    const int err = errno;
    if (exists && (err == EACCES || err == EPERM || err == EROFS)) {
      return RewriteInPlace(target, contents);
    }
    return ErrorFromErrno(err);
  }
  auto fail = [&](int err) {
    fd.Close();
    ::unlink(temporary.c_str());
    return ErrorFromErrno(err);
  };
  if (exists) {
    // Before fchmod, because a change of owner may clear mode bits. Failing
    // is expected when we are not root: the new file is then simply ours.
    [[maybe_unused]] const int chown_result = ::fchown(fd.get(), st.st_uid, st.st_gid);
    if (::fchmod(fd.get(), st.st_mode & 07777) != 0) return fail(errno);
  }
  if (WriteAll(fd.get(), contents) != 0) return fail(errno);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (fd.Close() != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    return ErrorFromErrno(err);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    return ErrorFromErrno(err);
  }
  SyncFolder(folder);
  return {};
}

}  // namespace zp::platform

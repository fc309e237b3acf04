// Reading and replacing files on POSIX: the system's file operations, and
// the replacement written over them, which keeps everything the old file
// had (owner, mode, ACL, extended attributes, links) or else rewrites it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/extended_attributes_posix.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace zp::platform {
namespace {

// The one place an errno value becomes our error type.
std::error_code ErrorFromErrno(int err) { return {err, std::system_category()}; }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

int FdOf(FileHandle file) { return static_cast<int>(file); }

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
std::error_code CreateTemporaryFile(FileSystem& files, const std::string& folder,
                                    const std::string& base, NewFileAccess access,
                                    std::string& name, OpenFile& file) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryName(folder, base);
    FileHandle handle = -1;
    if (const std::error_code error = files.CreateNew(name, access, handle)) {
      if (error == std::errc::file_exists) continue;
      return error;
    }
    // Another save may have taken the lock of this brand-new file, or
    // removed it, before we locked it: then it is theirs to remove.
    struct stat st;
    const int fd = FdOf(handle);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      file.Adopt(handle);
      return {};
    }
    files.Close(handle);
  }
  return ErrorFromErrno(EEXIST);
}

// Puts `old` back as the whole content of `fd` after a rewrite failed part
// way. The old bytes fit where they stood, so this needs no new space even
// on a full disk. Straight to the system: the failure that led here must not
// stop the repair.
void RestoreOldText(int fd, std::string_view old) {
  std::size_t done = 0;
  while (done < old.size()) {
    const ssize_t n = ::pwrite(fd, old.data() + done, old.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
  if (::ftruncate(fd, static_cast<off_t>(old.size())) == 0) ::fsync(fd);
}

// Not atomic: used where replacing the file would lose something the file
// has (a hard link, the group, an extended attribute) or the folder allows
// no replacement, so that such a file can still be saved. A failure must
// still leave the old text: the room for the new one is reserved before a
// byte changes, and should a later step fail all the same (an I/O error, a
// file system that reserves nothing) the old text is written back.
std::error_code RewriteInPlace(FileSystem& files, const std::string& path, std::string_view old,
                               std::string_view contents) {
  OpenFile file(files);
  FileHandle handle = -1;
  if (const std::error_code error = files.OpenForWriting(path, handle)) return error;
  file.Adopt(handle);
  const int fd = FdOf(handle);
  if (contents.size() > old.size()) {
    int reserved;
    do {
      reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(contents.size()));
    } while (reserved != 0 && errno == EINTR);
    // Where the file system cannot reserve, the old text is restored instead.
    if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
      return ErrorFromErrno(errno);
    }
  }
  auto fail = [&](std::error_code error) {
    RestoreOldText(fd, old);
    return error;
  };
  if (const std::error_code error = WriteAll(files, handle, contents)) return fail(error);
  if (::ftruncate(fd, static_cast<off_t>(contents.size())) != 0) {
    return fail(ErrorFromErrno(errno));
  }
  if (const std::error_code error = files.Sync(handle)) return fail(error);
  // A close that reports an error may have lost what was written.
  const std::error_code closed = file.Close();
  if (closed) {
    const Fd again(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (again.get() >= 0) RestoreOldText(again.get(), old);
  }
  return closed;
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

class PosixFileSystem final : public FileSystem {
 public:
  ReadResult ReadWholeFile(const std::string& path) override {
    return platform::ReadWholeFile(path);
  }
  std::error_code CreateNew(const std::string& path, NewFileAccess access,
                            FileHandle& file) override {
    const mode_t mode = access == NewFileAccess::kOwnerOnly ? 0600 : 0666;
    return Opened(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode), file);
  }
  std::error_code OpenForWriting(const std::string& path, FileHandle& file) override {
    return Opened(::open(path.c_str(), O_WRONLY | O_CLOEXEC), file);
  }
  std::error_code Write(FileHandle file, std::string_view data, std::size_t& written) override {
    written = 0;
    for (;;) {
      const ssize_t n = ::write(FdOf(file), data.data(), data.size());
      if (n >= 0) {
        written = static_cast<std::size_t>(n);
        return {};
      }
      if (errno != EINTR) return ErrorFromErrno(errno);
    }
  }
  std::error_code Sync(FileHandle file) override { return Result(::fsync(FdOf(file))); }
  std::error_code Close(FileHandle file) override { return Result(::close(FdOf(file))); }
  std::error_code Rename(const std::string& from, const std::string& to) override {
    return Result(::rename(from.c_str(), to.c_str()));
  }
  std::error_code SyncFolder(const std::string& folder) override {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return ErrorFromErrno(errno);
    return Result(::fsync(fd.get()));
  }

 private:
  static std::error_code Result(int returned) {
    return returned == 0 ? std::error_code() : ErrorFromErrno(errno);
  }
  static std::error_code Opened(int fd, FileHandle& file) {
    if (fd < 0) return ErrorFromErrno(errno);
    file = fd;
    return {};
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem files;
  return files;
}

ReadResult ReadWholeFile(const std::string& path) {
  ReadResult result;
  // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    result.error = ErrorFromErrno(errno);
    result.status =
        (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::kMissing : ReadStatus::kUnreadable;
    return result;
  }
  result.status = ReadStatus::kUnreadable;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    result.error = ErrorFromErrno(errno);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.error = ErrorFromErrno(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return result;
  }
  result.error = ErrorFromErrno(EFBIG);  // until it has been read whole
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
      result.error = ErrorFromErrno(errno);
      return result;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > kMaxSettingsFileBytes) return result;
  text.resize(filled);
  result.text = std::move(text);
  result.status = ReadStatus::kOk;
  result.error.clear();
  return result;
}

std::error_code ReplaceFileContents(FileSystem& files, const std::string& path,
                                    std::string_view contents) {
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
  ReadResult old;  // the text a rewrite in place must be able to put back
  if (::stat(target.c_str(), &st) == 0) {
    exists = true;
    if (S_ISDIR(st.st_mode)) return ErrorFromErrno(EISDIR);
    if (!S_ISREG(st.st_mode)) return ErrorFromErrno(EINVAL);
    // Writing what the file already holds would only change its inode and
    // time, which backup and sync tools take for an edit; and a read-only
    // file that needs no change is no failure.
    old = files.ReadWholeFile(target);
    if (old.status == ReadStatus::kOk && old.text == contents) return {};
    // Without any write bit the file counts as read-only even for root, as
    // a read-only file does on Windows.
    if (::access(target.c_str(), W_OK) != 0) return ErrorFromErrno(errno);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return ErrorFromErrno(EACCES);
  } else if (errno != ENOENT) {
    return ErrorFromErrno(errno);
  }
  // A file that could not be read cannot be put back should a rewrite fail.
  auto rewrite = [&]() -> std::error_code {
    if (old.status != ReadStatus::kOk) {
      return old.error ? old.error : ErrorFromErrno(EIO);
    }
    return RewriteInPlace(files, target, old.text, contents);
  };
  // A rename would leave the file's other names with the old text.
  if (exists && st.st_nlink > 1) return rewrite();

  std::string temporary;
  OpenFile temp_file(files);
  if (const std::error_code error = CreateTemporaryFile(
          files, folder, base, exists ? NewFileAccess::kOwnerOnly : NewFileAccess::kDefault,
          temporary, temp_file)) {
    if (exists &&
        (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
         error == std::errc::read_only_file_system)) {
      return rewrite();
    }
    return error;
  }
  // Holds the lock from creation until the rename is done: the write
  // descriptor is closed before the rename, so that a failing close is
  // still reported, but the lock must outlive it.
  const int fd = FdOf(temp_file.handle());
  Fd lock(::dup(fd));
  auto discard = [&] {
    if (temp_file.is_open()) temp_file.Close();
    ::unlink(temporary.c_str());
  };
  auto fail = [&](std::error_code error) {
    discard();
    return error;
  };
  if (lock.get() < 0) return fail(ErrorFromErrno(errno));
  if (exists) {
    // The owner can be kept only by root; a member of the file's group can
    // keep at least the group. When not even that is possible, or an ACL or
    // other attribute will not carry over, the replacement would widen or
    // narrow who may use the file: the file is rewritten instead.
    // Owner and group first, because a change of owner clears the set-id
    // bits, and the mode last, so that the file is widened only once it
    // belongs to whom it should.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
      discard();
      return rewrite();
    }
    if (!CopyExtendedAttributes(target, fd)) {
      discard();
      return rewrite();
    }
    if (::fchmod(fd, st.st_mode & 07777) != 0) return fail(ErrorFromErrno(errno));
  }
  if (const std::error_code error = WriteAll(files, temp_file.handle(), contents))
    return fail(error);
  if (const std::error_code error = files.Sync(temp_file.handle())) return fail(error);
  if (const std::error_code error = temp_file.Close()) return fail(error);
  if (const std::error_code error = files.Rename(temporary, target)) {
    ::unlink(temporary.c_str());
    // A sticky folder lets only the file's owner replace it, but any user
    // the file admits may still write it.
    if (exists &&
        (error == std::errc::operation_not_permitted || error == std::errc::permission_denied)) {
      return rewrite();
    }
    return error;
  }
  // The rename is already done; a file system that cannot sync a folder
  // (some answer EINVAL) leaves it no less done, so failure is not reported.
  files.SyncFolder(folder);
  return {};
}
}  // namespace zp::platform

// The file operations a settings file is read and replaced through, as an
// interface: the system's own (SystemFileSystem) in the product, a wrapper
// that fails a chosen step in tests, so that every failure branch of a save
// can be reached without a broken disk. Each platform file implements the
// system's operations and writes ReplaceFileContents over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/platform.h"

namespace zp::platform {

// An open file as the operating system names it (a descriptor on POSIX, a
// HANDLE on Windows). A wrapper passes it on untouched: the platform's
// replacement also uses it directly for what the interface does not cover
// (owner, mode, attributes, locks).
using FileHandle = std::intptr_t;

// Who may open a new file before it is complete.
enum class NewFileAccess {
  kOwnerOnly,  // only its creator: it will take over an existing file's owner and permissions
  kDefault,    // as the system gives a new file (umask, default ACL)
};

// One call per step of a replacement that can fail. Every call returns an
// empty error_code on success and a portable condition (std::errc) where one
// fits. Any thread; the object is not changed by the calls.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // As platform::ReadWholeFile.
  virtual ReadResult ReadWholeFile(const std::string& path) = 0;
  // Creates `path`, which must not exist yet, opened for writing.
  virtual std::error_code CreateNew(const std::string& path, NewFileAccess access,
                                    FileHandle& file) = 0;
  // Opens the existing regular file `path` for writing, at its start.
  virtual std::error_code OpenForWriting(const std::string& path, FileHandle& file) = 0;
  // Writes at most `data.size()` bytes at the current position and sets
  // `written` to how many it wrote; 0 written without an error is possible.
  virtual std::error_code Write(FileHandle file, std::string_view data, std::size_t& written) = 0;
  // Returns once what was written is on the disk.
  virtual std::error_code Sync(FileHandle file) = 0;
  // Releases `file`, also when it reports a failure (a late write error).
  virtual std::error_code Close(FileHandle file) = 0;
  // Makes `to` name the file `from` names, in one step, replacing what `to`
  // named; `from` then no longer exists.
  virtual std::error_code Rename(const std::string& from, const std::string& to) = 0;
  // Returns once the names in `folder` are on the disk (a no-op where the
  // system does that with the rename).
  virtual std::error_code SyncFolder(const std::string& folder) = 0;
};

// A file opened through a FileSystem, closed through it on every path out.
class OpenFile {
 public:
  explicit OpenFile(FileSystem& files) : files_(files) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (open_) files_.Close(file_);
  }
  // Takes over `file`, just opened.
  void Adopt(FileHandle file) {
    file_ = file;
    open_ = true;
  }
  bool is_open() const { return open_; }
  FileHandle handle() const { return file_; }
  // Closes now, returning the error that a close on the way out would drop.
  std::error_code Close() {
    open_ = false;
    return files_.Close(file_);
  }

 private:
  FileSystem& files_;
  FileHandle file_ = 0;
  bool open_ = false;
};

// Writes all of `data` through `files`, going on after a short write. A
// write that takes nothing and names no error is a full disk
// (std::errc::no_space_on_device).
std::error_code WriteAll(FileSystem& files, FileHandle file, std::string_view data);

// The operating system's own file operations. Lives as long as the process.
FileSystem& SystemFileSystem();

// ReplaceFileContents(path, contents) with every step through `files`.
std::error_code ReplaceFileContents(FileSystem& files, const std::string& path,
                                    std::string_view contents);

}  // namespace zp::platform

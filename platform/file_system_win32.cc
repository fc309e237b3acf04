// Reading and replacing files on Windows: the system's file operations, and
// the replacement written over them, which keeps the old file's attributes
// and security descriptor.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/error_win32.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace zp::platform {
namespace {

bool IsNotFound(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
         code == ERROR_INVALID_DRIVE || code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME;
}

// Closes the handle on every path out.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  // Closes now, reporting whether the system accepted the close.
  bool Close() {
    const bool ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsRegularFile(HANDLE file) {
  if (GetFileType(file) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

HANDLE HandleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// Everything up to and including the last separator Windows accepts in a
// path ("\\", "/", or the colon of a drive); empty for a bare file name.
std::string FolderOf(const std::string& path) {
  const auto cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string FileNameOf(const std::string& path) {
  const auto cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A new, empty file beside `path`, named "<file name>.<process id>-<n>.tmp",
// made for this save alone (FileSystem::CreateNew), so two savers never
// share one.
std::error_code CreateTempBeside(FileSystem& files, const std::string& path, std::string& temp_path,
                                 OpenFile& temp) {
  static std::atomic<std::uint32_t> counter{0};
  const std::string stem = FolderOf(path) + FileNameOf(path) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = stem + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(counter.fetch_add(1) + 1) + ".tmp";
    FileHandle handle = 0;
    const std::error_code error = files.CreateNew(temp_path, NewFileAccess::kOwnerOnly, handle);
    if (!error) {
      temp.Adopt(handle);
      return {};
    }
    if (error != std::errc::file_exists) return error;
  }
  return std::make_error_code(std::errc::file_exists);
}

bool IsTempName(const std::string& name, const std::string& base) {
  const std::string prefix = base + ".";
  const std::string suffix = ".tmp";
  if (name.size() <= prefix.size() + suffix.size() ||
      CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(),
                     static_cast<int>(prefix.size()), prefix.c_str(),
                     static_cast<int>(prefix.size())) != CSTR_EQUAL ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::string middle =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const auto dash = middle.find('-');
  return dash != std::string::npos && dash > 0 && dash + 1 < middle.size() &&
         middle.find_first_not_of("0123456789-") == std::string::npos &&
         middle.find('-', dash + 1) == std::string::npos;
}

// A saver closes its temporary file just before it replaces the settings
// file with it; a file that young may be in that moment, not abandoned.
constexpr ULONGLONG kStaleAfter = 10ull * 60 * 10'000'000;  // ten minutes, in 100 ns

// Removes the temporary files of savers that died: a file that someone holds
// open cannot be opened without sharing, and one that was written in the last
// minutes may be about to be renamed, so both are left alone.
void RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string base = FileNameOf(path);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + base + ".*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now_time;
  GetSystemTimeAsFileTime(&now_time);
  const ULONGLONG now =
      (static_cast<ULONGLONG>(now_time.dwHighDateTime) << 32) | now_time.dwLowDateTime;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        !IsTempName(found.cFileName, base)) {
      continue;
    }
    const ULONGLONG written = (static_cast<ULONGLONG>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                              found.ftLastWriteTime.dwLowDateTime;
    if (written > now || now - written < kStaleAfter) continue;
    // Deleted when this handle closes, and only opened if nobody else has it.
    Handle stale(CreateFileA((folder + found.cFileName).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

std::wstring Wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length - 1));
  return wide;
}

// The attributes a replacement should carry over from the file it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Puts `old` back as the whole content of the file after a rewrite failed
// part way. The old bytes fit where they stood, so this needs no new space
// even on a full disk. Straight to the system: the failure that led here
// must not stop the repair.
void RestoreOldText(HANDLE file, std::string_view old) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return;
  while (!old.empty()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(old.size(), 1u << 30));
    if (!WriteFile(file, old.data(), chunk, &wrote, nullptr) || wrote == 0) return;
    old.remove_prefix(wrote);
  }
  if (SetEndOfFile(file)) FlushFileBuffers(file);
}

// The whole text in one write into the existing file, for a folder that
// admits no new file: not atomic, but a failure puts the old text back.
std::error_code RewriteInPlace(FileSystem& files, const std::string& path, std::string_view old,
                               std::string_view contents) {
  OpenFile file(files);
  FileHandle handle = 0;
  if (const std::error_code error = files.OpenForWriting(path, handle)) return error;
  file.Adopt(handle);
  if (!IsRegularFile(HandleOf(handle))) return std::make_error_code(std::errc::permission_denied);
  auto fail = [&](std::error_code error) {
    RestoreOldText(HandleOf(handle), old);
    return error;
  };
  if (const std::error_code error = WriteAll(files, handle, contents)) return fail(error);
  if (!SetEndOfFile(HandleOf(handle))) return fail(LastError());
  if (const std::error_code error = files.Sync(handle)) return fail(error);
  // A close that reports an error may have lost what was written.
  const std::error_code closed = file.Close();
  if (closed) {
    Handle again(CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (again.valid()) RestoreOldText(again.get(), old);
  }
  return closed;
}

std::error_code Result(BOOL succeeded) { return succeeded ? std::error_code() : LastError(); }

std::error_code Opened(HANDLE handle, FileHandle& file) {
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file = reinterpret_cast<FileHandle>(handle);
  return {};
}

class Win32FileSystem final : public FileSystem {
 public:
  ReadResult ReadWholeFile(const std::string& path) override {
    return platform::ReadWholeFile(path);
  }
  // Hidden, and with no sharing at all whatever `access` asks: while its
  // saver holds it, nobody else can open it, which is how
  // RemoveStaleTemporaries tells a live one.
  std::error_code CreateNew(const std::string& path, NewFileAccess, FileHandle& file) override {
    return Opened(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN, nullptr),
                  file);
  }
  std::error_code OpenForWriting(const std::string& path, FileHandle& file) override {
    return Opened(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr),
                  file);
  }
  std::error_code Write(FileHandle file, std::string_view data, std::size_t& written) override {
    const DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD wrote = 0;
    const BOOL ok = WriteFile(HandleOf(file), data.data(), chunk, &wrote, nullptr);
    written = wrote;
    return Result(ok);
  }
  std::error_code Sync(FileHandle file) override {
    return Result(FlushFileBuffers(HandleOf(file)));
  }
  std::error_code Close(FileHandle file) override { return Result(CloseHandle(HandleOf(file))); }
  // ReplaceFileW keeps the old file's security descriptor (its ACL), which a
  // rename would swap for the temporary file's. Where the file system cannot
  // do it, or there is no old file, the rename still replaces the text in
  // one step.
  std::error_code Rename(const std::string& from, const std::string& to) override {
    if (GetFileAttributesA(to.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileW(Wide(to).c_str(), Wide(from).c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr)) {
      return {};
    }
    return Result(
        MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  }
  // MOVEFILE_WRITE_THROUGH has already put the new name on the disk.
  std::error_code SyncFolder(const std::string&) override { return {}; }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static Win32FileSystem files;
  return files;
}

ReadResult ReadWholeFile(const std::string& path) {
  ReadResult result;
  // Share everything: the host or an editor may hold the file open.
  Handle file(CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD code = GetLastError();
    result.status = IsNotFound(code) ? ReadStatus::kMissing : ReadStatus::kUnreadable;
    result.error = ErrorFromWin32(code);
    return result;
  }
  // A device (CON, NUL, COM1) or a pipe might never end or might block.
  result.status = ReadStatus::kUnreadable;
  result.error = std::make_error_code(std::errc::invalid_argument);
  if (!IsRegularFile(file.get())) return result;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size)) {
    result.error = LastError();
    return result;
  }
  result.error = std::make_error_code(std::errc::file_too_large);
  if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > kMaxSettingsFileBytes) {
    return result;
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      result.error = LastError();
      return result;
    }
    if (got == 0) break;
    if (text.size() + got > kMaxSettingsFileBytes) return result;  // grew while read
    text.append(buffer, got);
  }
  result.status = ReadStatus::kOk;
  result.text = std::move(text);
  result.error.clear();
  return result;
}

std::error_code ReplaceFileContents(FileSystem& files, const std::string& path,
                                    std::string_view contents) {
  RemoveStaleTemporaries(path);
  const DWORD old_attributes = GetFileAttributesA(path.c_str());
  const bool exists = old_attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
  ReadResult old;  // the text a rewrite in place must be able to put back
  if (exists) {
    if (old_attributes & FILE_ATTRIBUTE_DIRECTORY) {
      return std::make_error_code(std::errc::is_a_directory);
    }
    // As the key-by-key profile write does, a file that already holds the
    // text is left alone, even when it is read-only.
    old = files.ReadWholeFile(path);
    if (old.status == ReadStatus::kOk && old.text == contents) return {};
    // The rename below would replace a read-only file without complaint.
    if (old_attributes & FILE_ATTRIBUTE_READONLY) {
      return std::make_error_code(std::errc::permission_denied);
    }
    // Nor does a rename ask whether the file itself may be written.
    Handle probe(CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe.valid()) return LastError();
    if (!IsRegularFile(probe.get())) return std::make_error_code(std::errc::permission_denied);
  }

  std::string temp_path;
  OpenFile temp(files);
  if (const std::error_code error = CreateTempBeside(files, path, temp_path, temp)) {
    if (exists && error == std::errc::permission_denied) {
      // A file that could not be read cannot be put back should a rewrite fail.
      if (old.status != ReadStatus::kOk) {
        return old.error ? old.error : std::make_error_code(std::errc::io_error);
      }
      return RewriteInPlace(files, path, old.text, contents);
    }
    return error;
  }
  auto fail = [&](std::error_code error) {
    if (temp.is_open()) temp.Close();
    DeleteFileA(temp_path.c_str());
    return error;
  };
  // Flushed before the rename, so the name never points at text the disk
  // does not hold yet.
  if (const std::error_code error = WriteAll(files, temp.handle(), contents)) return fail(error);
  if (const std::error_code error = files.Sync(temp.handle())) return fail(error);
  if (const std::error_code error = temp.Close()) return fail(error);
  // No longer hidden: from here on it carries the attributes the settings
  // file is to have.
  const DWORD attributes = exists ? old_attributes & kKeptAttributes : 0;
  if (!SetFileAttributesA(temp_path.c_str(),
                          attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL)) {
    return fail(LastError());
  }
  if (const std::error_code error = files.Rename(temp_path, path)) return fail(error);
  // Nothing to undo should it fail: the new text is in place.
  files.SyncFolder(FolderOf(path));
  return {};
}

}  // namespace zp::platform

#include <windows.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace zp::platform {
namespace {

// The one place a Windows error code becomes an error_code. The common
// causes of a failed save are mapped to their portable conditions, so that
// callers can compare with std::errc on every platform; anything else keeps
// its Windows code.
std::error_code ErrorFromWin32(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return std::make_error_code(std::errc::io_error);  // failed without saying why
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return std::make_error_code(std::errc::permission_denied);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_FILENAME_EXCED_RANGE:
      return std::make_error_code(std::errc::filename_too_long);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return std::make_error_code(std::errc::not_enough_memory);
    default:
      return {static_cast<int>(code), std::system_category()};
  }
}

std::error_code LastError() { return ErrorFromWin32(GetLastError()); }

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

// The separator has to be a single byte that no number text can contain,
// because the settings reader and the dialog split numbers at it.
char SeparatorFromLocale() {
  wchar_t text[8] = {};
  const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, 8);
  if (length != 2) return '.';  // none, or more than one character
  const wchar_t c = text[0];
  const bool usable = c > L' ' && c < 0x7F && !(c >= L'0' && c <= L'9') && c != L'+' && c != L'-' &&
                      c != L'E' && c != L'e';
  return usable ? static_cast<char>(c) : '.';
}

// Read while the library is being loaded and never again: a host that
// changes its locale later must not see the settings file change notation.
const char kDecimalSeparator = SeparatorFromLocale();

bool IsRegularFile(HANDLE file) {
  if (GetFileType(file) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool WriteAll(HANDLE file, std::string_view contents) {
  while (!contents.empty()) {
    const DWORD chunk =
        contents.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(contents.size());
    DWORD written = 0;
    if (!WriteFile(file, contents.data(), chunk, &written, nullptr) || written == 0) return false;
    contents.remove_prefix(written);
  }
  return true;
}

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

struct TempFile {
  std::string path;
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;  // why none could be made
};

// A new, empty, hidden file beside `path`, named "<file name>.<process
// id>-<n>.tmp", made for this save alone (CREATE_NEW), so two savers never
// share one. No sharing at all: while its saver holds it, nobody else can
// open it, which is how RemoveStaleTemporaries tells a live one.
TempFile CreateTempBeside(const std::string& path) {
  static std::atomic<std::uint32_t> counter{0};
  const std::string stem = FolderOf(path) + FileNameOf(path) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    TempFile temp;
    temp.path = stem + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(counter.fetch_add(1) + 1) + ".tmp";
    temp.handle = CreateFileA(temp.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (temp.handle != INVALID_HANDLE_VALUE) return temp;
    temp.error = GetLastError();
    if (temp.error != ERROR_FILE_EXISTS && temp.error != ERROR_ALREADY_EXISTS) return temp;
  }
  return {std::string(), INVALID_HANDLE_VALUE, ERROR_FILE_EXISTS};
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

// The whole text in one write into the existing file, for a folder that
// admits no new file: not atomic, but no worse than the key-by-key writes the
// file would otherwise get.
std::error_code RewriteInPlace(const std::string& path, std::string_view contents) {
  Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastError();
  if (!IsRegularFile(file.get())) return std::make_error_code(std::errc::permission_denied);
  if (!WriteAll(file.get(), contents) || !SetEndOfFile(file.get()) ||
      !FlushFileBuffers(file.get())) {
    return LastError();
  }
  if (!file.Close()) return LastError();
  return {};
}

}  // namespace

char PathDelimiter() { return '\\'; }

char DecimalSeparator() { return kDecimalSeparator; }

std::string_view NewLine() { return "\r\n"; }

std::string SingleByteToUtf8(std::string_view bytes) {
  // Both conversions without MB_ERR_INVALID_CHARS: every byte gives some
  // character, nothing is refused.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX / 3)) return {};
  const int length = static_cast<int>(bytes.size());
  std::wstring wide(bytes.size(), L'\0');
  const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, wide.data(), length);
  if (units <= 0) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, text.data(), size, nullptr, nullptr);
  }
  return text;
}

ReadResult ReadWholeFile(const std::string& path) {
  ReadResult result;
  // Share everything: the host or an editor may hold the file open.
  Handle file(CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    result.status = IsNotFound(GetLastError()) ? ReadStatus::kMissing : ReadStatus::kUnreadable;
    return result;
  }
  // A device (CON, NUL, COM1) or a pipe might never end or might block.
  result.status = ReadStatus::kUnreadable;
  if (!IsRegularFile(file.get())) return result;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > kMaxSettingsFileBytes) {
    return result;
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return result;
    if (got == 0) break;
    if (text.size() + got > kMaxSettingsFileBytes) return result;  // grew while read
    text.append(buffer, got);
  }
  result.status = ReadStatus::kOk;
  result.text = std::move(text);
  return result;
}

std::error_code ReplaceFileContents(const std::string& path, std::string_view contents) {
  RemoveStaleTemporaries(path);
  const DWORD old_attributes = GetFileAttributesA(path.c_str());
  const bool exists = old_attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
  if (exists) {
    if (old_attributes & FILE_ATTRIBUTE_DIRECTORY) {
      return std::make_error_code(std::errc::is_a_directory);
    }
    // As the key-by-key profile write does, a file that already holds the
    // text is left alone, even when it is read-only.
    const ReadResult old = ReadWholeFile(path);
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

  TempFile temp = CreateTempBeside(path);
  if (temp.handle == INVALID_HANDLE_VALUE) {
    if (exists && temp.error == ERROR_ACCESS_DENIED) return RewriteInPlace(path, contents);
    return ErrorFromWin32(temp.error);
  }
  Handle file(temp.handle);
  auto fail = [&](DWORD code) {
    if (file.valid()) file.Close();
    DeleteFileA(temp.path.c_str());
    return ErrorFromWin32(code);
  };
  // Flushed before the rename, so the name never points at text the disk
  // does not hold yet.
  if (!WriteAll(file.get(), contents) || !FlushFileBuffers(file.get())) {
    return fail(GetLastError());
  }
  if (!file.Close()) return fail(GetLastError());
  // No longer hidden: from here on it carries the attributes the settings
  // file is to have.
  const DWORD attributes = exists ? old_attributes & kKeptAttributes : 0;
  if (!SetFileAttributesA(temp.path.c_str(),
                          attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL)) {
    return fail(GetLastError());
  }
  // ReplaceFileW keeps the old file's security descriptor (its ACL), which a
  // rename would swap for the temporary file's. Where the file system cannot
  // do it, the rename still replaces the text in one step.
  if (exists && ReplaceFileW(Wide(path).c_str(), Wide(temp.path).c_str(), nullptr,
                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return {};
  }
  if (!MoveFileExA(temp.path.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail(GetLastError());
  }
  return {};
}

}  // namespace zp::platform

#include <windows.h>

#include <climits>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/error_win32.h"
#include "platform/platform.h"

namespace zp::platform {
namespace {

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX / 3)) return {};
  const int units = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, text.data(), size, nullptr, nullptr);
  }
  return text;
}

// Windows' own codes, for causes without a portable condition. The C
// runtime knows no text for them; the system's own words are in UTF-8 here.
class Win32ErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "win32"; }
  std::string message(int code) const override {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide(text != nullptr ? text : L"", text != nullptr ? length : 0);
    if (text != nullptr) LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) {
      wide.pop_back();
    }
    if (wide.empty()) return "Windows error " + std::to_string(code);
    return Utf8FromWide(wide);
  }
};

const std::error_category& Win32Category() {
  static const Win32ErrorCategory category;
  return category;
}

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

}  // namespace

// The one place a Windows error code becomes an error_code.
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
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return std::make_error_code(std::errc::file_exists);
    case ERROR_FILENAME_EXCED_RANGE:
      return std::make_error_code(std::errc::filename_too_long);
    case ERROR_FILE_TOO_LARGE:
      return std::make_error_code(std::errc::file_too_large);
    case ERROR_INVALID_PARAMETER:
      return std::make_error_code(std::errc::invalid_argument);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return std::make_error_code(std::errc::not_enough_memory);
    default:
      return {static_cast<int>(code), Win32Category()};
  }
}

std::error_code LastError() { return ErrorFromWin32(GetLastError()); }

char PathDelimiter() { return '\\'; }

void SetSystemError(std::error_code error) {
  // The nearest Windows code for each portable condition ErrorFromWin32 gives.
  struct Nearest {
    std::errc condition;
    DWORD code;
  };
  static constexpr Nearest kNearest[] = {
      {std::errc::no_such_file_or_directory, ERROR_PATH_NOT_FOUND},
      {std::errc::permission_denied, ERROR_ACCESS_DENIED},
      {std::errc::is_a_directory, ERROR_ACCESS_DENIED},  // as Windows opens a folder as a file
      {std::errc::no_space_on_device, ERROR_DISK_FULL},
      {std::errc::filename_too_long, ERROR_FILENAME_EXCED_RANGE},
      {std::errc::not_enough_memory, ERROR_NOT_ENOUGH_MEMORY},
      {std::errc::file_exists, ERROR_FILE_EXISTS},
      {std::errc::file_too_large, ERROR_FILE_TOO_LARGE},
      {std::errc::invalid_argument, ERROR_INVALID_PARAMETER},
  };
  DWORD code = ERROR_GEN_FAILURE;
  if (!error) {
    code = ERROR_SUCCESS;
  } else if (error.category() == Win32Category()) {
    code = static_cast<DWORD>(error.value());
  } else {
    for (const Nearest& nearest : kNearest) {
      if (error == nearest.condition) code = nearest.code;
    }
  }
  SetLastError(code);
}

std::error_code SystemError() {
  const DWORD code = GetLastError();
  return code == ERROR_SUCCESS ? std::error_code() : ErrorFromWin32(code);
}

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
  return Utf8FromWide(std::wstring_view(wide.data(), static_cast<std::size_t>(units)));
}

}  // namespace zp::platform

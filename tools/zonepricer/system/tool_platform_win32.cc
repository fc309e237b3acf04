#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>

#include "settings/text_bytes.h"
#include "tools/zonepricer/system/text_win32.h"
#include "tools/zonepricer/system/tool_platform.h"

namespace zp::tool {

std::wstring Decode(unsigned code_page, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), size, wide.data(), length);
  return wide;
}

std::string Encode(unsigned code_page, std::wstring_view wide, bool* lossy) {
  if (lossy != nullptr) *lossy = false;
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // UTF-8 takes neither flag nor default character.
  const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* used = code_page == CP_UTF8 ? nullptr : &used_default;
  const int length =
      WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, used);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), size, bytes.data(), length, nullptr, used);
  if (lossy != nullptr) *lossy = used_default != FALSE;
  return bytes;
}

namespace {

HANDLE HandleOf(Stream stream) {
  return GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

std::FILE* FileOf(Stream stream) { return stream == Stream::kOut ? stdout : stderr; }

bool IsConsole(Stream stream) {
  DWORD mode = 0;
  return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

// A console is written in UTF-16, so Russian text shows whatever its code
// page (cmd's is 866, not the ANSI 1251). The C stream is flushed first to
// keep the order of what went before.
bool ShowOnConsole(Stream stream, std::wstring_view text) {
  std::fflush(FileOf(stream));
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (c == L'\n') out += L'\r';
    out += c;
  }
  const HANDLE handle = HandleOf(stream);
  std::wstring_view rest(out);
  while (!rest.empty()) {
    const DWORD chunk = rest.size() > 8192 ? 8192 : static_cast<DWORD>(rest.size());
    DWORD written = 0;
    if (!WriteConsoleW(handle, rest.data(), chunk, &written, nullptr) || written == 0) return false;
    rest.remove_prefix(written);
  }
  return true;
}

bool WriteRedirected(Stream stream, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), FileOf(stream)) == bytes.size();
}

// Bytes that carry their own line ends (a priced calls file keeps those of
// its input): the stream's text mode must not add a CR before each LF.
bool WriteRedirectedUnchanged(Stream stream, std::string_view bytes) {
  std::FILE* file = FileOf(stream);
  if (std::fflush(file) != 0) return false;
  const int mode = _setmode(_fileno(file), _O_BINARY);
  const bool written = WriteRedirected(stream, bytes) && std::fflush(file) == 0;
  if (mode != -1) _setmode(_fileno(file), mode);
  return written;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr || count != argc) {
    if (wide != nullptr) LocalFree(wide);
    // Not expected; the ANSI arguments are better than none.
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(Encode(CP_UTF8, Decode(CP_ACP, argv[i])));
    return arguments;
  }
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Encode(CP_UTF8, wide[i]));
  LocalFree(wide);
  return arguments;
}

std::string PathFromArgument(const std::string& typed) {
  // No Windows file name holds a '"', so one at the end can only be the
  // closing quote that `\"` kept in the argument.
  if (typed.size() > 1 && typed.back() == '"') return typed.substr(0, typed.size() - 1);
  return typed;
}

std::string CommandWord(std::string_view word) {
  const bool plain =
      !word.empty() && word.find_first_of(" \t&|<>^()%!;,=\"") == std::string_view::npos;
  if (plain) return std::string(word);
  std::string quoted = "\"" + std::string(word);
  // Backslashes before the closing quote would make it a quoted quote.
  const std::size_t last = quoted.find_last_not_of('\\');
  quoted.append(quoted.size() - 1 - last, '\\');
  return quoted + "\"";
}

std::optional<std::string> SystemPath(const std::string& utf8) {
  bool lossy = false;
  std::string ansi = Encode(CP_ACP, Decode(CP_UTF8, utf8), &lossy);
  if (lossy) return std::nullopt;
  return ansi;
}

std::string ShownPath(std::string_view system_path) {
  return Encode(CP_UTF8, Decode(CP_ACP, system_path));
}

std::FILE* OpenForReading(const std::string& utf8_path) {
  return _wfopen(Decode(CP_UTF8, utf8_path).c_str(), L"rb");
}

std::FILE* OpenForWriting(const std::string& utf8_path) {
  return _wfopen(Decode(CP_UTF8, utf8_path).c_str(), L"wb");
}

bool IsSameFile(std::FILE* open, const std::string& utf8_path) {
  const auto opened = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(open)));
  BY_HANDLE_FILE_INFORMATION a, b;
  if (opened == INVALID_HANDLE_VALUE || GetFileType(opened) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(opened, &a)) {
    return false;
  }
  // Opened for no access at all: enough to ask who it is, whoever holds it.
  const HANDLE named = CreateFileW(Decode(CP_UTF8, utf8_path).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(named, &b) != 0;
  CloseHandle(named);
  return known && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

std::string ProgramFolder() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return {};
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  return Encode(CP_UTF8, self.substr(0, self.find_last_of(L"\\/") + 1));
}

PathKind KindOfPath(const std::string& utf8_path) {
  const DWORD attributes = GetFileAttributesW(Decode(CP_UTF8, utf8_path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kNothing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kFolder : PathKind::kOther;
}

std::FILE* StandardInput() {
  _setmode(_fileno(stdin), _O_BINARY);
  return stdin;
}

bool WriteText(Stream stream, std::string_view utf8) {
  if (IsConsole(stream)) return ShowOnConsole(stream, Decode(CP_UTF8, utf8));
  // The ANSI code page, the one Notepad, Excel and the settings file share
  // on this machine; no byte-order mark, so `>>` and `for /f` work.
  return WriteRedirected(stream, Encode(CP_ACP, Decode(CP_UTF8, utf8)));
}

bool WriteFileBytes(Stream stream, std::string_view bytes) {
  if (!IsConsole(stream)) return WriteRedirectedUnchanged(stream, bytes);
  return ShowOnConsole(stream, Decode(IsValidUtf8(bytes) ? CP_UTF8 : CP_ACP, bytes));
}

bool FlushStream(Stream stream) { return std::fflush(FileOf(stream)) == 0; }

bool IsInteractive(Stream stream) { return IsConsole(stream); }

// Inputs are read on Windows: the tool runs there as a 32-bit program, whose
// address space a month of calls can outgrow.
MappedFile::MappedFile(std::FILE*) {}

MappedFile::~MappedFile() = default;

void MappedFile::ReleasePagesBefore(std::uint64_t) {}

std::int64_t ReadOffset(std::FILE* file) { return _ftelli64(file); }

bool SeekTo(std::FILE* file, std::uint64_t offset) {
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

}  // namespace zp::tool

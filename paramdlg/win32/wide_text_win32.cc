/*
 * Converts text between UTF-8 or the ANSI code page and UTF-16, asking Windows for the length
 * first and then filling a string of exactly that size.
 */
#include "paramdlg/win32/wide_text_win32.h"

#include <windows.h>

namespace zp {
namespace {

std::wstring Convert(UINT code_page, std::string_view text) {
  // The API treats a length of zero as an error, so empty text returns early.
  if (text.empty()) return {};
  // The length is passed explicitly, so no terminator is needed or counted: the two UTF-8 bytes of
  // "é" give 1.
  const int length =
      MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                      length);
  return wide;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text) { return Convert(CP_UTF8, text); }

std::wstring AnsiToWide(std::string_view text) { return Convert(CP_ACP, text); }

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  // Counts bytes this time: the single unit of "€" gives 3.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length,
                      nullptr, nullptr);
  return bytes;
}

}  // namespace zp

#include <windows.h>

#include "paramdlg/system_error_words.h"
#include "paramdlg/win32/wide_text_win32.h"
#include "platform/platform.h"

namespace zp {
namespace {

// The system's message for `code` in `language`; empty when it has none.
std::wstring SystemMessage(DWORD code, LANGID language) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (text == nullptr) return {};
  std::wstring words(text, length);
  LocalFree(text);
  while (!words.empty() &&
         (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ')) {
    words.pop_back();
  }
  return words;
}

}  // namespace

std::string CauseInUserLanguage(std::error_code error) {
  try {
    // The Windows code of the cause: the platform's nearest one for a
    // portable condition. The caller sets the error it reports afterwards.
    platform::SetSystemError(error);
    const DWORD code = GetLastError();
    // The language of the user's interface first; without a message in it,
    // the system's own choice.
    for (const LANGID language : {GetUserDefaultUILanguage(), LANGID{0}}) {
      const std::wstring words = SystemMessage(code, language);
      if (!words.empty()) return WideToUtf8(words);
    }
    return error.message();
  } catch (...) {
    return {};
  }
}

}  // namespace zp

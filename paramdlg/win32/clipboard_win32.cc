/*
 * Both functions copy text through a global memory block while the clipboard is open, and close it
 * on each path once opened.
 */
#include "paramdlg/win32/clipboard_win32.h"

namespace zp::win32 {

bool SetClipboardUnicodeText(HWND owner, std::wstring_view text) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  bool done = false;
  // SetClipboardData needs movable memory; the extra unit holds the terminator, so "abc" takes 8
  // bytes.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (memory != nullptr) {
    if (auto* units = static_cast<wchar_t*>(GlobalLock(memory))) {
      text.copy(units, text.size());
      units[text.size()] = L'\0';
      // Unlocked before the handover, as SetClipboardData requires.
      GlobalUnlock(memory);
      done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    }
    if (!done) GlobalFree(memory);  // once set, the memory is the system's
  }
  CloseClipboard();
  return done;
}

std::wstring ClipboardUnicodeText(HWND owner) {
  std::wstring text;
  if (!OpenClipboard(owner)) return text;
  if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const wchar_t*>(GlobalLock(memory))) {
      // Copied up to the first NUL while locked; the clipboard keeps the block, so it isn't freed
      // here.
      text = units;
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
  return text;
}

}  // namespace zp::win32

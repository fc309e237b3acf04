// The system clipboard's Unicode text, for the Win32 views.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zp::win32 {

// Replaces the clipboard's contents with `text` (CF_UNICODETEXT), `owner`
// owning the clipboard. False when the clipboard could not be opened (held
// by another window) or memory ran out; it is then left as it was or empty.
bool SetClipboardUnicodeText(HWND owner, std::wstring_view text);

// The clipboard's text; empty when it holds none or cannot be opened.
std::wstring ClipboardUnicodeText(HWND owner);

}  // namespace zp::win32

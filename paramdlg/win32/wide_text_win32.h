// Text conversions for the Win32 views, which speak UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace zp {

// UTF-8 (as the grid model holds text) to UTF-16 and back. Invalid input
// gives replacement characters; never throws but for lack of memory.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// Text in the system's ANSI code page (as the host gives paths) to UTF-16.
std::wstring AnsiToWide(std::string_view text);

}  // namespace zp

// Text conversions of the Windows build of the host tool, between UTF-16 and
// the byte forms it meets: UTF-8 (its own text) and the ANSI code page
// (paths as the plug-in takes them). Implemented in tool_platform_win32.cc.
#pragma once

#include <string>
#include <string_view>

namespace zp::tool {

// Bytes in `code_page` (CP_UTF8, CP_ACP, ...) as UTF-16; bytes that do not
// decode become U+FFFD.
std::wstring Decode(unsigned code_page, std::string_view bytes);

// UTF-16 in `code_page`. A character with no form there is written as '?'
// (never a best-fit look-alike: a path must not quietly name another file)
// and sets `*lossy` when `lossy` is given.
std::string Encode(unsigned code_page, std::wstring_view wide, bool* lossy = nullptr);

}  // namespace zp::tool

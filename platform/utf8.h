// Writing a code point as UTF-8: the one encoding step that both the
// platform's code-page decoding and the settings file's text need, so it
// lives in the lowest layer.
#pragma once

#include <string>

namespace zp::platform {

// Appends the UTF-8 form of `code_point` (at most U+10FFFF), one to four
// bytes; a surrogate's value gets the three bytes its value would take.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace zp::platform

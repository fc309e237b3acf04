// Settings files in UTF-16 as tests write them: the bytes spelled out unit by
// unit here, so that what a test expects never comes from the transcoding it
// tests.
#pragma once

#include <string>
#include <string_view>

namespace zp::test {

// `text` as UTF-16 bytes of one byte order (no mark is added).
inline std::string Utf16Bytes(std::u16string_view text, bool big_endian) {
  std::string out;
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
  }
  return out;
}

inline std::string Utf16Le(std::u16string_view text) { return Utf16Bytes(text, false); }
inline std::string Utf16Be(std::u16string_view text) { return Utf16Bytes(text, true); }

}  // namespace zp::test

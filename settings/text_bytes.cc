/*
 * Folds ASCII case, writes bytes as hex and tests UTF-8, working on raw bytes with no locale.
 * CheckUtf8Sequence alone holds the UTF-8 rules; Utf8SequenceLength keeps just its length, and
 * IsValidUtf8 steps through a text by those lengths. Utf8CharacterCount checks nothing and gives a
 * number for malformed text too.
 */
#include "settings/text_bytes.h"

#include <algorithm>

namespace zp {

std::string AsciiLowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool SameAsciiName(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many bytes of `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

void AppendHexByte(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

std::string HexBytes(std::string_view bytes) {
  std::string out;
  out.reserve(2 * bytes.size());
  for (char c : bytes) AppendHexByte(out, static_cast<unsigned char>(c));
  return out;
}

Utf8Sequence CheckUtf8Sequence(std::string_view bytes) {
  if (bytes.empty()) return {Utf8Start::kInvalid, 0};
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length;
  // Only the second byte's range ever narrows; later bytes take the full 0x80..0xBF.
  unsigned char second_min = 0x80, second_max = 0xBF;
  if (lead < 0x80) {
    length = 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // 0xC0 and 0xC1 fall through to invalid, as they could only begin overlong forms of ASCII.
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_min = 0xA0;  // overlong
    if (lead == 0xED) second_max = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_min = 0x90;  // overlong
    if (lead == 0xF4) second_max = 0x8F;  // above U+10FFFF
  } else {
    return {Utf8Start::kInvalid, 0};
  }
  for (std::size_t k = 1; k < length; ++k) {
    // Reached only when the bytes so far fit: E0 A0 is cut short, but E0 80 is already invalid.
    if (k >= bytes.size()) return {Utf8Start::kCutShort, 0};
    const auto c = static_cast<unsigned char>(bytes[k]);
    const unsigned char min = k == 1 ? second_min : 0x80;
    const unsigned char max = k == 1 ? second_max : 0xBF;
    if (c < min || c > max) return {Utf8Start::kInvalid, 0};
  }
  return {Utf8Start::kValid, length};
}

std::size_t Utf8SequenceLength(std::string_view text) { return CheckUtf8Sequence(text).length; }

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t n = Utf8SequenceLength(text);
    // Zero must end the loop, since removing nothing would repeat it forever.
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

std::size_t Utf8CharacterCount(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsUtf8ContinuationByte(c); }));
}

}  // namespace zp

// Small rules about the bytes of a text that settings, the dialog and the
// tool all need: ASCII case, hex digits and UTF-8 well-formedness. Bytes
// above 0x7F are never folded nor taken for letters: the text may be
// Windows-1251 as well as UTF-8. All pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace zp {

// `c` with 'A'..'Z' made 'a'..'z'; every other byte as it is.
constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with every ASCII capital made small.
std::string AsciiLowered(std::string_view text);

// True when `a` and `b` are the same bytes but for the case of ASCII letters,
// as the private-profile functions compare section and key names.
bool SameAsciiName(std::string_view a, std::string_view b);

// Appends `byte` as two lower-case hex digits ("0a", "ff").
void AppendHexByte(std::string& out, unsigned char byte);

// Every byte of `bytes` as two lower-case hex digits: "c3eef0".
std::string HexBytes(std::string_view bytes);

enum class Utf8Start {
  kValid,     // a well-formed sequence of `length` bytes
  kInvalid,   // no well-formed sequence starts here (nor could one, with more bytes)
  kCutShort,  // the start of a well-formed sequence that the text ends inside
};

struct Utf8Sequence {
  Utf8Start kind;
  std::size_t length;  // with kValid: 1 to 4; else 0
};

// What the UTF-8 sequence at the start of `bytes` is: well-formed means no
// overlong forms, no surrogates, nothing beyond U+10FFFF. An empty text
// starts with kInvalid.
Utf8Sequence CheckUtf8Sequence(std::string_view bytes);

// Length of the well-formed UTF-8 sequence that `text` starts with (1 for
// an ASCII byte), or 0 when it starts with none or is empty.
std::size_t Utf8SequenceLength(std::string_view text);

// True when `text` is well-formed UTF-8 throughout (an empty text is).
bool IsValidUtf8(std::string_view text);

// True for a byte 0x80..0xBF, which goes on a UTF-8 character and starts none.
constexpr bool IsUtf8ContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

using platform::AppendUtf8;

// How many characters `text` holds read as UTF-8: the bytes that are no
// continuation bytes (the columns it takes on a terminal, for the letters
// and digits of a settings file).
std::size_t Utf8CharacterCount(std::string_view text);

}  // namespace zp

/*
 * Builds indented JSON text in out_, one call per token. levels_ holds an entry for each open
 * object or array with its count of items, which decides commas, line breaks and indentation. Each
 * value passes through BeforeValue first, and Key sets after_key_ so that its value stays on the
 * same line. Nothing checks the order of calls: Key and the End methods need an open level.
 */
#include "tools/zonepricer/json_writer.h"

#include <charconv>
#include <cmath>

namespace zp::tool {
// Returns the byte length of the character at the start of s, or 0 when it is empty, malformed or
// cut short. E0 80 80 gives 0, because the second byte after E0 must be at least A0.
std::size_t Utf8SequenceLength(std::string_view s) {
  if (s.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;   // overlong
    if (b0 == 0xED) high = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;   // overlong
    if (b0 == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (s.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t n = Utf8SequenceLength(text);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

void JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  levels_.push_back({true, 0});
}

void JsonWriter::EndObject() {
  const bool empty = levels_.back().count == 0;
  // Popped before NewLine so that the brace lines up with the line that opened it. An empty object
  // stays "{}".
  levels_.pop_back();
  if (!empty) NewLine();
  out_ += '}';
}

void JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  levels_.push_back({false, 0});
}

void JsonWriter::EndArray() {
  const bool empty = levels_.back().count == 0;
  levels_.pop_back();
  if (!empty) NewLine();
  out_ += ']';
}

void JsonWriter::Key(std::string_view name) {
  if (levels_.back().count++ > 0) out_ += ',';
  NewLine();
  Quoted(name);
  out_ += ": ";
  after_key_ = true;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  Quoted(text);
}

void JsonWriter::Number(double value) {
  // JSON has no NaN or infinity. Null calls BeforeValue itself, so this must return before the
  // call below, or the item would be counted twice.
  if (!std::isfinite(value)) return Null();
  BeforeValue();
  char buffer[32];
  out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void JsonWriter::Integer(std::int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}

void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A value at the top level gets no comma or line break.
  if (levels_.empty()) return;
  if (levels_.back().count++ > 0) out_ += ',';
  NewLine();
}

void JsonWriter::NewLine() {
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

void JsonWriter::Quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out_ += '"';
  while (!text.empty()) {
    const std::size_t n = Utf8SequenceLength(text);
    const unsigned char c = static_cast<unsigned char>(text.front());
    if (n == 0) {
      // U+FFFD stands in for one bad byte, and reading resumes at the next, so the output stays
      // valid UTF-8 whatever the input.
      out_ += "\xEF\xBF\xBD";
      text.remove_prefix(1);
      continue;
    }
    if (c == '"' || c == '\\') {
      out_ += '\\';
      out_ += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      switch (c) {
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        default:
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 15];
      }
    } else {
      out_.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
  out_ += '"';
}

}  // namespace zp::tool

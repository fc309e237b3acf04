/*
 * Builds an indented JSON document by appending to one string. Each value and opening bracket
 * passes through BeforeValue, which places the comma and line break unless Key has just done so.
 * levels_ holds an item count per open container, which decides on commas, indentation and how an
 * empty container closes.
 */
#include "tools/zonepricer/check/json_writer.h"

#include <charconv>
#include <cmath>

#include "settings/text_bytes.h"

namespace zp::tool {

void JsonWriter::BeginObject() { Open('{'); }
void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::BeginArray() { Open('['); }
void JsonWriter::EndArray() { Close(']'); }

JsonWriter& JsonWriter::Key(std::string_view name) {
  // Counts the member here, so its value must not count again; after_key_ tells BeforeValue so. A
  // container must be open, since levels_.back() is read unchecked.
  if (levels_.back()++ > 0) out_ += ',';
  NewLine();
  Quoted(name);
  out_ += ": ";
  after_key_ = true;
  return *this;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  Quoted(text);
}

void JsonWriter::Number(double value) {
  if (!std::isfinite(value)) return Null();
  BeforeValue();
  // The shortest form of a double takes at most 24 characters, as in -1.7976931348623157e+308, so
  // the buffer always suffices.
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

void JsonWriter::Open(char bracket) {
  // Runs before the new level is pushed, so that the bracket counts as an item of its parent and
  // is indented like one.
  BeforeValue();
  out_ += bracket;
  levels_.push_back(0);
}

// An empty container closes right after its bracket: "{}" or "[]".
void JsonWriter::Close(char bracket) {
  const bool empty = levels_.back() == 0;
  levels_.pop_back();
  if (!empty) NewLine();
  out_ += bracket;
}

void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // The outermost value has no container, so it gets neither comma nor line break.
  if (levels_.empty()) return;
  if (levels_.back()++ > 0) out_ += ',';
  NewLine();
}

void JsonWriter::NewLine() {
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

void JsonWriter::Quoted(std::string_view text) {
  out_ += '"';
  while (!text.empty()) {
    const std::size_t n = Utf8SequenceLength(text);
    const unsigned char c = static_cast<unsigned char>(text.front());
    // Drops just one byte, so that reading resumes at the next one and valid text after a broken
    // sequence survives.
    if (n == 0) {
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
          AppendHexByte(out_, c);
      }
    } else {
      out_.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
  out_ += '"';
}

}  // namespace zp::tool

// A small JSON writer for the host tool's reports: one document, built as
// text, indented by two spaces per level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zp::tool {

// Calls must form one well-nested document: inside an object every value is
// preceded by Key(); values and containers are separated and indented
// automatically. Misuse (a value in an object without a key, an unmatched
// End*) is a programming error and is not detected. Not thread-safe; one
// writer per document.
class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // Returns the writer, so that a plain member reads as one line:
  // json.Key("rows").Integer(n).
  JsonWriter& Key(std::string_view name);
  // Well-formed UTF-8 is copied; each byte that is not part of it becomes
  // U+FFFD, so the document is always valid UTF-8. Quotes, backslashes and
  // control characters are escaped.
  void String(std::string_view text);
  // The shortest text that reads back as exactly `value`; null for an
  // infinity or NaN, which JSON cannot hold.
  void Number(double value);
  void Integer(std::int64_t value);
  void Bool(bool value);
  void Null();

  // The document so far; complete once every container is closed.
  const std::string& text() const { return out_; }

 private:
  void Open(char bracket);
  void Close(char bracket);
  void BeforeValue();
  void NewLine();
  void Quoted(std::string_view text);

  std::string out_;
  std::vector<std::size_t> levels_;  // per open container: the items written in it
  bool after_key_ = false;
};

}  // namespace zp::tool

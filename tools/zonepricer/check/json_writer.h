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
  void Key(std::string_view name);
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

  // Key() and its value in one call, for the reports' many plain members.
  // The names carry the type so a string literal can never pick the bool one.
  void StringField(std::string_view key, std::string_view text);
  void NumberField(std::string_view key, double value);
  void IntegerField(std::string_view key, std::int64_t value);
  void BoolField(std::string_view key, bool value);

  // The document so far; complete once every container is closed.
  const std::string& text() const { return out_; }

 private:
  struct Level {
    bool is_object;
    std::size_t count;
  };
  void Open(char bracket, bool is_object);
  void Close(char bracket);
  void BeforeValue();
  void NewLine();
  void Quoted(std::string_view text);

  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

}  // namespace zp::tool

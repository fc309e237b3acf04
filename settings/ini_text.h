// INI text, read and written the way the Windows private-profile functions
// read it, without any file access: the caller brings the text and takes the
// result. Each call makes one pass over the text; cost and memory grow with
// the text's length, never with its number of lines times the number of keys.
//
// Reading rules (all bytes, no code-page conversion):
// - Lines end at CR, LF or CRLF, freely mixed; the last line needs no end.
//   A UTF-8 byte-order mark at the very start is skipped.
// - Blanks are space, tab, vertical tab, form feed and SUB (0x1A). They are
//   removed around section names, key names and values, never inside them.
// - A header is a line whose first non-blank byte is '[' and which holds a
//   ']'; the name runs to the line's last ']'. A '[' line without ']' is no
//   header: it is an ordinary line of the section before it.
// - Every other non-blank line is a key line: the name runs to the first '=',
//   the value follows it. A line without '=' is a key without a value: asking
//   for it gives "missing", and it hides any later line with the same name.
// - ';' and '#' start no comment: ";k=1" is a key named ";k", and "k=1 ; x"
//   has the value "1 ; x".
// - Names match without regard to ASCII case. Only the first copy of a
//   section is searched, and within it the first line with the key counts.
//   Lines before the first header belong to the section named "", whose
//   first copy is always that opening part of the text.
// - A NUL byte ends a name or a value (after the blanks have been removed
//   from the whole line, so blanks just before the NUL stay). Then one pair
//   of matching quotes, '"' or '\'', around the whole value is removed.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

// True when `text` starts with the UTF-8 byte-order mark (EF BB BF), which
// the reader skips and which marks the whole text as UTF-8.
bool StartsWithUtf8Bom(std::string_view text);

// One key to look up. Names are matched as described above; blanks around
// them are ignored.
struct IniKey {
  std::string_view section;
  std::string_view key;
};

// One key to write. The value is stored as given.
struct IniAssignment {
  std::string_view section;
  std::string_view key;
  std::string_view value;
};

// Returns, for each of `keys` in order, the value the private-profile
// functions would return for it, or nullopt when the key is missing (no such
// section or key, or a key line without '='). Asking for the same key twice
// gives the same answer twice. Never fails: any bytes are acceptable text.
// Pure; safe to call from any thread.
std::vector<std::optional<std::string>> ReadIniValues(std::string_view text,
                                                      std::span<const IniKey> keys);

// A key as FindIniValues finds it.
struct IniFound {
  std::optional<std::string> value;  // as ReadIniValues gives it
  // The 1-based line the lookup takes (lines counted at CR, LF and CRLF
  // alike), also a key line without '='; 0 when no line holds the key.
  std::size_t line = 0;
};

// ReadIniValues with the line of each key. One pass that holds nothing per
// line and stops once every key is answered.
std::vector<IniFound> FindIniValues(std::string_view text, std::span<const IniKey> keys);

// One line of the text that is a section header or a key line, as the
// reader classifies it. Blank lines are no entries.
struct IniEntry {
  std::size_t line = 0;  // 1-based; lines are counted at CR, LF and CRLF alike
  bool is_header = false;
  // Canonical name (blanks trimmed, cut at a NUL) of the section the line
  // starts (headers) or stands in (keys); "" before the first header.
  std::string_view section;
  // Which copy of that section, by names matched without regard to case: 0
  // for the first, the only one ever searched. The opening part of the text
  // is always copy 0 of "", so a later "[]" starts copy 1.
  std::size_t copy = 0;
  std::string_view key;                   // key lines: canonical name
  std::optional<std::string_view> value;  // key lines: the value as read, nullopt without '='
  // Headers: copy == 0. Key lines: this is the line a lookup of `section`
  // and `key` takes (its first line in copy 0), also when it has no '=' and
  // so reads as missing.
  bool is_read = false;
};

// One line of the text as the reader classifies it, blank lines included.
struct IniLine {
  enum class Kind { kBlank, kHeader, kKey };
  std::size_t number = 0;  // 1-based; lines are counted at CR, LF and CRLF alike
  Kind kind = Kind::kBlank;
  // Canonical name (blanks trimmed, cut at a NUL): the section a header
  // starts, or a key line's key.
  std::string_view name;
  std::optional<std::string_view> value;  // key lines: the value as read, nullopt without '='
};

// The lines of a text, one at a time, in order: for readers that must see
// every line of a file that may hold millions, in memory that does not grow
// with them. The names and values refer into the text. Any thread; one
// reader per thread.
class IniLineReader {
 public:
  explicit IniLineReader(std::string_view text);
  // The next line; false after the last.
  bool Next(IniLine& line);

 private:
  std::string_view text_;
  std::size_t pos_;
  std::size_t number_ = 0;
};

// Calls `visit` with every header and key line of `text` in order, with
// what the reader makes of it, including the lines no lookup ever reaches
// (later copies of a section, later lines of a key, keys nobody asks for).
// The names refer into `text` (or are empty literals) and stay valid as long
// as it does; so do the values. Holds no entry once `visit` has returned: its
// memory grows only with the number of distinct sections and of distinct
// keys in first copies, never with repeated lines; time grows with the
// text's length. Never fails: any bytes are acceptable text. Pure; safe to
// call from any thread.
void ForEachIniEntry(std::string_view text, const std::function<void(const IniEntry&)>& visit);

// Every entry ForEachIniEntry visits, as one vector: one object per line,
// for texts of a size where that does not matter.
std::vector<IniEntry> ListIniEntries(std::string_view text);

// Returns `text` with every assignment of `values` applied, as a sequence of
// single-key writes in that order would leave it:
// - A key that exists (the line ReadIniValues would take, in the first copy
//   of its section) gets the new value in place: the line keeps the key's
//   spelling and everything before the value; the old value and whatever
//   followed it on the line are replaced. A key line without '=' gains one.
// - A new key goes right after the last key line of the first copy of its
//   section, or right after its header when it has none; several new keys of
//   one section keep their order.
// - A missing section is added at the end of the text, header first, then
//   its keys in order.
// - Writing the same key twice leaves the last value.
// Each added line ends with the text's first line terminator, or with
// `new_line` when the text has none; a line that an added line follows gets
// that terminator first if it had none. Every other byte stays as it was,
// including a byte-order mark, blank lines and all other line ends. An empty
// `text` gives only the written sections and keys.
// Names and values must not contain CR, LF or NUL; a name must not contain
// '=' (keys) or ']' (sections), and a value must not begin or end with a
// blank or be wrapped in quotes if it is to be read back as written.
// Pure; safe to call from any thread.
std::string WriteIniValues(std::string_view text, std::span<const IniAssignment> values,
                           std::string_view new_line);

}  // namespace zp

// The line scanner under the INI reader and writer: splits INI text into
// lines and classifies each as blank, header or key, by the rules stated in
// ini_text.h, and follows which section a scan is in. Everything here works
// on views into the caller's text, which must outlive them; nothing copies
// or allocates per line. For the INI readers and writer only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zp::ini_scan {

// "No section", "no line": an index that names nothing.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Removes blanks (space, tab, VT, FF, SUB) from both ends.
std::string_view TrimBlanks(std::string_view s);

// A name as the private-profile functions compare it: blanks trimmed, then
// cut at a NUL because they compare C strings.
std::string_view CanonicalName(std::string_view s);

// The length of a UTF-8 byte-order mark at the start of `text`, or 0.
std::size_t BomLength(std::string_view text);

enum class LineKind { kBlank, kHeader, kKey };

// One line of the text. Offsets index the whole text.
struct Line {
  std::size_t begin = 0;  // first byte
  std::size_t end = 0;    // end of the content, where the terminator starts
  std::size_t next = 0;   // start of the next line; == end only at the end of the text
  LineKind kind = LineKind::kBlank;
  std::string_view name;        // canonical section or key name
  bool has_value = false;       // key lines: an '=' was found
  std::size_t name_end = 0;     // key lines: end of the trimmed name
  std::size_t value_begin = 0;  // key lines with '=': first byte of the trimmed value
  std::size_t value_end = 0;    // key lines with '=': end of the trimmed value
};

// Splits the text into lines and classifies each, one line at a time, so
// that no table of lines is ever built.
class LineScanner {
 public:
  // From the start of the text, past a byte-order mark.
  explicit LineScanner(std::string_view text) : text_(text), pos_(BomLength(text)) {}
  // From `pos`, a line's start.
  LineScanner(std::string_view text, std::size_t pos) : text_(text), pos_(pos) {}

  // Fills `line` with the next line and returns true, or returns false at
  // the end of the text (leaving `line` as it was).
  bool Next(Line& line);

 private:
  void Classify(Line& line) const;

  std::string_view text_;
  std::size_t pos_;
};

// A key line's value: cut at a NUL, then stripped of one pair of matching
// quotes around the whole of it. A view into `text`.
std::string_view ValueView(std::string_view text, const Line& line);
// ValueView, copied.
std::string ValueText(std::string_view text, const Line& line);

// Follows which section the scanner is in, counting only the first copy of
// each section of interest. The callers want a handful of sections, so a
// linear search per header is cheaper than any map.
class SectionTracker {
 public:
  // `names` are canonical and distinct (by SameAsciiName). Starts in the
  // section "" when it is among them: the opening part of the text is its
  // first copy, whether or not it holds any lines.
  explicit SectionTracker(std::vector<std::string_view> names);

  // Returns the section the header starts, or kNone when it is of no
  // interest or a later copy.
  std::size_t OnHeader(std::string_view name);

  std::size_t current() const { return current_; }
  // True once no later line can belong to a section of interest.
  bool Finished() const { return current_ == kNone && unseen_ == 0; }

 private:
  std::size_t Find(std::string_view name) const;
  void Enter(std::size_t index);

  std::vector<std::string_view> names_;
  std::vector<bool> seen_;
  std::size_t unseen_ = names_.size();
  std::size_t current_ = kNone;
};

// Returns the index of `name` in `names` (by SameAsciiName), appending it
// when absent.
std::size_t Intern(std::vector<std::string_view>& names, std::string_view name);

// The terminator of the text's first line ("\n", "\r\n" or "\r"), or
// `fallback` when the text has no line end.
std::string_view FirstLineEnd(std::string_view text, std::string_view fallback);

}  // namespace zp::ini_scan

// CSV text as spreadsheets and careful CSV writers produce it: quoted fields
// with doubled quotes and line breaks inside, CRLF, LF or CR line ends, a
// UTF-8 byte order mark, and a comma, semicolon or tab between fields.
//
// A quote opens a quoted field only as the field's first byte; anywhere else
// in a field it is text (`screen 5" wide`), as spreadsheets and other CSV
// readers take it. Inside quotes, a doubled quote is one quote; a closing
// quote followed by more text keeps that text in the field, and quotes in it
// are text again. A field with a quote that is not well-formed quoting is
// carried along as it is, but its value cannot be read (FieldValue fails).
//
// A quote opened by mistake at a field's start would swallow every line up
// to the next quote. Rows are therefore read by NextRow, which takes such a
// record back to its first line when it breaks the row's shape: reading goes
// on at the next line, and nothing is lost without a word.
//
// Written here rather than taken from a CSV library: pricing needs each
// record's raw bytes (other columns are carried as they are), blocks cut at
// their last whole record (so that blocks can be parsed on several threads),
// and a bound on a record's length; the libraries at hand hand out parsed
// values only, line by line or field by field.
//
// Nothing here allocates per record: FieldValue only when a quoted field
// holds a doubled quote (into the caller's scratch string, reused), and
// CsvRecords once, for the index of its windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zp::tool {

// A record longer than this (its bytes without the line end) is not read: it
// is reported and skipped, and memory does not grow with it.
constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

enum class LineEnd { kLf, kCrLf, kCr };

struct CsvDialect {
  char delimiter = ',';
  LineEnd line_end = LineEnd::kLf;
  bool bom = false;

  // The byte that ends a record: '\r' in a CR file, '\n' otherwise (a CR
  // before it is dropped from the record).
  char terminator() const { return line_end == LineEnd::kCr ? '\r' : '\n'; }
  // A string literal: the byte after the text (its NUL) may be read too.
  std::string_view line_end_text() const {
    return line_end == LineEnd::kLf ? "\n" : line_end == LineEnd::kCrLf ? "\r\n" : "\r";
  }
};

// The dialect of a file from its first bytes (the byte order mark, if any,
// included): the delimiter that occurs most often outside quoted fields in
// the first record (',' when none does; ties go to ',', then ';', then tab), and the
// line end that ends the first record (LF when it has none in `head`).
// Blank lines before the first record are passed over.
CsvDialect DetectDialect(std::string_view head);

// Why NextRow took a record back to its first line.
enum class RecordCut : std::uint8_t {
  kNone,
  kShape,   // its quotes ran over more than one line break and its fields did not fit,
            // or they ran over a line break and were never closed
  kLength,  // its quotes ran over a line break, and it was longer than kMaxRecordBytes
};

// One record at the start of `text`, which must begin at a record's start.
struct CsvRecord {
  std::string_view content;     // without the line end
  std::size_t size = 0;         // bytes taken from `text`, the line end included
  std::size_t line_breaks = 0;  // terminator bytes inside quotes
  std::size_t fields = 0;       // fields in the record (1 for an empty one)
  bool terminated = false;      // false: `text` ended first
  bool quoted = false;          // a quote somewhere in the record
  bool unclosed = false;        // `text` ended inside quotes
  // Set by NextRow only. A cut record is its first line; `whole_lines`,
  // `whole_fields` and `unclosed` say what it would have been read to its
  // closing quote.
  RecordCut cut = RecordCut::kNone;
  std::size_t whole_lines = 0, whole_fields = 0;
};

// Precomputed per dialect: the bytes the record scanner stops at.
class CsvScanner {
 public:
  explicit CsvScanner(const CsvDialect& dialect);

  // Reads the record at the start of `text` (which must not be empty).
  // For each field whose index i satisfies i < wanted_count and wanted[i]
  // set, stores its raw bytes (quotes and blanks kept) into spans[i]; other
  // entries of spans are left as they are.
  CsvRecord Next(std::string_view text, const bool* wanted, std::size_t wanted_count,
                 std::string_view* spans) const;

  // The record at the start of `text` as a row of `row_fields` fields: as
  // Next reads it, but a record whose quotes run over more than one line
  // break and that then has another number of fields, or whose quotes run
  // over a line break and are never closed or make it longer than
  // kMaxRecordBytes, is cut back to its first line (`cut` says why; its
  // spans are those of that line).
  // A record that `text` ends inside is cut only when `text_is_all`: until
  // then, more bytes may still give it its shape.
  CsvRecord NextRow(std::string_view text, const bool* wanted, std::size_t wanted_count,
                    std::string_view* spans, std::size_t row_fields, bool text_is_all) const;

  // The offset just past the last whole row of `text` (which begins at a
  // record's start), its rows read as NextRow reads them; npos when there is
  // none. Text without a quote is cut at its last terminator at once.
  std::size_t LastRowEnd(std::string_view text, std::size_t row_fields) const;

  const CsvDialect& dialect() const { return dialect_; }

  // The high bit of each byte of `word` that is a quote, the delimiter or
  // the terminator.
  std::uint64_t StopBytes(std::uint64_t word) const;

 private:
  CsvDialect dialect_;
  std::uint64_t quotes_, delimiters_, terminators_;  // the byte in every byte
};

// The rows of a text that begins at a record's start, one after another,
// each as CsvScanner::NextRow gives it for the whole text (wanted fields into
// spans the same way).
//
// Text without a quote, as most call files are, is indexed a window at a
// time: the positions of its delimiters and terminators are found at once,
// with no branch per byte or per stop, and a record is then read from them,
// in a loop that turns once a field. A file keeps its field count from row to
// row, so that loop is predicted, where scanning byte by byte stops at places
// no predictor can learn. A record longer than a window, and any text with a
// quote, goes through CsvScanner::Next.
class CsvRecords {
 public:
  static constexpr std::size_t kWindowBytes = 8192;

  // `scanner`, `wanted` and `spans` must outlive this; `window_bytes` (at
  // least 1) is for tests that need records across windows.
  CsvRecords(const CsvScanner& scanner, std::string_view text, const bool* wanted,
             std::size_t wanted_count, std::string_view* spans, std::size_t row_fields,
             std::size_t window_bytes = kWindowBytes);

  // The next record; false when the text has no more.
  bool Next(CsvRecord& record);

 private:
  // Indexes the window at the start of `rest_`; false when it holds no
  // terminator (a record longer than the window, or the last, unterminated).
  bool IndexWindow();
  std::size_t FindStops(const char* from, const char* end);
  // One bit a byte of 64 bytes at `chunk`: set where the byte is a stop.
  std::uint64_t StopsOf64(const char* chunk) const;
  // The same for the bytes from `chunk` to `end`, at most 64 of them.
  std::uint64_t StopsBefore(const char* chunk, const char* end) const;

  const CsvScanner& scanner_;
  std::string_view rest_;
  const bool* wanted_;
  std::size_t wanted_count_;
  std::string_view* spans_;
  std::size_t row_fields_;
  std::size_t window_bytes_;
  bool plain_;  // no quote anywhere in the text
  char terminator_;
  // Offsets of the stops from base_; next_ is the next unread, count_ the
  // number up to the window's last terminator.
  std::unique_ptr<std::uint32_t[]> stops_;
  const char* base_ = nullptr;
  std::size_t next_ = 0, count_ = 0;
};

// The value of one raw field: blanks (space, tab) around it trimmed, and, when
// it is quoted, the quotes taken off and doubled quotes made single (blanks
// inside the quotes are trimmed too). Returns false when the field holds a
// quote that is not well-formed quoting. `value` points into `raw` or into
// `scratch`.
bool FieldValue(std::string_view raw, std::string& scratch, std::string_view& value);

// The raw fields of one record's content, cut at delimiters outside quoted
// fields.
// Allocates: for header lines and single rows, not for a file's rows.
std::vector<std::string_view> SplitFields(std::string_view content, char delimiter);

// Space and tab trimmed from both ends.
inline std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace zp::tool

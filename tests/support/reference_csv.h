// A deliberately plain CSV reader, byte by byte, for checking the tool's
// reader and reading its output back: strict quoting (a quoted field starts
// with the quote and ends with it; "" inside it is one quote; anywhere else a
// quote is an error), one delimiter, records ended by LF, CRLF or CR as the
// caller says. Slow and small on purpose: it shares nothing with the tool's
// reader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zp::test {

enum class ReferenceLineEnd { kLf, kCrLf, kCr };

struct ReferenceCsv {
  bool ok = true;  // false: a quote where none may be, or a quote left open
  std::vector<std::vector<std::string>> records;  // field values, quotes taken off
  std::vector<std::string> raw;                   // each record's bytes, its line end left out
};

// With kLf and kCrLf alike, a record ends at LF and one CR before it is
// dropped (so a file may mix the two); with kCr at CR. Empty records (blank
// lines) are kept as one empty field. Text after the last line end is a
// record too.
inline ReferenceCsv ReadReferenceCsv(std::string_view text, char delimiter,
                                     ReferenceLineEnd line_end) {
  ReferenceCsv out;
  const char terminator = line_end == ReferenceLineEnd::kCr ? '\r' : '\n';
  std::vector<std::string> record;
  std::string field;
  std::string raw;
  enum { kFieldStart, kUnquoted, kQuoted, kQuoteInQuoted } state = kFieldStart;
  auto end_record = [&] {
    record.push_back(field);
    field.clear();
    if (terminator == '\n' && !raw.empty() && raw.back() == '\r') {
      raw.pop_back();
      std::string& last = record.back();
      if (state != kQuoteInQuoted && !last.empty() && last.back() == '\r') last.pop_back();
    }
    out.records.push_back(record);
    out.raw.push_back(raw);
    record.clear();
    raw.clear();
    state = kFieldStart;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (state != kQuoted && c == terminator) {
      end_record();
      continue;
    }
    raw += c;
    if (state != kQuoted && c == delimiter) {
      record.push_back(field);
      field.clear();
      state = kFieldStart;
      continue;
    }
    switch (state) {
      case kFieldStart:
      case kUnquoted:
        if (c == '"') {
          if (state == kUnquoted) out.ok = false;
          state = state == kFieldStart ? kQuoted : kUnquoted;
        } else {
          field += c;
          state = kUnquoted;
        }
        break;
      case kQuoted:
        if (c == '"') {
          state = kQuoteInQuoted;
        } else {
          field += c;
        }
        break;
      case kQuoteInQuoted:
        if (c == '"') {
          field += '"';
          state = kQuoted;
        } else if (c == '\r' && terminator == '\n' && i + 1 < text.size() && text[i + 1] == '\n') {
          // CRLF after a closing quote.
        } else {
          out.ok = false;
          state = kUnquoted;
        }
        break;
    }
  }
  if (state == kQuoted) out.ok = false;
  if (!raw.empty() || !field.empty() || !record.empty()) end_record();
  return out;
}

}  // namespace zp::test

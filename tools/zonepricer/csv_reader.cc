/*
 * Cuts CSV text into records and fields as views of the caller's buffer, and unquotes a field only
 * when its value is asked for. DetectDialect guesses the delimiter and line end from the start of
 * a file, a CsvScanner built from that dialect finds the records, and FieldValue turns a raw field
 * into its value. The splitting code keeps one rule: each '"' flips the quoted state, in which
 * delimiters and line ends are content. A doubled quote flips it twice and so changes nothing.
 */
#include "tools/zonepricer/csv_reader.h"

#include <bit>
#include <cstring>

namespace zp::tool {

CsvDialect DetectDialect(std::string_view head) {
  CsvDialect dialect;
  if (head.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    dialect.bom = true;
    head.remove_prefix(kUtf8Bom.size());
  }
  while (!head.empty() && (head.front() == '\r' || head.front() == '\n')) {
    // A blank line's own end says as much about the file's line ends.
    if (head.front() == '\r') {
      dialect.line_end = head.size() > 1 && head[1] == '\n' ? LineEnd::kCrLf : LineEnd::kCr;
    } else {
      dialect.line_end = LineEnd::kLf;
    }
    head.remove_prefix(1);
  }
  // Only the first line that is not blank votes, and delimiters inside its quotes do not count.
  // Its own line end replaces what blank lines before it suggested.
  std::size_t commas = 0, semicolons = 0, tabs = 0;
  bool in_quotes = false;
  for (std::size_t i = 0; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '"') {
      in_quotes = !in_quotes;
    } else if (in_quotes) {
      continue;
    } else if (c == ',') {
      ++commas;
    } else if (c == ';') {
      ++semicolons;
    } else if (c == '\t') {
      ++tabs;
    } else if (c == '\n') {
      dialect.line_end = LineEnd::kLf;
      break;
    } else if (c == '\r') {
      dialect.line_end = i + 1 < head.size() && head[i + 1] == '\n' ? LineEnd::kCrLf : LineEnd::kCr;
      break;
    }
  }
  // A semicolon wins a tie with tabs but must outnumber commas; a tab must outnumber both. With 1
  // comma, 2 semicolons and 2 tabs the result is ';'. Otherwise CsvDialect's initial delimiter
  // stays.
  if (semicolons > commas && semicolons >= tabs) {
    dialect.delimiter = ';';
  } else if (tabs > commas && tabs > semicolons) {
    dialect.delimiter = '\t';
  }
  return dialect;
}

namespace {

constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;

std::uint64_t EveryByte(char c) {
  // The cast keeps a negative char from sign-extending across the word. For ';' (0x3B) the result
  // is 0x3B3B3B3B3B3B3B3B.
  return 0x0101010101010101ULL * static_cast<unsigned char>(c);
}

// Eight bytes from `p`, or the bytes up to `end` and zeros after them (no
// stop byte is zero), as a word whose low byte is the first.
std::uint64_t LoadWord(const char* p, const char* end) {
  std::uint64_t word = 0;
  if (end - p >= 8) {
    std::memcpy(&word, p, 8);
  } else {
    std::memcpy(&word, p, static_cast<std::size_t>(end - p));
  }
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The high bit of each byte of `word` that is zero, and no other bit.
std::uint64_t NotZeroBytes(std::uint64_t word) { return ((word & kLowBits) + kLowBits) | word; }

}  // namespace

CsvScanner::CsvScanner(const CsvDialect& dialect)
    : dialect_(dialect),
      quotes_(EveryByte('"')),
      delimiters_(EveryByte(dialect.delimiter)),
      terminators_(EveryByte(dialect.terminator())) {}

// Eight bytes at a time: a word's stop bytes are found at once, without a
// branch per byte, and only they are looked at.
std::uint64_t CsvScanner::StopBytes(std::uint64_t word) const {
  // XOR turns a matching byte into zero, and NotZeroBytes leaves the high bit clear for just those
  // bytes. For ',' as delimiter, ',' gives 0x00 + 0x7F = 0x7F, high bit clear, while 'a' gives
  // 0x4D + 0x7F = 0xCC, high bit set. No sum exceeds 0xFE, so nothing carries into the next byte.
  // After the inversion each stop byte holds 0x80 and the others 0.
  const std::uint64_t kept = NotZeroBytes(word ^ quotes_) & NotZeroBytes(word ^ delimiters_) &
                             NotZeroBytes(word ^ terminators_);
  return ~(kept | kLowBits);
}

CsvRecord CsvScanner::Next(std::string_view text, const bool* wanted, std::size_t wanted_count,
                           std::string_view* spans) const {
  const char delimiter = dialect_.delimiter;
  const char terminator = dialect_.terminator();
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* field = begin;
  const char* p = end;
  std::size_t index = 0;
  CsvRecord record;
  bool in_quotes = false;
  // Every field is counted, but only wanted ones are stored, at their own index; the other entries
  // of spans keep their old contents.
  auto close_field = [&](const char* stop) {
    if (index < wanted_count && wanted[index]) {
      spans[index] = std::string_view(field, static_cast<std::size_t>(stop - field));
    }
    ++index;
  };
  for (const char* word_at = begin; word_at < end && !record.terminated; word_at += 8) {
    for (std::uint64_t stops = StopBytes(LoadWord(word_at, end)); stops != 0;
         stops &= stops - 1) {
      // The lowest set bit is the earliest stop byte: a match in byte 2 sets bit 23, and 23 >> 3
      // is 2.
      const char* const at = word_at + (std::countr_zero(stops) >> 3);
      const char c = *at;
      if (c == '"') {
        in_quotes = !in_quotes;
        record.quoted = true;
      } else if (in_quotes) {
        if (c == terminator) ++record.line_breaks;
      } else if (c == delimiter) {
        close_field(at);
        field = at + 1;
      } else {
        record.terminated = true;
        p = at;
        break;
      }
    }
  }
  const char* content_end = p;
  // With '\n' as terminator, a '\r' before it belongs to the line end. "a,b\r\n" gives the content
  // "a,b" and 2 fields, but size 5, so the caller can step over the whole record.
  if (terminator == '\n' && content_end > field && content_end[-1] == '\r') --content_end;
  close_field(content_end);
  record.content = std::string_view(begin, static_cast<std::size_t>(content_end - begin));
  record.size = static_cast<std::size_t>(p - begin) + (record.terminated ? 1 : 0);
  record.fields = index;
  return record;
}

// The text must start outside quotes. Returns the offset just past the last unquoted terminator,
// or npos: for a\n"b\nc it is 2, as the second line break lies in an open quote.
std::size_t CsvScanner::LastRecordEnd(std::string_view text) const {
  const char terminator = dialect_.terminator();
  std::size_t last = std::string_view::npos;
  std::size_t from = 0;
  bool in_quotes = false;
  for (;;) {
    const std::size_t quote = text.find('"', from);
    if (!in_quotes) {
      const std::string_view plain = text.substr(
          from, quote == std::string_view::npos ? std::string_view::npos : quote - from);
      const std::size_t t = plain.rfind(terminator);
      if (t != std::string_view::npos) last = from + t + 1;
    }
    if (quote == std::string_view::npos) return last;
    in_quotes = !in_quotes;
    from = quote + 1;
  }
}

// For a record that arrives in pieces: state carries the open quote and the count of quoted line
// breaks from one call to the next, so pass the same state until the result is not npos.
std::size_t CsvScanner::FindEnd(std::string_view text, Continuation& state) const {
  const char terminator = dialect_.terminator();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      state.in_quotes = !state.in_quotes;
    } else if (c == terminator) {
      if (!state.in_quotes) return i + 1;
      ++state.line_breaks;
    }
  }
  return std::string_view::npos;
}

std::vector<std::string_view> SplitFields(std::string_view content, char delimiter) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  bool in_quotes = false;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '"') {
      in_quotes = !in_quotes;
    } else if (content[i] == delimiter && !in_quotes) {
      fields.push_back(content.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last field has no delimiter after it, so empty content still gives one empty field.
  fields.push_back(content.substr(start));
  return fields;
}

// The value points into raw, or into scratch when doubled quotes had to be undone, so both must
// outlive it unchanged. Returns false, with value untouched, when quotes do not enclose the whole
// field or a quote inside is not doubled.
bool FieldValue(std::string_view raw, std::string& scratch, std::string_view& value) {
  raw = TrimBlanks(raw);
  if (raw.find('"') == std::string_view::npos) {
    value = raw;
    return true;
  }
  if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return false;
  const std::string_view inner = raw.substr(1, raw.size() - 2);
  std::size_t quote = inner.find('"');
  if (quote == std::string_view::npos) {
    value = TrimBlanks(inner);
    return true;
  }
  scratch.clear();
  std::size_t from = 0;
  while (quote != std::string_view::npos) {
    if (quote + 1 >= inner.size() || inner[quote + 1] != '"') return false;
    // Keeps the first quote of the pair and skips the second: a""b appends a" and then b.
    scratch.append(inner.substr(from, quote + 1 - from));
    from = quote + 2;
    quote = inner.find('"', from);
  }
  scratch.append(inner.substr(from));
  value = TrimBlanks(scratch);
  return true;
}

}  // namespace zp::tool

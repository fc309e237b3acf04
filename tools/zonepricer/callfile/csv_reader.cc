#include "tools/zonepricer/callfile/csv_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zp::tool {
namespace {

// The quote rule, the same when the dialect is guessed as when rows are
// read: a quote opens a quoted field only as the field's first byte, and a
// quote just past a closing one is the second of a doubled pair and goes back
// inside. `Position` is where a byte stands: an index or a pointer.
template <typename Position>
class QuoteState {
 public:
  bool inside() const { return inside_; }
  void See(Position quote, Position field_start) {
    if (inside_) {
      inside_ = false;
      reopen_ = quote + 1;
    } else if (quote == field_start || quote == reopen_) {
      inside_ = true;
    }
  }

 private:
  bool inside_ = false;
  Position reopen_{};
};

}  // namespace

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
  std::size_t commas = 0, semicolons = 0, tabs = 0;
  // Which of the three is the delimiter is not known yet: a quote opens a
  // field after any of them.
  QuoteState<std::size_t> quotes;
  std::size_t field_start = 0;
  for (std::size_t i = 0; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '"') {
      quotes.See(i, field_start);
    } else if (quotes.inside()) {
      continue;
    } else if (c == ',') {
      ++commas;
      field_start = i + 1;
    } else if (c == ';') {
      ++semicolons;
      field_start = i + 1;
    } else if (c == '\t') {
      ++tabs;
      field_start = i + 1;
    } else if (c == '\n') {
      dialect.line_end = LineEnd::kLf;
      break;
    } else if (c == '\r') {
      dialect.line_end = i + 1 < head.size() && head[i + 1] == '\n' ? LineEnd::kCrLf : LineEnd::kCr;
      break;
    }
  }
  if (semicolons > commas && semicolons >= tabs) {
    dialect.delimiter = ';';
  } else if (tabs > commas && tabs > semicolons) {
    dialect.delimiter = '\t';
  }
  return dialect;
}

namespace {

constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;

std::uint64_t EveryByte(char c) { return 0x0101010101010101ULL * static_cast<unsigned char>(c); }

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
  QuoteState<const char*> quotes;
  auto close_field = [&](const char* stop) {
    if (index < wanted_count && wanted[index]) {
      spans[index] = std::string_view(field, static_cast<std::size_t>(stop - field));
    }
    ++index;
  };
  for (const char* word_at = begin; word_at < end && !record.terminated; word_at += 8) {
    for (std::uint64_t stops = StopBytes(LoadWord(word_at, end)); stops != 0; stops &= stops - 1) {
      const char* const at = word_at + (std::countr_zero(stops) >> 3);
      const char c = *at;
      if (c == '"') {
        record.quoted = true;
        quotes.See(at, field);
      } else if (quotes.inside()) {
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
  if (terminator == '\n' && content_end > field && content_end[-1] == '\r') --content_end;
  close_field(content_end);
  record.content = std::string_view(begin, static_cast<std::size_t>(content_end - begin));
  record.size = static_cast<std::size_t>(p - begin) + (record.terminated ? 1 : 0);
  record.fields = index;
  record.unclosed = quotes.inside();
  return record;
}

CsvRecord CsvScanner::NextRow(std::string_view text, const bool* wanted, std::size_t wanted_count,
                              std::string_view* spans, std::size_t row_fields,
                              bool text_is_all) const {
  CsvRecord record = Next(text, wanted, wanted_count, spans);
  if (record.line_breaks == 0 || !(record.terminated || text_is_all)) return record;
  RecordCut cut = RecordCut::kNone;
  if (record.content.size() > kMaxRecordBytes) {
    cut = RecordCut::kLength;
  } else if (record.unclosed || (record.line_breaks > 1 && record.fields != row_fields)) {
    cut = RecordCut::kShape;
  } else {
    return record;
  }
  // Its first line, read as a record that ends there; its quote stays open.
  const std::size_t line_end = text.find(dialect_.terminator());
  CsvRecord line = Next(text.substr(0, line_end), wanted, wanted_count, spans);
  line.size = line_end + 1;
  line.terminated = true;
  line.line_breaks = 0;
  line.cut = cut;
  // A line end at the very end of the text starts no line.
  const bool ends_at_line_end = record.unclosed && text.back() == dialect_.terminator();
  line.whole_lines = record.line_breaks + (ends_at_line_end ? 0 : 1);
  line.whole_fields = record.fields;
  line.unclosed = record.unclosed;
  return line;
}

namespace {

// The high bits of the eight bytes of `stops` (no other bit set) gathered
// into the eight low bits, the first byte's lowest. Each byte's bit lands in
// the top byte by its own term of the product, and no two terms meet.
std::uint64_t GatherHighBits(std::uint64_t stops) {
  return ((stops >> 7) * 0x0102040810204080ULL) >> 56;
}

// Bits set in `bits`, by halves of ever wider fields: std::popcount is a
// library call where the target has no instruction for it.
std::size_t CountBits(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ULL;
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<std::size_t>((bits * 0x0101010101010101ULL) >> 56);
}

}  // namespace

CsvRecords::CsvRecords(const CsvScanner& scanner, std::string_view text, const bool* wanted,
                       std::size_t wanted_count, std::string_view* spans, std::size_t row_fields,
                       std::size_t window_bytes)
    : scanner_(scanner),
      rest_(text),
      wanted_(wanted),
      wanted_count_(wanted_count),
      spans_(spans),
      row_fields_(row_fields),
      window_bytes_(window_bytes),
      plain_(text.find('"') == std::string_view::npos),
      terminator_(scanner.dialect().terminator()) {
  // Stops are written by 64-byte chunks, up to 16 past the last real one.
  if (plain_) stops_ = std::make_unique_for_overwrite<std::uint32_t[]>(window_bytes + 64);
}

bool CsvRecords::Next(CsvRecord& record) {
  if (rest_.empty()) return false;
  if (!plain_ || (next_ == count_ && !IndexWindow())) {
    // Without a quote there is nothing NextRow could cut.
    record = plain_ ? scanner_.Next(rest_, wanted_, wanted_count_, spans_)
                    : scanner_.NextRow(rest_, wanted_, wanted_count_, spans_, row_fields_, true);
    rest_.remove_prefix(record.size);
    return true;
  }
  const char* const begin = rest_.data();
  const char* field = begin;
  std::size_t index = 0;
  auto close_field = [&](const char* stop) {
    if (index < wanted_count_ && wanted_[index]) {
      spans_[index] = std::string_view(field, static_cast<std::size_t>(stop - field));
    }
    ++index;
  };
  for (;;) {
    const char* const stop = base_ + stops_[next_++];
    if (*stop == terminator_) {
      const char* content_end = stop;
      if (terminator_ == '\n' && content_end > field && content_end[-1] == '\r') --content_end;
      close_field(content_end);
      // Field by field: the caller reads them one at a time at once, and a
      // wide store of the whole record would have to retire first.
      record.content = std::string_view(begin, static_cast<std::size_t>(content_end - begin));
      record.size = static_cast<std::size_t>(stop + 1 - begin);
      record.line_breaks = 0;
      record.fields = index;
      record.terminated = true;
      record.quoted = false;
      record.unclosed = false;
      record.cut = RecordCut::kNone;
      rest_.remove_prefix(record.size);
      return true;
    }
    close_field(stop);
    field = stop + 1;
  }
}

#if defined(__SSE2__)
// Sixteen bytes compared at once against each stop byte (SSE2 is part of
// every x86-64), their results gathered into one bit a byte.
std::uint64_t CsvRecords::StopMask64(const char* chunk) const {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i delimiter = _mm_set1_epi8(scanner_.dialect().delimiter);
  const __m128i terminator = _mm_set1_epi8(terminator_);
  std::uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + 16 * i));
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, delimiter)),
                     _mm_cmpeq_epi8(bytes, terminator));
    mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(stops)))
            << (16 * i);
  }
  return mask;
}
#else
std::uint64_t CsvRecords::StopMask64(const char* chunk) const {
  return StopMaskUpTo(chunk, chunk + 64);
}
#endif

// Eight bytes a word, by the scanner's test.
std::uint64_t CsvRecords::StopMaskUpTo(const char* chunk, const char* end) const {
  std::uint64_t mask = 0;
  for (int w = 0; w < 8 && chunk + 8 * w < end; ++w) {
    mask |= GatherHighBits(scanner_.StopBytes(LoadWord(chunk + 8 * w, end))) << (8 * w);
  }
  return mask;
}

bool CsvRecords::IndexWindow() {
  const char* const from = rest_.data();
  const char* const end = from + std::min(rest_.size(), window_bytes_);
  std::size_t count = FindStops(from, end);
  // The window ends at its last terminator; a record cut off after it is
  // indexed again with the next window.
  while (count > 0 && from[stops_[count - 1]] != terminator_) --count;
  base_ = from;
  next_ = 0;
  count_ = count;
  return count > 0;
}

std::size_t CsvRecords::FindStops(const char* from, const char* end) {
  std::uint32_t* const stops = stops_.get();
  std::size_t count = 0;
  for (const char* chunk = from; chunk < end; chunk += 64) {
    // One bit a byte for 64 bytes; words past `end` have none.
    std::uint64_t mask = end - chunk >= 64 ? StopMask64(chunk) : StopMaskUpTo(chunk, end);
    // Written eight at a time whether or not there are that many (the
    // surplus lies past `count` and is written over): how many a chunk has
    // varies, and a branch on it would be mispredicted.
    const auto offset = static_cast<std::uint32_t>(chunk - from);
    const std::size_t found = CountBits(mask);
    std::uint32_t* out = stops + count;
    for (int i = 0; i < 8; ++i) {
      out[i] = offset + static_cast<std::uint32_t>(std::countr_zero(mask));
      mask &= mask - 1;
    }
    if (found > 8) {
      for (int i = 8; i < 16; ++i) {
        out[i] = offset + static_cast<std::uint32_t>(std::countr_zero(mask));
        mask &= mask - 1;
      }
      for (std::size_t i = 16; mask != 0; ++i) {
        out[i] = offset + static_cast<std::uint32_t>(std::countr_zero(mask));
        mask &= mask - 1;
      }
    }
    count += found;
  }
  return count;
}

std::size_t CsvScanner::LastRowEnd(std::string_view text, std::size_t row_fields) const {
  const char terminator = dialect_.terminator();
  const char delimiter = dialect_.delimiter;
  constexpr std::size_t npos = std::string_view::npos;
  // From quote to quote, as Next reads them: between quotes, outside them,
  // only line ends matter; a quoted field without a line end inside ends no
  // row and cuts none. A row whose quotes hold a line end may be cut, and is
  // read as NextRow reads it.
  std::size_t last = npos;
  std::size_t row = 0;  // where the row being read starts
  std::size_t from = 0, reopen = npos;
  for (;;) {
    const std::size_t quote = text.find('"', from);
    const std::size_t t = text.substr(from, quote == npos ? npos : quote - from).rfind(terminator);
    if (t != npos) last = row = from + t + 1;
    if (quote == npos) return last;
    const bool opens = quote == row || quote == reopen || text[quote - 1] == delimiter ||
                       text[quote - 1] == terminator;
    if (!opens) {
      from = quote + 1;
      continue;
    }
    const std::size_t close = text.find('"', quote + 1);
    if (close == npos) return last;
    if (text.substr(quote + 1, close - quote - 1).find(terminator) == npos) {
      from = reopen = close + 1;
      continue;
    }
    const CsvRecord r = NextRow(text.substr(row), nullptr, 0, nullptr, row_fields, false);
    if (!r.terminated) return last;
    last = row = from = row + r.size;
    reopen = npos;
  }
}

std::vector<std::string_view> SplitFields(std::string_view content, char delimiter) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  QuoteState<std::size_t> quotes;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '"') {
      quotes.See(i, start);
    } else if (content[i] == delimiter && !quotes.inside()) {
      fields.push_back(content.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(content.substr(start));
  return fields;
}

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
    scratch.append(inner.substr(from, quote + 1 - from));
    from = quote + 2;
    quote = inner.find('"', from);
  }
  scratch.append(inner.substr(from));
  value = TrimBlanks(scratch);
  return true;
}

}  // namespace zp::tool

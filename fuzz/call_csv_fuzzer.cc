// The host tool's call files: the dialect, the records and fields, the header
// and the rows.
//
// The dialect is detected from the input as the tool does. Records and field
// values must agree with a plain byte-by-byte CSV reader wherever that reader
// finds the quoting well-formed, and the last record end found by quote
// parity must be where the records say. The first record is the header; when
// it names no usable columns, the rows are read under date,start,duration,
// zone instead, so that rows are fuzzed whatever the header. A row must parse
// exactly when its values follow the rules written out here, and then mean
// what they say: a date YYYY-MM-DD or DD.MM.YYYY (a real day of the proleptic
// Gregorian calendar) or a day number; a start HH:MM:SS, H:MM:SS, HH:MM or H:MM
// within a day, or whole seconds; a duration in whole seconds or as a clock
// (H:MM:SS, M:SS); a finite zone
// price with a point, or with a comma where the delimiter is not one. The
// first eight bytes, as a double, also go through FormatCost and WriteCost.
#include <locale.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tests/support/reference_csv.h"
#include "tools/zonepricer/callfile/call_csv.h"
#include "tools/zonepricer/callfile/cost_text.h"
#include "tools/zonepricer/callfile/csv_reader.h"

namespace zp::fuzz {
namespace {

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

long long Number(std::string_view digits) {
  long long v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's
// days_from_civil), independent of <chrono>.
long long DaysFromCivil(long long y, long long m, long long d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool IsLeap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A whole number: one optional sign, then digits; it must fit 32 bits.
std::optional<std::int32_t> WholeNumber(std::string_view s) {
  bool negative = false;
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
  } else if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  if (!AllDigits(s)) return std::nullopt;
  long long v = 0;
  for (char c : s) {
    v = v * 10 + (c - '0');
    if (v > (1LL << 31)) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// A fixed-width field of a date or time: digits only.
std::optional<long long> FieldNumber(std::string_view s) {
  if (!AllDigits(s)) return std::nullopt;
  return Number(s);
}

std::optional<std::int32_t> Date(std::string_view s) {
  const bool iso = s.size() == 10 && s[4] == '-' && s[7] == '-';
  const bool russian = s.size() == 10 && s[2] == '.' && s[5] == '.';
  if (iso || russian) {
    const auto y = FieldNumber(iso ? s.substr(0, 4) : s.substr(6, 4));
    const auto m = FieldNumber(iso ? s.substr(5, 2) : s.substr(3, 2));
    const auto d = FieldNumber(iso ? s.substr(8, 2) : s.substr(0, 2));
    if (!y || !m || !d) return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (*m < 1 || *m > 12 || *d < 1) return std::nullopt;
    if (*d > kDays[*m - 1] + (*m == 2 && IsLeap(*y))) return std::nullopt;
    return static_cast<std::int32_t>(DaysFromCivil(*y, *m, *d) - DaysFromCivil(1899, 12, 30));
  }
  return WholeNumber(s);
}

std::optional<std::int32_t> Start(std::string_view s) {
  if (s.find(':') != std::string_view::npos) {
    // Hours of one or two digits, then :MM, then optionally :SS.
    const std::size_t hours = s.find(':');
    const std::string_view rest = s.substr(hours + 1);
    const bool with_seconds = rest.size() == 5 && rest[2] == ':';
    if (hours < 1 || hours > 2 || (rest.size() != 2 && !with_seconds)) return std::nullopt;
    const auto h = FieldNumber(s.substr(0, hours));
    const auto m = FieldNumber(rest.substr(0, 2));
    const auto sec = with_seconds ? FieldNumber(rest.substr(3, 2)) : std::optional<long long>(0);
    if (!h || !m || !sec) return std::nullopt;
    if (*h < 0 || *h > 23 || *m < 0 || *m > 59 || *sec < 0 || *sec > 59) return std::nullopt;
    return static_cast<std::int32_t>(*h * 3600 + *m * 60 + *sec);
  }
  return WholeNumber(s);
}

// Whole seconds, or a clock: H:MM:SS with one to six digits of hours, or
// M:SS with one to seven digits of minutes; MM and SS two digits below 60,
// the whole within 32 bits.
std::optional<std::int32_t> Duration(std::string_view s) {
  if (const auto seconds = WholeNumber(s)) return seconds;
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t colon = s.find(':', from);
    parts.push_back(s.substr(from, colon == std::string_view::npos ? colon : colon - from));
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  for (std::string_view p : parts) {
    if (p.empty() || !AllDigits(p)) return std::nullopt;
  }
  const std::string_view lead = parts.front();
  if (lead.size() > (parts.size() == 3 ? 6u : 7u)) return std::nullopt;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].size() != 2 || Number(parts[i]) > 59) return std::nullopt;
  }
  const long long total = parts.size() == 3
                              ? Number(lead) * 3600 + Number(parts[1]) * 60 + Number(parts[2])
                              : Number(lead) * 60 + Number(parts[1]);
  if (total > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(total);
}

// One optional sign, then digits with an optional point (at least one digit);
// with `decimal_comma` the point may be a comma.
std::optional<double> Zone(std::string_view s, bool decimal_comma) {
  std::string text(s);
  if (decimal_comma && text.find(',') != std::string::npos && text.find('.') == std::string::npos) {
    text[text.find(',')] = '.';
  }
  s = text;
  std::string_view body = s;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
  const std::size_t point = body.find('.');
  const auto whole = body.substr(0, point);
  const auto fraction =
      point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if ((!whole.empty() && !AllDigits(whole)) || (!fraction.empty() && !AllDigits(fraction))) {
    return std::nullopt;
  }
  const double v = strtod_l(text.c_str(), nullptr, CLocale());
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

template <typename T>
std::string Show(const std::optional<T>& v) {
  return v ? std::to_string(*v) : std::string("none");
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

test::ReferenceLineEnd ReferenceEnd(tool::LineEnd end) {
  return end == tool::LineEnd::kCr ? test::ReferenceLineEnd::kCr : test::ReferenceLineEnd::kLf;
}

constexpr std::size_t kMostFields = 64;

// The records of CsvRecords, read through its index windows of
// `window_bytes`, must be the scanner's, record for record and span for span.
void CheckIndexedRecords(std::string_view text, const tool::CsvScanner& scanner,
                         std::size_t window_bytes) {
  static const std::vector<char> kAll(kMostFields, 1);
  const bool* const all = reinterpret_cast<const bool*>(kAll.data());
  std::string_view indexed_spans[kMostFields], scanned_spans[kMostFields];
  tool::CsvRecords records(scanner, text, all, kMostFields, indexed_spans, kMostFields,
                           window_bytes);
  std::string_view rest = text;
  tool::CsvRecord indexed;
  while (records.Next(indexed)) {
    ZP_FUZZ_CHECK(!rest.empty(), Printable(text) + ": a record past the end");
    const tool::CsvRecord r =
        scanner.NextRow(rest, all, kMostFields, scanned_spans, kMostFields, true);
    bool same = indexed.content.data() == r.content.data() && indexed.content == r.content &&
                indexed.size == r.size && indexed.line_breaks == r.line_breaks &&
                indexed.fields == r.fields && indexed.terminated == r.terminated &&
                indexed.quoted == r.quoted;
    for (std::size_t f = 0; same && f < std::min(r.fields, kMostFields); ++f) {
      same = indexed_spans[f].data() == scanned_spans[f].data() &&
             indexed_spans[f].size() == scanned_spans[f].size();
    }
    ZP_FUZZ_CHECK(same, Printable(text) + ": with windows of " + std::to_string(window_bytes) +
                            " bytes, record " + Printable(indexed.content) + " is scanned as " +
                            Printable(r.content));
    rest.remove_prefix(r.size);
  }
  ZP_FUZZ_CHECK(rest.empty(), Printable(text) + ": records end early with windows of " +
                                  std::to_string(window_bytes) + " bytes");
}

// Records and values against the plain reader; returns the records' raw
// field spans, at most kMostFields per record.
std::vector<std::vector<std::string_view>> CheckRecords(std::string_view text,
                                                        const tool::CsvDialect& dialect) {
  const tool::CsvScanner scanner(dialect);
  static const bool kAll[kMostFields] = {
      true, true, true, true, true, true, true, true, true, true, true, true, true,
      true, true, true, true, true, true, true, true, true, true, true, true, true,
      true, true, true, true, true, true, true, true, true, true, true, true, true,
      true, true, true, true, true, true, true, true, true, true, true, true, true,
      true, true, true, true, true, true, true, true, true, true, true, true};
  std::vector<std::vector<std::string_view>> spans;
  std::vector<std::string_view> contents;
  std::vector<std::size_t> counts;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::string_view fields[kMostFields];
    const tool::CsvRecord r = scanner.Next(rest, kAll, kMostFields, fields);
    ZP_FUZZ_CHECK(r.size > 0 && r.size <= rest.size() && r.fields >= 1,
                  "record of " + std::to_string(r.size) + " bytes in " + Printable(rest));
    spans.emplace_back(fields, fields + std::min(r.fields, kMostFields));
    contents.push_back(r.content);
    counts.push_back(r.fields);
    rest.remove_prefix(r.size);
  }
  // Rows as blocks are cut: of the first record's shape, the text's end not
  // yet known.
  const std::size_t row_fields = counts.empty() ? 1 : counts.front();
  std::size_t row_end = 0;
  for (std::string_view more = text; !more.empty();) {
    const tool::CsvRecord r = scanner.NextRow(more, nullptr, 0, nullptr, row_fields, false);
    ZP_FUZZ_CHECK(r.size > 0 && r.size <= more.size(),
                  "row of " + std::to_string(r.size) + " bytes in " + Printable(more));
    if (!r.terminated) break;
    more.remove_prefix(r.size);
    row_end = static_cast<std::size_t>(more.data() - text.data());
  }
  const std::size_t last = scanner.LastRowEnd(text, row_fields);
  ZP_FUZZ_CHECK(last == (row_end == 0 ? std::string_view::npos : row_end),
                Printable(text) + ": last row end " + std::to_string(last) + ", rows say " +
                    std::to_string(row_end));

  const test::ReferenceCsv reference =
      test::ReadReferenceCsv(text, dialect.delimiter, ReferenceEnd(dialect.line_end));
  if (!reference.ok) return spans;
  ZP_FUZZ_CHECK(reference.records.size() == spans.size(),
                Printable(text) + ": " + std::to_string(spans.size()) + " records, reference " +
                    std::to_string(reference.records.size()));
  std::string scratch;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const auto& want = reference.records[i];
    ZP_FUZZ_CHECK(contents[i] == reference.raw[i] && counts[i] == want.size(),
                  Printable(text) + ": record " + std::to_string(i) + " is " +
                      Printable(contents[i]) + " with " + std::to_string(counts[i]) + " fields");
    for (std::size_t f = 0; f < spans[i].size(); ++f) {
      std::string_view value;
      const bool ok = tool::FieldValue(spans[i][f], scratch, value);
      ZP_FUZZ_CHECK(ok && value == TrimBlanks(want[f]),
                    Printable(text) + ": record " + std::to_string(i) + " field " +
                        std::to_string(f) + " " + Printable(spans[i][f]) + " reads as " +
                        (ok ? Printable(value) : std::string("bad quoting")) + ", reference " +
                        Printable(want[f]));
    }
  }
  return spans;
}

void CheckRow(const std::vector<std::string_view>& fields, std::size_t field_count,
              const tool::CallColumns& columns, bool decimal_comma, tool::ZoneMemo& memo) {
  if (field_count != columns.count || fields.size() != field_count) return;
  const std::size_t at[4] = {columns.date, columns.start, columns.duration, columns.zone};
  std::string scratch[4];
  std::string_view values[4];
  for (int i = 0; i < 4; ++i) {
    if (!tool::FieldValue(fields[at[i]], scratch[i], values[i])) {
      values[i] = TrimBlanks(fields[at[i]]);
    }
  }
  std::string error;
  const auto call = tool::ParseCallValues(values, decimal_comma, memo, error);
  const auto day = Date(values[0]);
  const auto start = Start(values[1]);
  const auto duration = Duration(values[2]);
  const auto zone = Zone(values[3], decimal_comma);
  const bool valid = day && start && duration && zone;
  const std::string shown = Printable(values[0]) + " " + Printable(values[1]) + " " +
                            Printable(values[2]) + " " + Printable(values[3]);
  ZP_FUZZ_CHECK(call.has_value() == valid,
                shown + (call ? " parses" : " is refused (" + error + ")") + "; expected day " +
                    Show(day) + ", start " + Show(start) + ", duration " + Show(duration) +
                    ", zone " + Show(zone));
  // Read a word at a time, each value after bytes that look like digits.
  std::string copies[4];
  std::string_view in_margins[4];
  for (int i = 0; i < 4; ++i) {
    copies[i] = std::string(tool::kValueMargin, '7') + std::string(values[i]);
    in_margins[i] = std::string_view(copies[i]).substr(tool::kValueMargin);
  }
  tool::ZoneMemo word_memo;
  std::string word_error;
  const auto by_word = tool::ParseCallValues(in_margins, decimal_comma, word_memo, word_error,
                                             tool::ValueBytes::kReadableMargin);
  ZP_FUZZ_CHECK(by_word.has_value() == call.has_value() &&
                    (!call || (by_word->day == call->day && by_word->start == call->start &&
                               by_word->duration == call->duration)),
                shown + " reads otherwise a word at a time");
  if (!call) {
    ZP_FUZZ_CHECK(!error.empty(), shown + " is refused without a message");
    return;
  }
  ZP_FUZZ_CHECK(call->day == *day && call->start == *start && call->duration == *duration &&
                    call->zone == *zone,
                shown + " reads as day " + std::to_string(call->day) + ", start " +
                    std::to_string(call->start) + ", duration " + std::to_string(call->duration) +
                    ", zone " + std::to_string(call->zone));
}

void CheckFormatCost(double cost) {
  const std::string text = tool::FormatCost(cost);
  char written[tool::kCostTextBytes];
  std::string comma(written, tool::WriteCost(cost, ',', written));
  if (!std::isfinite(cost)) return;
  const std::size_t point = text.find('.');
  ZP_FUZZ_CHECK(point != std::string::npos && point + 3 == text.size(),
                std::to_string(cost) + " is written as " + text);
  const double back = strtod_l(text.c_str(), nullptr, CLocale());
  ZP_FUZZ_CHECK(std::fabs(back - cost) <= 0.005 + std::fabs(cost) * 1e-15,
                std::to_string(cost) + " is written as " + text);
  // The cost text with a comma: two decimals after it, never "-0,00", and
  // below 10^13 the nearest whole hundredths (a tie either way).
  const std::size_t mark = comma.find(',');
  ZP_FUZZ_CHECK(mark != std::string::npos && mark + 3 == comma.size() && comma != "-0,00",
                std::to_string(cost) + " is written with a comma as " + comma);
  comma[mark] = '.';
  if (std::fabs(cost) < 1e13) {
    const double written = strtod_l(comma.c_str(), nullptr, CLocale()) * 100;
    ZP_FUZZ_CHECK(std::fabs(written - cost * 100) <= 0.5 + std::fabs(cost) * 1e-12,
                  std::to_string(cost) + " as " + comma);
  } else {
    ZP_FUZZ_CHECK(comma == text, text + " is written with a comma as " + comma);
  }
}

}  // namespace
}  // namespace zp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zp;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (size >= sizeof(double)) {
    double cost;
    std::memcpy(&cost, data, sizeof cost);
    fuzz::CheckFormatCost(cost);
  }
  const tool::CsvDialect dialect = tool::DetectDialect(text);
  if (dialect.bom) text.remove_prefix(tool::kUtf8Bom.size());
  const tool::CsvScanner scanner(dialect);
  const auto records = fuzz::CheckRecords(text, dialect);
  fuzz::CheckIndexedRecords(text, scanner, tool::CsvRecords::kWindowBytes);
  fuzz::CheckIndexedRecords(text, scanner, 1 + size % 67);
  if (records.empty()) return 0;
  const tool::CsvRecord header = scanner.Next(text, nullptr, 0, nullptr);
  std::string error;
  auto columns = tool::ParseHeader(header.content, dialect, error);
  if (!columns) {
    ZP_FUZZ_CHECK(!error.empty(), "a header refused without a message");
    columns = tool::CallColumns{0, 1, 2, 3, 4};
  } else {
    ZP_FUZZ_CHECK(
        columns->count == header.fields && columns->date < header.fields &&
            columns->start < header.fields && columns->duration < header.fields &&
            columns->zone < header.fields &&
            (columns->cost < header.fields || columns->cost == tool::CallColumns::kNoColumn),
        "header columns out of range for " + fuzz::Printable(header.content));
  }
  tool::ZoneMemo memo;
  std::string_view rest = text.substr(header.size);
  for (std::size_t i = 1; i < records.size(); ++i) {
    const tool::CsvRecord r = scanner.Next(rest, nullptr, 0, nullptr);
    rest.remove_prefix(r.size);
    fuzz::CheckRow(records[i], r.fields, *columns, dialect.delimiter != ',', memo);
  }
  return 0;
}

#include "tools/zonepricer/callfile/call_csv.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tools/zonepricer/system/messages.h"

namespace zp::tool {
namespace {

std::string_view DropCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// One optional sign, '+' or '-': from_chars takes only the '-', so a '+' is
// dropped here, but never in front of another sign.
bool DropPlusSign(std::string_view& text) {
  if (text.empty() || text.front() != '+') return true;
  text.remove_prefix(1);
  return text.empty() || text.front() != '-';
}

// The whole-number readers below give their value through `value` and say
// with their result whether there was one: a std::optional<std::int32_t>
// comes back packed in a register from two separate stores, and reading it
// stalls the loads that follow, three times a row.

// One optional sign, '+' or '-', then decimal digits; the value must fit 32
// bits. Written out rather than through from_chars: it runs three times a row,
// and with leading zeros passed over, ten digits at most cannot overflow the
// sum, so the loop needs no test but the digit's.
bool ReadExactInteger(std::string_view text, std::int32_t& value) {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end) return false;
  while (end - p > 1 && *p == '0') ++p;
  if (end - p > 10) return false;
  std::uint64_t magnitude = 0;
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) return false;
    magnitude = magnitude * 10 + digit;
  }
  if (magnitude > (negative ? std::uint64_t{1} << 31 : std::uint64_t{INT32_MAX})) return false;
  value = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                             : static_cast<std::int64_t>(magnitude));
  return true;
}

// The 8 bytes that end at `end` (which must be readable) as a word whose low
// byte is the first.
std::uint64_t WordEndingAt(const char* end) {
  std::uint64_t word;
  std::memcpy(&word, end - 8, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Up to eight digits that end at `end`, read as one word: the word ending
// there is loaded (the kValueMargin bytes before `end` must be readable), the
// bytes before the digits are made '0's, and all eight are checked and
// combined at once, with no branch per digit. False when one is no digit.
inline bool ReadEightDigits(const char* end, std::size_t count, std::int32_t& value) {
  constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
  const std::uint64_t word = WordEndingAt(end);
  const std::uint64_t mine = ~std::uint64_t{0} << (8 * (8 - count));
  const std::uint64_t digits = ((word & mine) | (kZeros & ~mine)) ^ kZeros;
  // A byte above 9 reaches its high bit when 0x76 is added.
  if ((((digits + 0x7676767676767676ULL) | digits) & 0x8080808080808080ULL) != 0) return false;
  // The first digit is the low byte: pairs, then fours, then all eight.
  std::uint64_t v = (digits * (10 * 256 + 1)) >> 8;
  v = ((v & 0x00FF00FF00FF00FFULL) * (100 * 65536 + 1)) >> 16;
  v = ((v & 0x0000FFFF0000FFFFULL) * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
  value = static_cast<std::int32_t>(v);
  return true;
}

// A whole number as ReadExactInteger reads it, by words where the bytes
// allow: a sign, more digits and every error go the general way.
bool ReadInteger(std::string_view text, ValueBytes bytes, std::int32_t& value) {
  if (bytes == ValueBytes::kReadableMargin && text.size() - 1 < 8 &&
      ReadEightDigits(text.data() + text.size(), text.size(), value)) {
    return true;
  }
  return ReadExactInteger(text, value);
}

template <typename Reader>
std::optional<std::int32_t> Optional(Reader read) {
  std::int32_t value = 0;
  if (!read(value)) return std::nullopt;
  return value;
}

// A fixed-width field of a date or a time: digits only, no sign.
std::optional<int> ParseDigits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Day numbers count from 30 December 1899, as the host's dates do.
constexpr std::chrono::sys_days kDayZero = std::chrono::year_month_day{
    std::chrono::year{1899}, std::chrono::month{12}, std::chrono::day{30}};

}  // namespace

std::optional<CallColumns> ParseHeader(std::string_view line, std::string& error) {
  return ParseHeader(DropCarriageReturn(line), CsvDialect{}, error);
}

namespace {

std::optional<std::int32_t> DayNumber(std::optional<int> y, std::optional<int> m,
                                      std::optional<int> d) {
  if (!y || !m || !d) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*y},
                                         std::chrono::month{static_cast<unsigned>(*m)},
                                         std::chrono::day{static_cast<unsigned>(*d)}};
  if (!date.ok()) return std::nullopt;
  return static_cast<std::int32_t>((std::chrono::sys_days{date} - kDayZero).count());
}

bool ReadDate(std::string_view text, ValueBytes bytes, std::int32_t& value) {
  std::optional<std::int32_t> day;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    day = DayNumber(ParseDigits(text.substr(0, 4)), ParseDigits(text.substr(5, 2)),
                    ParseDigits(text.substr(8, 2)));
  } else if (text.size() == 10 && text[2] == '.' && text[5] == '.') {
    // The Russian short date form, as spreadsheets there write it.
    day = DayNumber(ParseDigits(text.substr(6, 4)), ParseDigits(text.substr(3, 2)),
                    ParseDigits(text.substr(0, 2)));
  } else {
    return ReadInteger(text, bytes, value);
  }
  if (day) value = *day;
  return day.has_value();
}

bool ReadStartTime(std::string_view text, ValueBytes bytes, std::int32_t& value) {
  // H:MM, HH:MM, H:MM:SS or HH:MM:SS; anything else with a colon is no
  // whole number either.
  const std::size_t colon = text.size() > 1 && text[1] == ':'   ? 1
                            : text.size() > 2 && text[2] == ':' ? 2
                                                                : 0;
  if (colon == 0) return ReadInteger(text, bytes, value);
  const std::string_view rest = text.substr(colon + 1);
  if (rest.size() != 2 && !(rest.size() == 5 && rest[2] == ':')) return false;
  const auto h = ParseDigits(text.substr(0, colon));
  const auto m = ParseDigits(rest.substr(0, 2));
  const auto s = rest.size() == 5 ? ParseDigits(rest.substr(3, 2)) : std::optional<int>(0);
  if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59) return false;
  value = *h * 3600 + *m * 60 + *s;
  return true;
}

// A call's length: whole seconds, or H:MM:SS / HH:MM:SS / M:SS, as
// spreadsheets show a duration; the hours (or the minutes of M:SS) may have
// any number of digits, a long call being no time of day.
bool ReadDuration(std::string_view text, ValueBytes bytes, std::int32_t& value) {
  // Whole seconds first: most files have them, and a clock form is no number.
  if (ReadInteger(text, bytes, value)) return true;
  const std::size_t last = text.rfind(':');
  if (last == std::string_view::npos) return false;
  const std::size_t first = text.find(':');
  const auto s = text.size() - last == 3 ? ParseDigits(text.substr(last + 1)) : std::nullopt;
  std::optional<int> m, h = 0;
  if (first == last) {
    m = text.size() <= 3 + 7 ? ParseDigits(text.substr(0, first)) : std::nullopt;
  } else {
    if (last - first != 3) return false;
    m = ParseDigits(text.substr(first + 1, 2));
    h = first <= 6 ? ParseDigits(text.substr(0, first)) : std::nullopt;
    if (m && *m > 59) return false;
  }
  if (!s || !m || !h || *s > 59) return false;
  const std::int64_t seconds = std::int64_t{*h} * 3600 + std::int64_t{*m} * 60 + *s;
  if (seconds > INT32_MAX) return false;
  value = static_cast<std::int32_t>(seconds);
  return true;
}

}  // namespace

std::optional<std::int32_t> ParseDuration(std::string_view text) {
  return Optional([&](std::int32_t& v) { return ReadDuration(text, ValueBytes::kExact, v); });
}

std::optional<std::int32_t> ParseDate(std::string_view text) {
  return Optional([&](std::int32_t& v) { return ReadDate(text, ValueBytes::kExact, v); });
}

std::optional<std::int32_t> ParseStartTime(std::string_view text) {
  return Optional([&](std::int32_t& v) { return ReadStartTime(text, ValueBytes::kExact, v); });
}

std::optional<std::int32_t> ParseWholeNumber(std::string_view text) {
  return Optional([&](std::int32_t& v) { return ReadExactInteger(text, v); });
}

std::optional<double> ParseZonePrice(std::string_view text) {
  if (!DropPlusSign(text)) return std::nullopt;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> ParseZonePrice(std::string_view text, bool decimal_comma) {
  if (!decimal_comma) return ParseZonePrice(text);
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return ParseZonePrice(text);
  // Zone prices are short: the copy is on the stack but for odd texts.
  char copy[32];
  if (text.size() > sizeof copy) {
    std::string long_copy(text);
    long_copy[comma] = '.';
    return ParseZonePrice(long_copy);
  }
  text.copy(copy, text.size());
  copy[comma] = '.';
  return ParseZonePrice(std::string_view(copy, text.size()));
}

std::optional<CallFields> ParseCallValues(const std::string_view (&values)[4], bool decimal_comma,
                                          ZoneMemo& memo, std::string& error, ValueBytes bytes) {
  CallFields call;
  if (!ParseCallValuesInto(values, decimal_comma, memo, error, bytes, call)) return std::nullopt;
  return call;
}

bool ParseCallValuesInto(const std::string_view (&values)[4], bool decimal_comma, ZoneMemo& memo,
                         std::string& error, ValueBytes bytes, CallFields& call) {
  auto fail = [&](const char* what, std::string_view text) {
    const std::string_view head = TextHead(text, kQuotedValueBytes);
    error = FormatMessageText(
        Tr("bad {1} \"{2}\""),
        {what, head.size() < text.size() ? std::string(head) + "…" : std::string(head)});
    return false;
  };
  // Day number, seconds and duration all plain digits, as most files have
  // them, each means the same to its reader as to ReadEightDigits; any other
  // form goes to the reader of its field.
  auto digits = [](std::string_view text, std::int32_t& value) {
    return text.size() - 1 < 8 && ReadEightDigits(text.data() + text.size(), text.size(), value);
  };
  if (bytes != ValueBytes::kReadableMargin || !digits(values[0], call.day) ||
      !digits(values[1], call.start) || !digits(values[2], call.duration)) {
    if (!ReadDate(values[0], bytes, call.day)) return fail("date", values[0]);
    if (!ReadStartTime(values[1], bytes, call.start)) return fail("start", values[1]);
    if (!ReadDuration(values[2], bytes, call.duration)) return fail("duration", values[2]);
  }
  const std::string_view zone = values[3];
  if (bytes == ValueBytes::kReadableMargin && zone.size() - 1 < 8) {
    // Compared as words, every entry, with no branch on which one matches:
    // a file's zone prices come in no order a predictor could learn.
    const std::uint64_t key = WordEndingAt(zone.data() + zone.size()) >> (8 * (8 - zone.size()));
    int hit = -1;
    for (int i = 0; i < ZoneMemo::kEntries; ++i) {
      const ZoneMemo::Entry& e = memo.entries[i];
      // All ones when the entry is the zone's text, as arithmetic: compilers
      // turn a condition here back into a branch.
      const int same = -static_cast<int>(((e.word ^ key) | (e.size ^ zone.size())) == 0);
      hit = (hit & ~same) | (i & same);
    }
    if (hit >= 0) {
      call.zone = memo.entries[hit].value;
      return true;
    }
  } else {
    for (const ZoneMemo::Entry& e : memo.entries) {
      // A loop, not memcmp: the texts are a few bytes, and a call costs more.
      if (e.size != 0 && zone.size() == e.size &&
          std::equal(zone.begin(), zone.end(), e.text, [](char a, char b) { return a == b; })) {
        call.zone = e.value;
        return true;
      }
    }
  }
  const auto value = ParseZonePrice(zone, decimal_comma);
  if (!value) return fail("zone", zone);
  call.zone = *value;
  if (zone.size() <= sizeof memo.entries[0].text) {
    ZoneMemo::Entry& e = memo.entries[memo.next];
    memo.next = (memo.next + 1) % ZoneMemo::kEntries;
    zone.copy(e.text, zone.size());
    e.size = static_cast<std::uint8_t>(zone.size());
    e.word = 0;
    for (std::size_t i = 0; i < zone.size() && i < 8; ++i) {
      e.word |= std::uint64_t{static_cast<unsigned char>(zone[i])} << (8 * i);
    }
    e.value = *value;
  }
  return true;
}

std::optional<CallFields> ParseCallLine(std::string_view line, const CallColumns& columns,
                                        std::string& error) {
  const auto fields = SplitFields(DropCarriageReturn(line), ',');
  if (fields.size() != columns.count) {
    error = FormatMessageText(
        TrN("expected {1} field, found {2}", "expected {1} fields, found {2}", columns.count),
        {std::to_string(columns.count), std::to_string(fields.size())});
    return std::nullopt;
  }
  const std::size_t at[4] = {columns.date, columns.start, columns.duration, columns.zone};
  std::string scratch[4];
  std::string_view values[4];
  for (int i = 0; i < 4; ++i) {
    if (!FieldValue(fields[at[i]], scratch[i], values[i])) values[i] = TrimBlanks(fields[at[i]]);
  }
  ZoneMemo memo;
  return ParseCallValues(values, false, memo, error);
}

std::string FormatCost(double cost) {
  if (cost == 0) cost = 0;  // no "-0.00"
  char buf[512];
  const auto res = std::to_chars(buf, buf + sizeof buf, cost, std::chars_format::fixed, 2);
  if (res.ec != std::errc()) return std::isnan(cost) ? "nan" : "inf";
  return std::string(buf, res.ptr);
}

}  // namespace zp::tool

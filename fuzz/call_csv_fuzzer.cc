// The host tool's call files: the header line and the rows after it.
//
// The first line is the header; when it names no usable columns, the rows
// are read under date,start,duration,zone instead, so that rows are fuzzed
// whatever the header. A row must parse exactly when its fields follow
// the rules written out here, and then mean what they say: a date
// YYYY-MM-DD (a real day of the proleptic Gregorian calendar) or a day
// number; a start HH:MM:SS within a day or whole seconds; a duration in
// whole seconds; a finite zone price with a point. The first eight bytes, as a double, also go
// through FormatCost.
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
#include "tools/zonepricer/call_csv.h"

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
  if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
    const auto y = FieldNumber(s.substr(0, 4));
    const auto m = FieldNumber(s.substr(5, 2));
    const auto d = FieldNumber(s.substr(8, 2));
    if (!y || !m || !d) return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (*m < 1 || *m > 12 || *d < 1) return std::nullopt;
    if (*d > kDays[*m - 1] + (*m == 2 && IsLeap(*y))) return std::nullopt;
    return static_cast<std::int32_t>(DaysFromCivil(*y, *m, *d) - DaysFromCivil(1899, 12, 30));
  }
  return WholeNumber(s);
}

std::optional<std::int32_t> Start(std::string_view s) {
  if (s.size() == 8 && s[2] == ':' && s[5] == ':') {
    const auto h = FieldNumber(s.substr(0, 2));
    const auto m = FieldNumber(s.substr(3, 2));
    const auto sec = FieldNumber(s.substr(6, 2));
    if (!h || !m || !sec) return std::nullopt;
    if (*h < 0 || *h > 23 || *m < 0 || *m > 59 || *sec < 0 || *sec > 59) return std::nullopt;
    return static_cast<std::int32_t>(*h * 3600 + *m * 60 + *sec);
  }
  return WholeNumber(s);
}

// One optional sign, then digits with an optional point (at least one digit).
std::optional<double> Zone(std::string_view s) {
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
  const std::string text(s);
  const double v = strtod_l(text.c_str(), nullptr, CLocale());
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  for (;;) {
    const auto comma = line.find(',');
    out.push_back(Trim(line.substr(0, comma)));
    if (comma == std::string_view::npos) return out;
    line.remove_prefix(comma + 1);
  }
}

template <typename T>
std::string Show(const std::optional<T>& v) {
  return v ? std::to_string(*v) : std::string("none");
}

void CheckRow(std::string_view line, const tool::CallColumns& columns) {
  std::string error;
  const auto call = tool::ParseRow(line, columns, error);
  const auto fields = Fields(line);
  if (fields.size() != columns.count) {
    ZP_FUZZ_CHECK(!call, Printable(line) + " has the wrong number of fields but parses");
    return;
  }
  const auto day = Date(fields[columns.date]);
  const auto start = Start(fields[columns.start]);
  const auto duration = WholeNumber(fields[columns.duration]);
  const auto zone = Zone(fields[columns.zone]);
  const bool valid = day && start && duration && zone;
  ZP_FUZZ_CHECK(call.has_value() == valid,
                Printable(line) + (call ? " parses" : " is refused (" + error + ")") +
                    "; expected day " + Show(day) + ", start " + Show(start) + ", duration " +
                    Show(duration) + ", zone " + Show(zone));
  if (!call) {
    ZP_FUZZ_CHECK(!error.empty(), Printable(line) + " is refused without a message");
    return;
  }
  ZP_FUZZ_CHECK(call->day == *day && call->start == *start && call->duration == *duration &&
                    call->zone == *zone,
                Printable(line) + " reads as day " + std::to_string(call->day) + ", start " +
                    std::to_string(call->start) + ", duration " + std::to_string(call->duration) +
                    ", zone " + std::to_string(call->zone));
}

void CheckFormatCost(double cost) {
  const std::string text = tool::FormatCost(cost);
  if (!std::isfinite(cost)) return;
  const std::size_t point = text.find('.');
  ZP_FUZZ_CHECK(point != std::string::npos && point + 3 == text.size(),
                std::to_string(cost) + " is written as " + text);
  const double back = strtod_l(text.c_str(), nullptr, CLocale());
  ZP_FUZZ_CHECK(std::fabs(back - cost) <= 0.005 + std::fabs(cost) * 1e-15,
                std::to_string(cost) + " is written as " + text);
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
  const std::size_t end = text.find('\n');
  std::string error;
  auto columns = tool::ParseHeader(text.substr(0, end), error);
  if (!columns) {
    ZP_FUZZ_CHECK(!error.empty(), "a header refused without a message");
    columns = tool::CallColumns{0, 1, 2, 3, 4};
  } else {
    const auto names = fuzz::Fields(text.substr(0, end));
    ZP_FUZZ_CHECK(columns->count == names.size() && columns->date < names.size() &&
                      columns->start < names.size() && columns->duration < names.size() &&
                      columns->zone < names.size(),
                  "header columns out of range for " + fuzz::Printable(text.substr(0, end)));
  }
  if (end == std::string_view::npos) return 0;
  text.remove_prefix(end + 1);
  for (;;) {
    const std::size_t next = text.find('\n');
    fuzz::CheckRow(text.substr(0, next), *columns);
    if (next == std::string_view::npos) break;
    text.remove_prefix(next + 1);
  }
  return 0;
}

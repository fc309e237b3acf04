// The host tool's call files: CSV with the header date,start,duration,zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zonepricer/callfile/call_header.h"
#include "tools/zonepricer/callfile/csv_reader.h"

namespace zp::tool {

struct CallFields {
  std::int32_t day = 0;       // days since 1899-12-30
  std::int32_t start = 0;     // seconds after midnight
  std::int32_t duration = 0;  // seconds
  double zone = 0.0;          // the host's zone price, the zone mark
};

// A bad value is quoted in its message by at most this many of its bytes,
// and "…" when it is longer: a field may be a megabyte long.
constexpr std::size_t kQuotedValueBytes = 80;

// The last zone prices read and their texts: files repeat a few zone prices,
// and a repeated one need not be converted again.
struct ZoneMemo {
  static constexpr int kEntries = 4;
  struct Entry {
    char text[22] = {};
    std::uint8_t size = 0;   // 0: empty
    std::uint64_t word = 0;  // a text of up to 8 bytes, its first byte lowest, zeros after
    double value = 0;
  };
  Entry entries[kEntries];
  int next = 0;  // the entry replaced next
};
// Whether the bytes around each value may be read: with kReadableMargin, at least
// kValueMargin bytes before each value's end are readable memory (whatever
// they hold), and short numbers are read a word at a time.
enum class ValueBytes { kExact, kReadableMargin };
constexpr std::size_t kValueMargin = 8;

// The four values of a row, unquoted and trimmed, in the order date, start,
// duration, zone, remembering the zone price in `memo` (one per thread). With
// `decimal_comma` a zone price may have a comma for its point. Returns nullopt
// and sets `error` (naming the field and quoting its value, cut to
// kQuotedValueBytes) on a bad value.
std::optional<CallFields> ParseCallValues(const std::string_view (&values)[4], bool decimal_comma,
                                          ZoneMemo& memo, std::string& error,
                                          ValueBytes bytes = ValueBytes::kExact);
// The same into `call`, for every row of a file: returning a CallFields
// copies it as one wide load from the narrow stores that just filled it, a
// stall the loop over rows cannot afford. False on a bad value.
bool ParseCallValuesInto(const std::string_view (&values)[4], bool decimal_comma, ZoneMemo& memo,
                         std::string& error, ValueBytes bytes, CallFields& call);

// One comma-separated header line, read as ParseHeader reads a record
// (call_header.h); a CR before the line's end is dropped.
std::optional<CallColumns> ParseHeader(std::string_view line, std::string& error);

// One comma-separated row. Dates are YYYY-MM-DD, DD.MM.YYYY or a day number;
// start times HH:MM:SS, H:MM:SS, H:MM or seconds after midnight; durations
// whole seconds, H:MM:SS (any number of hours) or M:SS (any number of minutes); zone prices
// decimals with a point. Fields may be quoted. Returns nullopt and sets `error` (naming the field)
// otherwise.
std::optional<CallFields> ParseCallLine(std::string_view line, const CallColumns& columns,
                                        std::string& error);

// Field parsers, also used for the one-call command's options.
std::optional<std::int32_t> ParseDate(std::string_view text);
std::optional<std::int32_t> ParseStartTime(std::string_view text);
std::optional<std::int32_t> ParseWholeNumber(std::string_view text);
// Whole seconds, H:MM:SS or M:SS, as call lists give a call's length.
std::optional<std::int32_t> ParseDuration(std::string_view text);
std::optional<double> ParseZonePrice(std::string_view text);
// Also takes a comma for the point when `decimal_comma` is set.
std::optional<double> ParseZonePrice(std::string_view text, bool decimal_comma);

// A cost with exactly two decimals and a point, as written to the output.
std::string FormatCost(double cost);

}  // namespace zp::tool

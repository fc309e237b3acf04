// What the plug-in will make of a settings file: every key's value and where
// it came from, what in the file is likely a mistake, and the day as calls
// will be priced. The load itself is the plug-in's own (`LoadParamsFromText`,
// `LoadParamsWithReport`), so the report cannot disagree with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/tariff_file.h"
#include "tariff/tariff_params.h"

namespace zp::tool {

enum class SettingsFileStatus {
  kOk,
  kMissing,      // no file at the path (or no such folder)
  kUnreadable,   // exists but cannot be read: not a regular file, no permission, too large
  kPathTooLong,  // longer than the plug-in keeps, so it reads no file at all
};

struct CheckedKey {
  KeyReading reading;    // exactly what the load reported for the key
  std::size_t line = 0;  // line the value was taken from; 0 when the key is missing
};

enum class CheckWarningKind {
  kOtherSeparator,     // a decimal that reads only with the other of '.' and ','
  kUnreadableValue,    // any other value that does not read
  kReplacedValue,      // a `RoundPeriod` of 0 or less
  kTitleCut,           // a title longer than 255 bytes
  kTitleComment,       // a title that carries a "; comment" along
  kZeroMark,           // a column whose zone mark is 0
  kEqualMarks,         // both columns with the same zone mark
  kNegativePrice,      // a price below 0
  kBoundaryRange,      // a boundary outside 0..23
  kBoundaryOrder,      // boundaries not strictly ascending
  kBrokenHeader,       // a '[' line without ']'
  kMisspelledSection,  // a section never read whose name is close to one that is
  kUnreadSection,      // a section never read that holds keys the plug-in reads elsewhere
  kDuplicateSection,   // a later copy of a section the plug-in reads
  kMisspelledKey,      // a key never read whose name is close to one that is
  kMisplacedKey,       // a key the plug-in reads, written where it is never read
  kDuplicateKey,       // a key the plug-in reads, written more than once (the last kind)
};

// At most this many warnings of one kind are kept in a report.
inline constexpr std::size_t kMaxWarningsPerKind = 200;

struct CheckWarning {
  CheckWarningKind kind;
  // What it is about: "Area1.Price2" for a key the plug-in reads, "[Area 1]"
  // for a header, the name as written (with its section) for other keys.
  std::string subject;
  std::size_t line = 0;  // the line it is about; 0 when none
  std::string message;   // one line; says what follows for the tariff
};

// A stretch of the day in seconds after midnight, [begin, end). begin lies
// in 0..86399 and end in 1..86400; end < begin means the stretch runs on
// past midnight (23:00-08:00). The whole day is {0, 86400}.
struct TimeRange {
  std::int32_t begin;
  std::int32_t end;
};

// Per period 1..3 (stored at [period - 1]) the stretches of a weekday whose
// calls it prices, in order of their start; empty when no call falls in it.
using DayCut = std::array<std::vector<TimeRange>, kPeriodCount>;

struct CheckReport {
  std::string path;  // the settings file as `Init` names it; empty for a text check
  SettingsFileStatus file = SettingsFileStatus::kOk;
  char separator = '.';                          // the decimal separator the values were read with
  bool utf8_bom = false;  // the file starts with a UTF-8 byte-order mark: its titles are UTF-8
  TTariffParams params{};                        // the tariff exactly as the plug-in loads it
  PerLoadedKey<CheckedKey> keys;
  // Value warnings in load order, then the file's lines in order. Of each
  // kind at most kMaxWarningsPerKind are kept; when there were more, the last
  // one kept is followed by one of the same kind with no subject, line 0 and
  // the message "and N more like this", N being exactly how many were left
  // out.
  std::vector<CheckWarning> warnings;
  DayCut day;
};

// 2 when the file could not be read at all, else 1 with warnings, else 0.
int CheckExitStatus(const CheckReport& report);

// Edit distance counting a swap of two neighbours as one edit, so that
// "Prcie1" is as close to "Price1" as "Prce1" is. Pure.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The day as `CalcCallPrice` cuts it for `params`' boundaries: each stretch
// is placed by pricing a probe call at its start, so boundaries in any order
// or beyond a day (whose seconds wrap as the pricing's do) come out as calls
// will be priced. Pure; any thread.
DayCut CutDay(const TTariffParams& params);

// "period 1 08:00-20:00, period 2 20:00-23:00, period 3 23:00-08:00";
// "never" for an empty period, several stretches joined by " and ".
std::string DescribeDayCut(const DayCut& day);

// "08:00", or "08:00:30" when the second is not whole; 86400 is "24:00".
std::string FormatTimeOfDay(std::int32_t seconds);

// Text from the settings file, safe to show on a terminal on one line: '"'
// and '\\' escaped with '\\', every byte that is not part of printable UTF-8
// (control characters, Windows-1251 letters) written as \xNN.
std::string EscapedSettingsText(std::string_view text);

// EscapedSettingsText in double quotes.
std::string QuotedSettingsText(std::string_view text);

// The shortest decimal that reads back as exactly `value`, with `separator`
// for the point (1.5, 1,5, 1e+20).
std::string ExactDecimal(double value, char separator);

// The report for settings text loaded with `separator`, as the plug-in
// would load it from a file holding that text. Pure; any thread.
CheckReport CheckSettingsText(std::string_view text, char separator);

// The report for the settings file of `folder`: the path built as `Init`
// builds it, the file loaded through `LoadParamsWithReport` with the user's
// decimal separator. When the file cannot be read the report holds the
// defaults the plug-in then uses and no warnings. Never throws but for
// memory exhaustion. Any thread.
CheckReport CheckSettingsFolder(const std::string& folder);

}  // namespace zp::tool

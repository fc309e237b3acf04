// What the plug-in will make of a settings file: every key's value and where
// it came from, what in the file is likely a mistake, and the day as calls
// will be priced. The load itself is the plug-in's own (`LoadParamsFromText`,
// `LoadParamsWithReport`), so the report cannot disagree with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/file_encoding.h"
#include "settings/holidays_section.h"
#include "settings/tariff_file.h"
#include "tariff/tariff_params.h"
#include "tools/zonepricer/check/day_cut.h"
#include "tools/zonepricer/check/separator_fix.h"
#include "tools/zonepricer/exit_status.h"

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
  kHolidayUnreadable,  // an item of [Holidays] that is no date, so it is left out
  kWorkdayOnWeekday,   // a moved workday that is a Monday to Friday: it changes nothing
  kHolidayAndWorkday,  // a day listed as a holiday and as a workday: the workday wins
  kHolidayKeyNotRead,  // a key in [Holidays] that is never read (Days3 after a gap, Day=...)
  kDuplicateKey,       // a key the plug-in reads, written more than once
  kUtf16WithoutMark,   // a file that looks like UTF-16 but has no byte-order mark
  kOddByteCount,       // a UTF-16 file with an odd number of bytes
  kLoneSurrogate,      // a UTF-16 line holding half of a surrogate pair (the last kind)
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

struct CheckReport {
  std::string path;  // the settings file as `Init` names it; empty for a text check
  SettingsFileStatus file = SettingsFileStatus::kOk;
  char separator = '.';  // the decimal separator the values were read with
  FileEncoding encoding = FileEncoding::kSingleByte;  // of the file's bytes
  // The text read starts with a UTF-8 byte-order mark (the file's own, or
  // the one a UTF-16 file's mark becomes): its titles are UTF-8.
  bool utf8_bom = false;
  TTariffParams params{};  // the tariff exactly as the plug-in loads it
  PerLoadedKey<CheckedKey> keys;
  // Warnings about the file's bytes (its encoding), then value warnings in
  // load order, then the file's lines in order. Of each
  // kind at most kMaxWarningsPerKind are kept; when there were more, the last
  // one kept is followed by one of the same kind with no subject, line 0 and
  // the message "and N more like this", N being exactly how many were left
  // out.
  std::vector<CheckWarning> warnings;
  DayCut day;
  // The [Holidays] section exactly as the plug-in reads it, with the line of
  // each of its keys (holiday_key_lines[i] for holidays.keys[i]).
  HolidayReading holidays;
  std::vector<std::size_t> holiday_key_lines;
  // The year whose weekdays, and the next year's, the report gives for the
  // holidays of every year: the current year unless a test says otherwise.
  std::int64_t this_year = 0;
  // check --fix: the lines it changed before this report was made, in order.
  std::optional<std::vector<FixedLine>> fixed;
};

// The current year, by the system's clock (UTC).
std::int64_t CurrentYear();

// 2 when the file could not be read at all, else 1 with warnings, else 0.
ExitStatus CheckExitStatus(const CheckReport& report);

// The report for a file holding `bytes` loaded with `separator`, as the
// plug-in would load it (a UTF-16 file with a byte-order mark read as its
// text), holidays shown for `this_year` and the next. Pure; any thread.
CheckReport CheckSettingsText(std::string_view bytes, char separator,
                              std::int64_t this_year = CurrentYear());

// The report for the settings file of `folder`: the path built as `Init`
// builds it, the file loaded through `LoadParamsWithReport` with the user's
// decimal separator. When the file cannot be read the report holds the
// defaults the plug-in then uses and no warnings. Never throws but for
// memory exhaustion. Any thread.
CheckReport CheckSettingsFolder(const std::string& folder, std::int64_t this_year = CurrentYear());

}  // namespace zp::tool

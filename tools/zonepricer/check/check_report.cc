#include "tools/zonepricer/check/check_report.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/platform.h"
#include "settings/ini_text.h"
#include "settings/settings_path.h"
#include "settings/title_text.h"
#include "tools/zonepricer/check/check_warnings.h"
#include "tools/zonepricer/check/holiday_checks.h"
#include "tools/zonepricer/check/line_checks.h"
#include "tools/zonepricer/check/value_checks.h"
#include "tools/zonepricer/system/messages.h"

namespace zp::tool {
namespace {

// True when most two-byte units of `bytes` have a NUL on the same side, as
// UTF-16 text of mostly Latin letters, digits and signs has.
bool LooksLikeUtf16(std::string_view bytes) {
  std::size_t nul[2] = {0, 0};
  for (std::size_t i = 0; i < bytes.size(); ++i) nul[i % 2] += bytes[i] == '\0';
  return bytes.size() >= 4 && std::max(nul[0], nul[1]) * 4 > bytes.size();
}

// What a UTF-16 file holds that is no text (an odd last byte, lone
// surrogates), and UTF-16 that the reader cannot know for it.
void CheckEncoding(const CheckReport& report, std::string_view text, bool odd_byte,
                   WarningCollector& warnings) {
  if (report.encoding == FileEncoding::kSingleByte && LooksLikeUtf16(text)) {
    warnings.Warn(CheckWarningKind::kUtf16WithoutMark, "UTF-16", 0,
                  Tr("the file looks like UTF-16 without a byte-order mark, which the plug-in "
                     "takes for single bytes, so it finds no key in it: save it again as "
                     "Unicode (with the mark), UTF-8 or ANSI"));
  }
  if (!IsUtf16(report.encoding)) return;
  if (odd_byte) {
    warnings.Warn(CheckWarningKind::kOddByteCount, "UTF-16", 0,
                  Tr("the file has an odd number of bytes: its last byte is no part of any "
                     "character and is not read (the file was cut short or is not UTF-16)"));
  }
  std::size_t found = 0;
  for (const std::size_t line : LinesWithLoneSurrogates(text, kMaxWarningsPerKind, found)) {
    warnings.Warn(CheckWarningKind::kLoneSurrogate, "UTF-16", line,
                  Tr("the line holds half of a character (a lone surrogate), which is no text: "
                     "it shows as �"));
  }
  // Counted, not kept: the collector then says how many more there were.
  for (std::size_t i = kMaxWarningsPerKind; i < found; ++i) {
    warnings.CountAndCheckKept(CheckWarningKind::kLoneSurrogate);
  }
}

// Fills everything but the path and the status from what was loaded.
void FillFromLoad(CheckReport& report, std::string_view text, const TTariffParams& params,
                  const KeyReadings& readings, bool with_warnings, bool odd_byte = false) {
  report.params = params;
  for (LoadedKey k : kAllLoadedKeys) report.keys[k] = {readings[k], 0};
  report.day = CutDay(params);
  FindKeyLines(text, report.keys);
  // Only the calendar's own lines are kept: a file of millions of other
  // lines must not cost an object per line.
  const std::vector<IniEntry> holiday_entries = HolidaySectionEntries(text);
  FindHolidayKeyLines(holiday_entries, report);
  if (!with_warnings) return;
  // What is wrong with the file's bytes comes first, as it may be what all
  // the rest follows from; then the values, in the keys' order; then the
  // lines, in the file's order.
  WarningCollector about_bytes;
  CheckEncoding(report, text, odd_byte, about_bytes);
  WarningCollector about_values;
  CheckValues(report, about_values);
  WarningCollector about_lines;
  CheckLines(text, report, about_lines);
  CheckHolidays(holiday_entries, report, about_lines);
  about_lines.SortByLine();
  report.warnings = about_bytes.Take();
  for (CheckWarning& w : about_values.Take()) report.warnings.push_back(std::move(w));
  for (CheckWarning& w : about_lines.Take()) report.warnings.push_back(std::move(w));
}

}  // namespace

std::int64_t CurrentYear() {
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  return static_cast<int>(std::chrono::year_month_day{today}.year());
}

ExitStatus CheckExitStatus(const CheckReport& report) {
  if (report.file != SettingsFileStatus::kOk) return kExitNothingDone;
  return report.warnings.empty() ? kExitSuccess : kExitWarnings;
}

CheckReport CheckSettingsText(std::string_view bytes, char separator, std::int64_t this_year) {
  CheckReport report;
  report.this_year = this_year;
  report.separator = separator;
  const SettingsText decoded = DecodeSettingsFile(std::string(bytes));
  report.encoding = decoded.encoding;
  report.utf8_bom = StartsWithUtf8Bom(decoded.text);
  TTariffParams params{};
  const KeyReadings readings = LoadParamsFromText(decoded.text, separator, params);
  report.holidays = ReadHolidaysFromText(decoded.text);
  FillFromLoad(report, decoded.text, params, readings, true, decoded.odd_byte);
  return report;
}

CheckReport CheckSettingsFolder(const std::string& folder, std::int64_t this_year) {
  CheckReport report;
  report.this_year = this_year;
  report.path = SettingsFilePath(folder, platform::PathDelimiter());
  report.separator = platform::DecimalSeparator();
  TTariffParams params{};
  if (!SettingsPathFits(report.path)) {
    // The plug-in keeps no such path and loads as from an empty file.
    const KeyReadings readings = LoadParamsFromText({}, report.separator, params);
    report.file = SettingsFileStatus::kPathTooLong;
    FillFromLoad(report, {}, params, readings, false);
    return report;
  }
  const LoadReport load = LoadParamsWithReport(report.path, params);
  report.utf8_bom = load.utf8_bom;
  report.encoding = load.encoding;
  switch (load.file) {
    case platform::ReadStatus::kOk:
      break;
    case platform::ReadStatus::kMissing:
      report.file = SettingsFileStatus::kMissing;
      FillFromLoad(report, {}, params, load.keys, false);
      return report;
    case platform::ReadStatus::kUnreadable:
      report.file = SettingsFileStatus::kUnreadable;
      FillFromLoad(report, {}, params, load.keys, false);
      return report;
  }
  // The lines behind the load are those of the very text it loaded.
  report.holidays = load.holidays;
  FillFromLoad(report, load.text, params, load.keys, true, load.odd_byte);
  return report;
}

}  // namespace zp::tool

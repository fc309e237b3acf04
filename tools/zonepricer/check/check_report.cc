#include "tools/zonepricer/check/check_report.h"

#include <vector>

#include "platform/platform.h"
#include "settings/ini_text.h"
#include "settings/settings_path.h"
#include "settings/title_text.h"
#include "tools/zonepricer/check/check_warnings.h"
#include "tools/zonepricer/check/line_checks.h"
#include "tools/zonepricer/check/value_checks.h"
#include "tools/zonepricer/system/messages.h"

namespace zp::tool {
namespace {

// What a UTF-16 file holds that is no text: an odd last byte, lone
// surrogates.
void CheckEncoding(const CheckReport& report, std::string_view text, bool odd_byte,
                   WarningCollector& warnings) {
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
    warnings.Keeps(CheckWarningKind::kLoneSurrogate);
  }
}

// Fills everything but the path and the status from what was loaded.
void Complete(CheckReport& report, std::string_view text, const TTariffParams& params,
              const KeyReadings& readings, bool with_warnings, bool odd_byte = false) {
  report.params = params;
  for (LoadedKey k : kAllLoadedKeys) report.keys[k] = {readings[k], 0};
  report.day = CutDay(params);
  const std::vector<IniEntry> entries = ListIniEntries(text);
  FindKeyLines(entries, report.keys);
  if (!with_warnings) return;
  // What is wrong with the values comes first, in the keys' order; then the
  // lines, in the file's order.
  WarningCollector about_values;
  CheckValues(report, about_values);
  WarningCollector about_lines;
  CheckEncoding(report, text, odd_byte, about_lines);
  CheckLines(entries, report, about_lines);
  about_lines.SortByLine();
  report.warnings = about_values.Take();
  for (CheckWarning& w : about_lines.Take()) report.warnings.push_back(std::move(w));
}

}  // namespace

int CheckExitStatus(const CheckReport& report) {
  if (report.file != SettingsFileStatus::kOk) return 2;
  return report.warnings.empty() ? 0 : 1;
}

CheckReport CheckSettingsText(std::string_view bytes, char separator) {
  CheckReport report;
  report.separator = separator;
  const SettingsText decoded = DecodeSettingsFile(std::string(bytes));
  report.encoding = decoded.encoding;
  report.utf8_bom = StartsWithUtf8Bom(decoded.text);
  TTariffParams params{};
  const KeyReadings readings = LoadParamsFromText(decoded.text, separator, params);
  Complete(report, decoded.text, params, readings, true, decoded.odd_byte);
  return report;
}

CheckReport CheckSettingsFolder(const std::string& folder) {
  CheckReport report;
  report.path = SettingsFilePath(folder, platform::PathDelimiter());
  report.separator = platform::DecimalSeparator();
  TTariffParams params{};
  if (!SettingsPathFits(report.path)) {
    // The plug-in keeps no such path and loads as from an empty file.
    const KeyReadings readings = LoadParamsFromText({}, report.separator, params);
    report.file = SettingsFileStatus::kPathTooLong;
    Complete(report, {}, params, readings, false);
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
      Complete(report, {}, params, load.keys, false);
      return report;
    case platform::ReadStatus::kUnreadable:
      report.file = SettingsFileStatus::kUnreadable;
      Complete(report, {}, params, load.keys, false);
      return report;
  }
  // The lines behind the load are those of the very text it loaded.
  Complete(report, load.text, params, load.keys, true, load.odd_byte);
  return report;
}

}  // namespace zp::tool

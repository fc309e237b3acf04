#include "tools/zonepricer/check/check_report.h"

#include <vector>

#include "platform/platform.h"
#include "settings/settings_path.h"
#include "settings/ini_text.h"
#include "settings/title_text.h"
#include "tools/zonepricer/check/check_warnings.h"
#include "tools/zonepricer/check/line_checks.h"
#include "tools/zonepricer/check/value_checks.h"

namespace zp::tool {
namespace {

// Fills everything but the path and the status from what was loaded.
void Complete(CheckReport& report, std::string_view text, const TTariffParams& params,
              const KeyReadings& readings, bool with_warnings) {
  report.params = params;
  for (LoadedKey k : kAllLoadedKeys) report.keys[k] = {readings[k], 0};
  report.day = CutDay(params);
  FindKeyLines(text, report.keys);
  if (!with_warnings) return;
  // What is wrong with the values comes first, in the keys' order; then the
  // lines, in the file's order.
  WarningCollector about_values;
  CheckValues(report, about_values);
  WarningCollector about_lines;
  CheckLines(text, report, about_lines);
  about_lines.SortByLine();
  report.warnings = about_values.Take();
  for (CheckWarning& w : about_lines.Take()) report.warnings.push_back(std::move(w));
}

}  // namespace

int CheckExitStatus(const CheckReport& report) {
  if (report.file != SettingsFileStatus::kOk) return 2;
  return report.warnings.empty() ? 0 : 1;
}

CheckReport CheckSettingsText(std::string_view text, char separator) {
  CheckReport report;
  report.separator = separator;
  report.utf8_bom = StartsWithUtf8Bom(text);
  TTariffParams params{};
  const KeyReadings readings = LoadParamsFromText(text, separator, params);
  Complete(report, text, params, readings, true);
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
  Complete(report, load.text, params, load.keys, true);
  return report;
}

}  // namespace zp::tool

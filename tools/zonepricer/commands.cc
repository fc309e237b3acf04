#include "tools/zonepricer/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/platform.h"
#include "plugin/call_record.h"
#include "plugin/settings_path.h"
#include "settings/tariff_file.h"
#include "settings/title_text.h"
#include "tools/zonepricer/call_csv.h"
#include "tools/zonepricer/plugin_library.h"
#include "tools/zonepricer/output_sink.h"
#include "tools/zonepricer/price_file.h"
#include "tools/zonepricer/tool_platform.h"

namespace zp::tool {
namespace {

// Hosts keep more per call than the plug-in touches; give it room the way a
// host record would, so a stray write beyond the known fields cannot go
// unnoticed by tools like AddressSanitizer.
constexpr std::size_t kRecordBytes = 256;

// The library, with Init called on `folder` (in the system's bytes).
std::unique_ptr<PluginLibrary> LoadAndInit(const PluginOptions& options,
                                           const std::string& folder) {
  std::string error;
  const std::string path = options.plugin_path.empty() ? DefaultPluginPath() : options.plugin_path;
  auto library = PluginLibrary::Load(path, error);
  if (!library) {
    Complain(error);
    return nullptr;
  }
  library->Init(folder.c_str(), 0);
  return library;
}

double Price(const PluginLibrary& library, const CallFields& call) {
  unsigned char record[kRecordBytes] = {};
  WriteInt32LE(record + TCallRecord::kCallDay, call.day);
  WriteInt32LE(record + TCallRecord::kCallDuration, call.duration);
  WriteInt32LE(record + TCallRecord::kCallStartTime, call.start);
  library.CalcPrice(record, &call.zone);
  return ReadDoubleLE(record + TCallRecord::kCallCost);
}

}  // namespace

std::optional<std::string> SettingsFolderForInit(const std::string& folder) {
  auto system_folder = SystemPath(folder);
  if (!system_folder) {
    Complain("the folder " + folder +
             " cannot be passed to the plug-in: its name has letters the system's code page "
             "lacks");
  }
  return system_folder;
}

int RunPrice(const PluginOptions& options, const std::string& input, int threads) {
  const auto folder = SettingsFolderForInit(options.settings_folder);
  if (!folder) return 2;
  auto library = LoadAndInit(options, *folder);
  if (!library) return 2;
  std::FILE* in = StandardInput();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(nullptr, std::fclose);
  if (!input.empty() && input != "-") {
    owned.reset(OpenForReading(input));
    if (!owned) {
      Complain("cannot open " + input + ": " + std::strerror(errno));
      return 2;
    }
    in = owned.get();
  }
  // The same reading as the plug-in's, only to tell the columns apart.
  TTariffParams params{};
  const bool utf8_file =
      LoadParamsWithReport(SettingsFilePath(*folder, platform::PathDelimiter()), params).utf8_bom;

  return PriceCallFile(in, library->CalcPrice, params, utf8_file, threads,
                       IsInteractive(Stream::kErr));
}

int RunCall(const PluginOptions& options, const OneCall& text) {
  struct Field {
    const char* name;
    bool ok;
  };
  const auto day = ParseDate(text.date);
  const auto start = ParseStartTime(text.start);
  const auto duration = ParseWholeNumber(text.duration);
  const auto zone = ParseZonePrice(text.zone);
  const Field checks[] = {{"--date", day.has_value()},
                          {"--start", start.has_value()},
                          {"--duration", duration.has_value()},
                          {"--zone", zone.has_value()}};
  for (const auto& check : checks) {
    if (!check.ok) {
      Complain(std::string("bad value for ") + check.name);
      return 2;
    }
  }
  const CallFields call{*day, *start, *duration, *zone};
  const auto folder = SettingsFolderForInit(options.settings_folder);
  if (!folder) return 2;
  auto library = LoadAndInit(options, *folder);
  if (!library) return 2;
  if (!WriteText(Stream::kOut, FormatCost(Price(*library, call)) + "\n") ||
      !FlushStream(Stream::kOut)) {
    Complain("cannot write the output");
    return 2;
  }
  return 0;
}

int RunEdit(const PluginOptions& options) {
  const auto folder = SettingsFolderForInit(options.settings_folder);
  if (!folder) return 2;
  auto library = LoadAndInit(options, *folder);
  if (!library) return 2;
  // The file the plug-in was given, read through the same system calls.
  const std::string path = SettingsFilePath(*folder, platform::PathDelimiter());
  const auto before = platform::ReadWholeFile(path);
  const std::int32_t result = library->SetParams(0);
  switch (result) {
    case 0: {
      const auto after = platform::ReadWholeFile(path);
      const bool changed = before.status != after.status || before.text != after.text;
      WriteText(Stream::kOut, ShownPath(path) + " " +
                                  (changed ? "now holds the confirmed tariff." : "is unchanged.") +
                                  "\n");
      return 0;
    }
    case 1:
      Complain("the parameters dialog could not be shown (" + NoDialogExplanation() +
               "); nothing changed");
      return 1;
    default:
      Complain(UnableToWriteMessage(ShownPath(path)));
      return 2;
  }
}

}  // namespace zp::tool

#include "tools/zonepricer/commands.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/platform.h"
#include "plugin/call_record.h"
#include "plugin/settings_path.h"
#include "settings/tariff_file.h"
#include "tools/zonepricer/call_csv.h"
#include "tools/zonepricer/plugin_library.h"
#include "tools/zonepricer/price_file.h"

namespace zp::tool {
namespace {

// Hosts keep more per call than the plug-in touches; give it room the way a
// host record would, so a stray write beyond the known fields cannot go
// unnoticed by tools like AddressSanitizer.
constexpr std::size_t kRecordBytes = 256;

std::unique_ptr<PluginLibrary> LoadAndInit(const PluginOptions& options) {
  std::string error;
  const std::string path = options.plugin_path.empty() ? DefaultPluginPath() : options.plugin_path;
  auto library = PluginLibrary::Load(path, error);
  if (!library) {
    std::fprintf(stderr, "zonepricer: %s\n", error.c_str());
    return nullptr;
  }
  library->Init(options.settings_folder.c_str(), 0);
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

int RunPrice(const PluginOptions& options, const std::string& input, int threads) {
  auto library = LoadAndInit(options);
  if (!library) return 2;
  std::FILE* in = stdin;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(nullptr, std::fclose);
  if (!input.empty() && input != "-") {
    owned.reset(std::fopen(input.c_str(), "rb"));
    if (!owned) {
      std::fprintf(stderr, "zonepricer: cannot open %s: %s\n", input.c_str(), std::strerror(errno));
      return 2;
    }
    in = owned.get();
  }
  // The same reading as the plug-in's, only to tell the columns apart.
  TTariffParams params{};
  LoadParams(SettingsFilePath(options.settings_folder, platform::PathDelimiter()), params);

  return PriceCallFile(in, library->CalcPrice, params, threads, isatty(STDERR_FILENO) != 0);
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
      std::fprintf(stderr, "zonepricer: bad value for %s\n", check.name);
      return 2;
    }
  }
  const CallFields call{*day, *start, *duration, *zone};
  auto library = LoadAndInit(options);
  if (!library) return 2;
  std::printf("%s\n", FormatCost(Price(*library, call)).c_str());
  return 0;
}

int RunEdit(const PluginOptions& options) {
  auto library = LoadAndInit(options);
  if (!library) return 2;
  const std::string path = SettingsFilePath(options.settings_folder, platform::PathDelimiter());
  const auto before = platform::ReadWholeFile(path);
  const std::int32_t result = library->SetParams(0);
  switch (result) {
    case 0: {
      const auto after = platform::ReadWholeFile(path);
      const bool changed = before.status != after.status || before.text != after.text;
      std::printf("%s %s\n", path.c_str(),
                  changed ? "now holds the confirmed tariff." : "is unchanged.");
      return 0;
    }
    case 1:
      std::fprintf(stderr,
                   "zonepricer: the parameters dialog could not be shown (no display, or "
                   "ZonePricerDialog.so is missing next to the plug-in); nothing changed\n");
      return 1;
    default:
      std::fprintf(stderr, "zonepricer: %s\n", UnableToWriteMessage(path).c_str());
      return 2;
  }
}

}  // namespace zp::tool

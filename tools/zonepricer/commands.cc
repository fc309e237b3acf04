#include "tools/zonepricer/commands.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/platform.h"
#include "plugin/call_record.h"
#include "plugin/settings_path.h"
#include "settings/tariff_file.h"
#include "tools/zonepricer/call_csv.h"
#include "tools/zonepricer/cost_text.h"
#include "tools/zonepricer/csv_reader.h"
#include "tools/zonepricer/output_sink.h"
#include "tools/zonepricer/price_pipeline.h"
#include "tools/zonepricer/plugin_library.h"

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

std::string Hundredths(std::uint64_t sum) {
  char text[kCostTextBytes];
  return std::string(text, WriteHundredths(static_cast<std::int64_t>(sum), '.', text));
}

void PrintSummary(const PriceTotals& s, const TTariffParams& params) {
  std::fprintf(stderr, "%lld calls priced, %lld matched no column", s.calls, s.unmatched);
  if (s.bad_rows > 0) std::fprintf(stderr, ", %lld bad rows skipped", s.bad_rows);
  std::fprintf(stderr, "\n");
  const char* titles[] = {params.Col1label, params.Col2label};
  for (int c = 0; c < kColumnCount; ++c) {
    std::fprintf(stderr, "column %d (%s, zone mark %s): %lld calls, total cost %s\n", c + 1,
                 titles[c], FormatCost(params.Area[c].MarkPrice).c_str(), s.per_column_calls[c],
                 Hundredths(s.per_column_hundredths[c]).c_str());
  }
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

  // The first bytes show the dialect and hold the header; the rest of them
  // are the first rows.
  std::string head(kMaxRecordBytes + 2, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), in));
  const bool head_is_all = head.size() < kMaxRecordBytes + 2;
  if (std::ferror(in) != 0) {
    std::fprintf(stderr, "zonepricer: error reading the input\n");
    return 2;
  }
  if (head.rfind("\xFF\xFE", 0) == 0 || head.rfind("\xFE\xFF", 0) == 0) {
    std::fprintf(stderr, "zonepricer: the input is UTF-16 text; save it as UTF-8 or Windows-1251\n");
    return 2;
  }
  const CsvDialect dialect = DetectDialect(head);
  const CsvScanner scanner(dialect);
  std::string_view rest(head);
  if (dialect.bom) rest.remove_prefix(kUtf8Bom.size());
  long long line = 1;
  CsvRecord header;
  for (;;) {
    if (rest.empty()) {
      std::fprintf(stderr, "zonepricer: no header line (expected date,start,duration,zone)\n");
      return 2;
    }
    header = scanner.Next(rest, nullptr, 0, nullptr);
    if (header.content.size() > kMaxRecordBytes || (!header.terminated && !head_is_all)) {
      std::fprintf(stderr, "zonepricer: line %lld: the header is longer than %zu bytes\n", line,
                   kMaxRecordBytes);
      return 2;
    }
    rest.remove_prefix(header.size);
    if (!header.content.empty()) break;
    line += static_cast<long long>(header.line_breaks) + 1;
  }
  std::string error;
  const auto columns = ParseHeader(header.content, dialect, error);
  if (!columns) {
    std::fprintf(stderr, "zonepricer: line %lld: %s\n", line, error.c_str());
    return 2;
  }

  PriceJob job;
  job.dialect = dialect;
  job.columns = *columns;
  const std::size_t whole = head_is_all ? rest.size() : scanner.LastRecordEnd(rest);
  job.decimal_mark = DetectDecimalMark(
      rest.substr(0, whole == std::string_view::npos ? 0 : whole), dialect, *columns);
  job.calc_price = library->CalcPrice;
  job.params = params;
  job.threads = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
  job.show_progress = isatty(STDERR_FILENO) != 0;
  job.first_line = line + static_cast<long long>(header.line_breaks) + 1;

  OutputSink out(stdout);
  std::string first(dialect.bom ? kUtf8Bom : std::string_view());
  first.append(header.content);
  if (columns->cost >= columns->count) {
    first.push_back(dialect.delimiter);
    first.append("cost");
  }
  first.append(dialect.line_end_text());
  out.Write(first);

  PriceTotals totals;
  const PriceEnd end = PriceRows(job, rest, in, out, totals);
  if (end == PriceEnd::kWriteFailed || !out.Flush()) return ReportOutputFailure(out);
  if (end == PriceEnd::kReadFailed) {
    std::fprintf(stderr, "zonepricer: error reading the input\n");
    return 2;
  }
  if (end == PriceEnd::kNotText) return 2;
  PrintSummary(totals, params);
  return totals.bad_rows > 0 ? 1 : 0;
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

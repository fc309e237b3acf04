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

// Reads lines of any length from a stream, in large blocks.
class LineReader {
 public:
  explicit LineReader(std::FILE* in) : in_(in) {}

  // The next line without its terminator; false at the end of the input.
  bool Next(std::string_view& line) {
    for (;;) {
      const auto newline = buffer_.find('\n', start_);
      if (newline != std::string::npos) {
        line = std::string_view(buffer_).substr(start_, newline - start_);
        start_ = newline + 1;
        return true;
      }
      if (eof_) {
        if (start_ >= buffer_.size()) return false;
        line = std::string_view(buffer_).substr(start_);
        start_ = buffer_.size();
        return true;
      }
      buffer_.erase(0, start_);
      start_ = 0;
      const std::size_t old_size = buffer_.size();
      buffer_.resize(old_size + kBlock);
      const std::size_t got = std::fread(buffer_.data() + old_size, 1, kBlock, in_);
      buffer_.resize(old_size + got);
      if (got == 0) eof_ = true;
    }
  }

  bool failed() const { return std::ferror(in_) != 0; }

 private:
  static constexpr std::size_t kBlock = 1 << 20;
  std::FILE* in_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool eof_ = false;
};

class Output {
 public:
  ~Output() { Flush(); }
  void Append(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() > (1 << 20)) Flush();
  }
  void Flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
    buffer_.clear();
  }

 private:
  std::string buffer_;
};

struct Summary {
  long long calls = 0;
  long long unmatched = 0;
  long long per_column_calls[kColumnCount] = {};
  double per_column_cost[kColumnCount] = {};
};

// Which column the plug-in priced a call by, for the summary only; the
// plug-in itself gives just the cost.
int ColumnOf(const TTariffParams& params, double zone) {
  if (zone == 0) return 0;
  if (zone == params.Area[1].MarkPrice) return 2;
  if (zone == params.Area[0].MarkPrice) return 1;
  return 0;
}

void PrintSummary(const Summary& s, const TTariffParams& params, long long bad_rows) {
  std::fprintf(stderr, "%lld calls priced, %lld matched no column", s.calls, s.unmatched);
  if (bad_rows > 0) std::fprintf(stderr, ", %lld bad rows skipped", bad_rows);
  std::fprintf(stderr, "\n");
  const char* titles[] = {params.Col1label, params.Col2label};
  for (int c = 0; c < kColumnCount; ++c) {
    std::fprintf(stderr, "column %d (%s, zone mark %s): %lld calls, total cost %s\n", c + 1,
                 titles[c], FormatCost(params.Area[c].MarkPrice).c_str(), s.per_column_calls[c],
                 FormatCost(s.per_column_cost[c]).c_str());
  }
}

}  // namespace

int RunPrice(const PluginOptions& options, const std::string& input) {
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

  LineReader reader(in);
  Output out;
  std::string_view line;
  long long line_number = 0;
  std::optional<CallColumns> columns;
  std::string error;
  while (!columns && reader.Next(line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    columns = ParseHeader(line, error);
    if (!columns) {
      std::fprintf(stderr, "zonepricer: line %lld: %s\n", line_number, error.c_str());
      return 2;
    }
    out.Append(line);
    out.Append(",cost\n");
  }
  if (!columns) {
    std::fprintf(stderr, "zonepricer: no header line (expected date,start,duration,zone)\n");
    return 2;
  }
  const bool show_progress = isatty(STDERR_FILENO) != 0;
  Summary summary;
  long long bad_rows = 0;
  while (reader.Next(line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const auto call = ParseRow(line, *columns, error);
    if (!call) {
      std::fprintf(stderr, "zonepricer: line %lld: %s; row skipped\n", line_number, error.c_str());
      ++bad_rows;
      continue;
    }
    const double cost = Price(*library, *call);
    out.Append(line);
    out.Append(",");
    out.Append(FormatCost(cost));
    out.Append("\n");
    ++summary.calls;
    const int column = ColumnOf(params, call->zone);
    if (column == 0) {
      ++summary.unmatched;
    } else {
      ++summary.per_column_calls[column - 1];
      summary.per_column_cost[column - 1] += cost;
    }
    if (show_progress && summary.calls % 1000000 == 0) {
      std::fprintf(stderr, "\rpriced %lld calls...", summary.calls);
      std::fflush(stderr);
    }
  }
  if (show_progress && summary.calls >= 1000000) std::fprintf(stderr, "\n");
  out.Flush();
  if (reader.failed()) {
    std::fprintf(stderr, "zonepricer: error reading the input\n");
    return 2;
  }
  PrintSummary(summary, params, bad_rows);
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "zonepricer: cannot write the output\n");
    return 2;
  }
  return bad_rows > 0 ? 1 : 0;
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

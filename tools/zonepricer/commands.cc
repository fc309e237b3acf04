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
#include "tools/zonepricer/tool_platform.h"

namespace zp::tool {
namespace {

// Hosts keep more per call than the plug-in touches; give it room the way a
// host record would, so a stray write beyond the known fields cannot go
// unnoticed by tools like AddressSanitizer.
constexpr std::size_t kRecordBytes = 256;

void Complain(const std::string& message) {
  WriteText(Stream::kErr, "zonepricer: " + message + "\n");
}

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
    if (!WriteFileBytes(Stream::kOut, buffer_)) failed_ = true;
    buffer_.clear();
  }
  bool failed() const { return failed_; }

 private:
  std::string buffer_;
  bool failed_ = false;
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

void PrintSummary(const Summary& s, const TTariffParams& params, bool utf8_file,
                  long long bad_rows) {
  std::string text = std::to_string(s.calls) + " calls priced, " + std::to_string(s.unmatched) +
                     " matched no column";
  if (bad_rows > 0) text += ", " + std::to_string(bad_rows) + " bad rows skipped";
  text += "\n";
  const char* titles[] = {params.Col1label, params.Col2label};
  for (int c = 0; c < kColumnCount; ++c) {
    text += "column " + std::to_string(c + 1) + " (" + TitleToUtf8(titles[c], utf8_file) + ", zone mark " +
            FormatCost(params.Area[c].MarkPrice) + "): " + std::to_string(s.per_column_calls[c]) +
            " calls, total cost " + FormatCost(s.per_column_cost[c]) + "\n";
  }
  WriteText(Stream::kErr, text);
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

int RunPrice(const PluginOptions& options, const std::string& input) {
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
    // Notepad starts a UTF-8 file with a byte-order mark; it is copied to
    // the output with the header, so the priced file is UTF-8 as well.
    std::string_view header = line;
    if (line_number == 1 && header.substr(0, 3) == "\xEF\xBB\xBF") header.remove_prefix(3);
    columns = ParseHeader(header, error);
    if (!columns) {
      Complain("line " + std::to_string(line_number) + ": " + error);
      return 2;
    }
    out.Append(line);
    out.Append(",cost\n");
  }
  if (!columns) {
    Complain("no header line (expected date,start,duration,zone)");
    return 2;
  }
  const bool show_progress = IsInteractive(Stream::kErr);
  Summary summary;
  long long bad_rows = 0;
  while (reader.Next(line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const auto call = ParseRow(line, *columns, error);
    if (!call) {
      Complain("line " + std::to_string(line_number) + ": " + error + "; row skipped");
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
      WriteText(Stream::kErr, "\rpriced " + std::to_string(summary.calls) + " calls...");
      FlushStream(Stream::kErr);
    }
  }
  if (show_progress && summary.calls >= 1000000) WriteText(Stream::kErr, "\n");
  out.Flush();
  if (reader.failed()) {
    Complain("error reading the input");
    return 2;
  }
  PrintSummary(summary, params, utf8_file, bad_rows);
  if (out.failed() || !FlushStream(Stream::kOut)) {
    Complain("cannot write the output");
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

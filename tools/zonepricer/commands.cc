#include "tools/zonepricer/commands.h"

#include <algorithm>
#include <cctype>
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
#include "tools/zonepricer/check_command.h"
#include "tools/zonepricer/check_report.h"
#include "tools/zonepricer/exit_status.h"
#include "tools/zonepricer/messages.h"
#include "tools/zonepricer/plugin_library.h"
#include "tools/zonepricer/tool_platform.h"

namespace zp::tool {
namespace {

// Hosts keep more per call than the plug-in touches; give it room the way a
// host record would, so a stray write beyond the known fields cannot go
// unnoticed by tools like AddressSanitizer.
constexpr std::size_t kRecordBytes = 256;

// Settings warnings shown before pricing; check lists them all.
constexpr std::size_t kShownSettingsWarnings = 4;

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
  const auto count = [](long long n) { return static_cast<unsigned long long>(n); };
  std::string text =
      Fill(TrN("{1} call priced", "{1} calls priced", count(s.calls)), {std::to_string(s.calls)}) +
      ", " +
      Fill(TrN("{1} matched no column", "{1} matched no column", count(s.unmatched)),
           {std::to_string(s.unmatched)});
  if (bad_rows > 0) {
    text += ", " + Fill(TrN("{1} bad row skipped", "{1} bad rows skipped", count(bad_rows)),
                        {std::to_string(bad_rows)});
  }
  text += "\n";
  const char* titles[] = {params.Col1label, params.Col2label};
  for (int c = 0; c < kColumnCount; ++c) {
    const long long calls = s.per_column_calls[c];
    text += Fill(Tr("column {1} ({2}, zone mark {3}): "),
                 {std::to_string(c + 1), TitleToUtf8(titles[c], utf8_file),
                  FormatCost(params.Area[c].MarkPrice)}) +
            Fill(TrN("{1} call, total cost {2}", "{1} calls, total cost {2}", count(calls)),
                 {std::to_string(calls), FormatCost(s.per_column_cost[c])}) +
            "\n";
  }
  WriteText(Stream::kErr, text);
}

// The settings problems the plug-in keeps quiet about, a few lines of
// them, on standard error. The file is loaded as check loads it, which is
// as the plug-in does, so the report's tariff is the one Init loaded. Its
// path is as shown to the user.
CheckReport ReportSettingsProblems(const std::string& system_folder,
                                   const std::string& typed_folder) {
  CheckReport report = CheckSettingsFolder(system_folder);
  report.path = ShownPath(report.path);
  if (report.file != SettingsFileStatus::kOk) {
    WriteText(Stream::kErr,
              std::string("zonepricer: ") + Tr("warning: ") + UnreadSettingsMessage(report) + "\n");
    return report;
  }
  std::string text;
  const std::size_t shown = std::min(report.warnings.size(), kShownSettingsWarnings);
  for (std::size_t i = 0; i < shown; ++i) {
    text += std::string("zonepricer: ") + Tr("warning: ") + FormatCheckWarning(report.warnings[i]) +
            "\n";
  }
  const std::size_t more = report.warnings.size() - shown;
  if (more > 0) {
    text += "zonepricer: " +
            Fill(TrN("and {1} more; run zonepricer check --settings {2}",
                     "and {1} more; run zonepricer check --settings {2}", more),
                 {std::to_string(more), typed_folder}) +
            "\n";
  }
  if (!text.empty()) WriteText(Stream::kErr, text);
  return report;
}

int SettingsStatus(const CheckReport& report) {
  const bool problems = report.file != SettingsFileStatus::kOk || !report.warnings.empty();
  return problems ? kExitWarnings : kExitSuccess;
}

// "C:\Tariffs\ZonePricer.ini" -> "C:\Tariffs", the way a user who named the
// file meant it; nullopt when `path` does not end in that name.
std::optional<std::string> FolderOfSettingsFile(const std::string& path) {
  const std::string_view name = "zonepricer.ini";
  const std::string delimiters = std::string("/") + platform::PathDelimiter();
  const std::size_t cut = path.find_last_of(delimiters);
  const std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
  if (base.size() != name.size() ||
      !std::equal(base.begin(), base.end(), name.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
      })) {
    return std::nullopt;
  }
  if (cut == std::string::npos) return std::string(".");
  // "/ZonePricer.ini" and "C:\ZonePricer.ini" keep their root.
  if (cut == 0 || path[cut - 1] == ':') return path.substr(0, cut + 1);
  return path.substr(0, cut);
}

}  // namespace

std::optional<std::string> SettingsFolderForInit(const std::string& typed) {
  std::string folder = typed;
  if (KindOfPath(typed) != PathKind::kFolder) {
    if (const auto parent = FolderOfSettingsFile(typed)) {
      folder = *parent;
    } else if (KindOfPath(typed) == PathKind::kOther) {
      Complain(Fill(Tr("bad --settings \"{1}\": it names a file; expected the folder of "
                       "ZonePricer.ini (or ZonePricer.ini itself)"),
                    {typed}));
      return std::nullopt;
    }
  }
  auto system_folder = SystemPath(folder);
  if (!system_folder) {
    Complain(Fill(Tr("the folder {1} cannot be passed to the plug-in: its name has letters the "
                     "system's code page lacks"),
                  {folder}));
  }
  return system_folder;
}

int RunPrice(const PluginOptions& options, const std::string& input) {
  const auto folder = SettingsFolderForInit(options.settings_folder);
  if (!folder) return 2;
  auto library = LoadAndInit(options, *folder);
  if (!library) return 2;
  const CheckReport settings = ReportSettingsProblems(*folder, options.settings_folder);
  std::FILE* in = StandardInput();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(nullptr, std::fclose);
  if (!input.empty() && input != "-") {
    owned.reset(OpenForReading(input));
    if (!owned) {
      Complain(Fill(Tr("cannot open {1}: {2}"), {input, std::strerror(errno)}));
      return 2;
    }
    in = owned.get();
  }
  // The plug-in's tariff, only to tell the columns apart.
  const TTariffParams& params = settings.params;
  const bool utf8_file = settings.utf8_bom;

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
      Complain(Fill(Tr("line {1}: {2}"), {std::to_string(line_number), error}));
      return 2;
    }
    out.Append(line);
    out.Append(",cost\n");
  }
  if (!columns) {
    Complain(Tr("no header line (expected date,start,duration,zone)"));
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
      Complain(Fill(Tr("line {1}: {2}; row skipped"), {std::to_string(line_number), error}));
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
      WriteText(Stream::kErr, "\r" + Fill(TrN("priced {1} call...", "priced {1} calls...",
                                              static_cast<unsigned long long>(summary.calls)),
                                          {std::to_string(summary.calls)}));
      FlushStream(Stream::kErr);
    }
  }
  if (show_progress && summary.calls >= 1000000) WriteText(Stream::kErr, "\n");
  out.Flush();
  if (reader.failed()) {
    Complain(Tr("error reading the input"));
    return 2;
  }
  PrintSummary(summary, params, utf8_file, bad_rows);
  if (out.failed() || !FlushStream(Stream::kOut)) {
    Complain(Tr("cannot write the output"));
    return kExitOutputFailed;
  }
  return std::max(bad_rows > 0 ? 1 : 0, SettingsStatus(settings));
}

int RunCall(const PluginOptions& options, const OneCall& text) {
  struct Field {
    const char* name;
    const std::string& value;
    bool ok;
    const char* expected;
  };
  const auto day = ParseDate(text.date);
  const auto start = ParseStartTime(text.start);
  const auto duration = ParseWholeNumber(text.duration);
  const auto zone = ParseZonePrice(text.zone);
  const Field checks[] = {
      {"--date", text.date, day.has_value(), Tr("YYYY-MM-DD or a day number")},
      {"--start", text.start, start.has_value(), Tr("HH:MM:SS or seconds after midnight")},
      {"--duration", text.duration, duration.has_value(), Tr("whole seconds")},
      {"--zone", text.zone, zone.has_value(), Tr("a decimal with a point, such as 1.5")}};
  for (const auto& check : checks) {
    if (!check.ok) {
      Complain(
          Fill(Tr("bad {1} \"{2}\": expected {3}"), {check.name, check.value, check.expected}));
      return kExitNothingDone;
    }
  }
  const CallFields call{*day, *start, *duration, *zone};
  const auto folder = SettingsFolderForInit(options.settings_folder);
  if (!folder) return kExitNothingDone;
  auto library = LoadAndInit(options, *folder);
  if (!library) return kExitNothingDone;
  int status = SettingsStatus(ReportSettingsProblems(*folder, options.settings_folder));
  const std::string cost = FormatCost(Price(*library, call));
  if (call.duration < 0) {
    // The plug-in prices it as it prices any other: say what that gives.
    Complain(Fill(Tr("warning: the duration {1} is negative; the plug-in prices it all the same, "
                     "at {2}"),
                  {std::to_string(call.duration), cost}));
    status = kExitWarnings;
  }
  if (!WriteText(Stream::kOut, cost + "\n") || !FlushStream(Stream::kOut)) {
    Complain(Tr("cannot write the output"));
    return kExitOutputFailed;
  }
  return status;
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
      const std::string said =
          Fill(changed ? Tr("{1} now holds the confirmed tariff.") : Tr("{1} is unchanged."),
               {ShownPath(path)});
      if (!WriteText(Stream::kOut, said + "\n") || !FlushStream(Stream::kOut)) {
        Complain(Tr("cannot write the output"));
        return kExitOutputFailed;
      }
      return kExitSuccess;
    }
    case 1:
      Complain(Fill(Tr("the parameters dialog could not be shown ({1}); nothing changed"),
                    {NoDialogExplanation()}));
      return kExitNothingDone;
    default:
      // The plug-in's own words, exactly; they are not translated.
      Complain(UnableToWriteMessage(ShownPath(path)));
      return kExitOutputFailed;
  }
}

}  // namespace zp::tool

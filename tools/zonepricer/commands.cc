#include "tools/zonepricer/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/platform.h"
#include "plugin/call_record.h"
#include "settings/settings_path.h"
#include "settings/tariff_file.h"
#include "settings/text_bytes.h"
#include "settings/title_text.h"
#include "tools/zonepricer/callfile/call_csv.h"
#include "tools/zonepricer/callfile/cost_text.h"
#include "tools/zonepricer/check/check_command.h"
#include "tools/zonepricer/check/check_report.h"
#include "tools/zonepricer/compare/compare_file.h"
#include "tools/zonepricer/exit_status.h"
#include "tools/zonepricer/host/plugin_library.h"
#include "tools/zonepricer/price/price_file.h"
#include "tools/zonepricer/price/wrapped_steps.h"
#include "tools/zonepricer/system/messages.h"
#include "tools/zonepricer/system/output_sink.h"
#include "tools/zonepricer/system/tool_platform.h"
#include "tools/zonepricer/tariff_probe.h"

namespace zp::tool {
namespace {

// Settings warnings shown before pricing; check lists them all.
constexpr std::size_t kShownSettingsWarnings = 4;

// " (the argument received was ...)": how a path argument reached the
// program, for a message about the path made of it, so that a quoting
// mistake shows for what it is.
std::string AsReceived(const std::string& typed) {
  return " " + FormatMessageText(Tr("(the argument received was {1})"), {typed});
}

// The plug-in library --plugin names, or the default one.
std::string PluginPath(const PluginOptions& options) {
  return options.plugin_path.empty() ? DefaultPluginPath() : PathFromArgument(options.plugin_path);
}

// The plug-in library --plugin names, or the default one; null after saying
// why there is none.
std::unique_ptr<PluginLibrary> LoadPlugin(const PluginOptions& options) {
  std::string error;
  const std::string path = PluginPath(options);
  auto library = PluginLibrary::Load(path, error);
  if (!library) {
    if (path != options.plugin_path && !options.plugin_path.empty()) {
      error += AsReceived(options.plugin_path);
    }
    Complain(error);
    return nullptr;
  }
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

// The settings problems the plug-in keeps quiet about, a few lines of
// them, on standard error; the report's path is as shown to the user.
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
            FormatMessageText(TrN("and {1} more; run zonepricer check --settings {2}",
                                  "and {1} more; run zonepricer check --settings {2}", more),
                              {std::to_string(more), CommandWord(typed_folder)}) +
            "\n";
  }
  if (!text.empty()) WriteText(Stream::kErr, text);
  return report;
}

ExitStatus SettingsStatus(const CheckReport& report) {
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
  if (!SameAsciiName(base, name)) return std::nullopt;
  if (cut == std::string::npos) return std::string(".");
  // "/ZonePricer.ini" and "C:\ZonePricer.ini" keep their root.
  if (cut == 0 || path[cut - 1] == ':') return path.substr(0, cut + 1);
  return path.substr(0, cut);
}

using OwnedFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The call file named, or standard input for none or "-"; false after
// saying why it cannot be opened.
bool OpenInput(const std::string& input, OwnedFile& owned, std::FILE*& in) {
  in = StandardInput();
  if (input.empty() || input == "-") return true;
  owned.reset(OpenForReading(PathFromArgument(input)));
  if (!owned) {
    Complain(FormatMessageText(Tr("cannot open {1}: {2}"), {input, std::strerror(errno)}));
    return false;
  }
  in = owned.get();
  return true;
}

enum class EditOutcome {
  kUnchanged,
  kConfirmed,    // the file holds the tariff in force, a new one
  kSameTariff,   // the file changed, its tariff did not
  kCancelled,    // Cancel; another program changed the tariff in the file
  kOtherTariff,  // the file holds another tariff than the one in force
};

// SetParams gives 0 for OK and for Cancel alike, and another program may
// write the file while the dialog is open: what became of the file is told
// from the tariff the plug-in now prices by, against those of the file
// before and after.
EditOutcome ChangedFileOutcome(const PluginLibrary& library, const platform::ReadResult& before,
                               const platform::ReadResult& after) {
  const char separator = platform::DecimalSeparator();
  const TTariffParams was = CheckSettingsText(before.text, separator).params;
  const TTariffParams now = CheckSettingsText(after.text, separator).params;
  const bool like_now = PricesLike(library.CalcPrice, now, was);
  const bool like_was = PricesLike(library.CalcPrice, was, now);
  if (like_now) return like_was ? EditOutcome::kSameTariff : EditOutcome::kConfirmed;
  return like_was ? EditOutcome::kCancelled : EditOutcome::kOtherTariff;
}

}  // namespace

std::optional<std::string> SettingsFolderForInit(const std::string& typed) {
  const std::string meant = PathFromArgument(typed);
  std::string folder = meant;
  if (KindOfPath(meant) != PathKind::kFolder) {
    if (const auto parent = FolderOfSettingsFile(meant)) {
      folder = *parent;
    } else if (KindOfPath(meant) == PathKind::kOther) {
      Complain(
          FormatMessageText(Tr("bad --settings \"{1}\": it names a file; expected the folder of "
                               "ZonePricer.ini (or ZonePricer.ini itself)"),
                            {typed}));
      return std::nullopt;
    }
  }
  if (meant != typed && KindOfPath(folder) == PathKind::kNothing) {
    Complain(FormatMessageText(Tr("no folder {1}"), {folder}) + AsReceived(typed));
  }
  auto system_folder = SystemPath(folder);
  if (!system_folder) {
    Complain(FormatMessageText(
        Tr("the folder {1} cannot be passed to the plug-in: its name has letters the "
           "system's code page lacks"),
        {folder}));
  }
  return system_folder;
}

namespace {

// A tariff as the tool holds it. The plug-in loads the settings file itself,
// in Init, and every cost the tool gives comes from it, as a host's would.
// What the exports cannot tell a host the tool reads from `settings`: the
// warnings, the zone marks and titles of the columns, the rounding step, the
// calendar compare groups calls by, whether the file has a byte-order mark.
// The report loads the same file through the plug-in's own loader, with the
// same path rule and decimal separator, so the two hold one tariff: they
// can only differ if another program rewrites the file between Init and the
// report's read, and then the costs are still the plug-in's.
struct OpenTariff {
  std::unique_ptr<PluginLibrary> library;
  CheckReport settings;
};

// Inits `library` on `system_folder` (in the system's bytes), then reads the
// report of that file and prints its first problems on standard error (the
// hint to run check names `typed_folder`, as the user gave it).
OpenTariff InitTariff(std::unique_ptr<PluginLibrary> library, const std::string& system_folder,
                      const std::string& typed_folder) {
  library->Init(system_folder.c_str(), 0);
  CheckReport settings = ReportSettingsProblems(system_folder, typed_folder);
  return {std::move(library), std::move(settings)};
}

// The tariff of --settings, through the plug-in of --plugin; nullopt after
// saying why there is none (a usage error or no plug-in: nothing done).
std::optional<OpenTariff> OpenTariffOf(const PluginOptions& options) {
  const auto folder = SettingsFolderForInit(options.settings_folder);
  if (!folder) return std::nullopt;
  auto library = LoadPlugin(options);
  if (!library) return std::nullopt;
  return InitTariff(std::move(library), *folder, options.settings_folder);
}

}  // namespace

ExitStatus RunPrice(const PluginOptions& options, const std::string& input, int threads) {
  auto tariff = OpenTariffOf(options);
  if (!tariff) return kExitNothingDone;
  const auto& library = tariff->library;
  const CheckReport& settings = tariff->settings;
  std::FILE* in = nullptr;
  OwnedFile owned(nullptr, std::fclose);
  if (!OpenInput(input, owned, in)) return kExitNothingDone;
  // The report's tariff only tells the columns apart; the plug-in prices.
  const ExitStatus priced = PriceCallFile(in, library->CalcPrice, settings.params,
                                          settings.utf8_bom, threads, IsInteractive(Stream::kErr));
  if (priced != kExitSuccess && priced != kExitWarnings) return priced;
  return std::max(priced, SettingsStatus(settings));
}

ExitStatus RunCompare(const PluginOptions& options, const CompareCommand& command,
                      const std::string& input) {
  auto tariff = OpenTariffOf(options);
  if (!tariff) return kExitNothingDone;
  const auto& library = tariff->library;
  const CheckReport& settings = tariff->settings;
  ExitStatus status = SettingsStatus(settings);

  CompareOptions compare;
  compare.first = library->CalcPrice;
  compare.first_side = {options.settings_folder, settings.params, settings.utf8_bom,
                        settings.holidays.calendar};
  std::optional<OpenTariff> with;
  if (!command.with_folder.empty()) {
    const auto with_folder = SettingsFolderForInit(command.with_folder);
    if (!with_folder) return kExitNothingDone;
    std::string error;
    auto copy = PluginLibrary::LoadCopy(PluginPath(options), error);
    if (!copy) {
      Complain(error);
      return kExitNothingDone;
    }
    with = InitTariff(std::move(copy), *with_folder, command.with_folder);
    const CheckReport& with_settings = with->settings;
    status = std::max(status, SettingsStatus(with_settings));
    compare.second = with->library->CalcPrice;
    compare.second_side = {command.with_folder, with_settings.params, with_settings.utf8_bom,
                           with_settings.holidays.calendar};
  } else {
    compare.second_side.name = command.billed_column;
  }
  std::FILE* in = nullptr;
  OwnedFile owned(nullptr, std::fclose);
  if (!OpenInput(input, owned, in)) return kExitNothingDone;
  compare.tolerance = command.tolerance;
  compare.threads = command.threads;
  compare.show_progress = IsInteractive(Stream::kErr);
  compare.format = command.json ? CompareFormat::kJson : CompareFormat::kText;
  if (!command.differences_path.empty()) {
    compare.differences_path = PathFromArgument(command.differences_path);
  }
  if (!command.html_path.empty()) compare.html_path = PathFromArgument(command.html_path);
  const ExitStatus compared = CompareCallFile(in, compare);
  if (compared != kExitSuccess && compared != kExitWarnings) return compared;
  return std::max(compared, status);
}

ExitStatus RunCall(const PluginOptions& options, const OneCall& text) {
  struct Field {
    const char* name;
    const std::string& value;
    bool ok;
    const char* expected;
  };
  const auto day = ParseDate(text.date);
  const auto start = ParseStartTime(text.start);
  const auto duration = ParseWholeNumber(text.duration);
  // One number, whichever mark the user types: a list has no place here.
  const auto zone = ParseZonePrice(text.zone, true);
  const Field checks[] = {
      {"--date", text.date, day.has_value(), Tr("YYYY-MM-DD, DD.MM.YYYY or a day number")},
      {"--start", text.start, start.has_value(), Tr("HH:MM:SS or seconds after midnight")},
      {"--duration", text.duration, duration.has_value(), Tr("whole seconds")},
      {"--zone", text.zone, zone.has_value(), Tr("a decimal, such as 1.5 or 1,5")}};
  for (const auto& check : checks) {
    if (!check.ok) {
      Complain(FormatMessageText(Tr("bad {1} \"{2}\": expected {3}"),
                                 {check.name, check.value, check.expected}));
      return kExitNothingDone;
    }
  }
  const CallFields call{*day, *start, *duration, *zone};
  auto tariff = OpenTariffOf(options);
  if (!tariff) return kExitNothingDone;
  const auto& library = tariff->library;
  const CheckReport& settings = tariff->settings;
  ExitStatus status = SettingsStatus(settings);
  const std::string cost = CostText(Price(*library, call), platform::DecimalSeparator());
  if (StepsWrap(call.duration, call.zone, settings.params)) {
    // The plug-in's cost is what a host gets, and is shown; it is no cost
    // of the call.
    Complain(Tr("warning: ") + WrappedStepsText(call.duration, cost));
    status = kExitWarnings;
  }
  if (call.duration < 0) {
    // The plug-in prices it as it prices any other: say what that gives.
    Complain(FormatMessageText(
        Tr("warning: the duration {1} is negative; the plug-in prices it all the same, "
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

ExitStatus RunEdit(const PluginOptions& options) {
  const auto folder = SettingsFolderForInit(options.settings_folder);
  if (!folder) return kExitNothingDone;
  auto library = LoadPlugin(options);
  if (!library) return kExitNothingDone;
  library->Init(folder->c_str(), 0);
  // The file the plug-in was given, read through the same system calls.
  const std::string path = SettingsFilePath(*folder, platform::PathDelimiter());
  const auto before = platform::ReadWholeFile(path);
  const std::int32_t result = library->SetParams(0);
  // Read at once: the next system call may overwrite it.
  const std::error_code cause = platform::SystemError();
  switch (result) {
    case 0: {
      const auto after = platform::ReadWholeFile(path);
      const bool changed = before.status != after.status || before.text != after.text;
      const EditOutcome outcome =
          changed ? ChangedFileOutcome(*library, before, after) : EditOutcome::kUnchanged;
      const char* const texts[] = {
          Tr("{1} is unchanged."),
          Tr("{1} now holds the confirmed tariff."),
          Tr("{1} was changed, and holds the tariff in force, the one loaded before."),
          Tr("{1} was changed by another program while the dialog was open, and no longer holds "
             "the tariff in force, which is still the one loaded before: the dialog was "
             "cancelled."),
          Tr("{1} was changed by another program while the dialog was open, and does not hold the "
             "tariff in force."),
      };
      const std::string said =
          FormatMessageText(texts[static_cast<int>(outcome)], {ShownPath(path)});
      if (!WriteText(Stream::kOut, said + "\n") || !FlushStream(Stream::kOut)) {
        Complain(Tr("cannot write the output"));
        return kExitOutputFailed;
      }
      return outcome == EditOutcome::kCancelled || outcome == EditOutcome::kOtherTariff
                 ? kExitWarnings
                 : kExitSuccess;
    }
    case 1:
      Complain(
          FormatMessageText(Tr("the parameters dialog could not be shown ({1}); nothing changed"),
                            {NoDialogExplanation()}));
      return kExitNothingDone;
    default:
      // The plug-in's own words, exactly; they are not translated. The
      // cause follows as the system words it.
      Complain(UnableToWriteMessage(ShownPath(path)));
      if (cause) Complain(cause.message());
      return kExitOutputFailed;
  }
}

}  // namespace zp::tool

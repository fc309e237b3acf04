// zonepricer: a host for the ZonePricer plug-in, for trying a tariff out.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <optional>
#include <sstream>

#include "settings/text_bytes.h"
#include "tools/zonepricer/check/check_command.h"
#include "tools/zonepricer/check/check_report.h"
#include "tools/zonepricer/check/name_match.h"
#include "tools/zonepricer/commands.h"
#include "tools/zonepricer/compare/billed_cost.h"
#include "tools/zonepricer/exit_status.h"
#include "tools/zonepricer/host/plugin_library.h"
#include "tools/zonepricer/system/messages.h"
#include "tools/zonepricer/system/tool_platform.h"

namespace zp::tool {
namespace {

// Names this close to a command or option are offered as what was meant.
constexpr std::size_t kSuggestionDistance = 2;

// More threads than this price no faster on any machine the tool runs on.
constexpr int kMaxJobs = 1024;

constexpr const char* kCommands[] = {"price", "compare", "call", "edit", "check"};

void UsageError(const std::string& message) {
  WriteText(Stream::kErr, "zonepricer: " + message + "\n");
}

// The closest of `known` to `word`, when it is close enough to be a typo.
std::optional<std::string> Closest(const std::string& word, const std::vector<std::string>& known) {
  std::optional<std::string> best;
  std::size_t best_distance = kSuggestionDistance + 1;
  for (const std::string& name : known) {
    const std::size_t d = EditDistance(word, name);
    if (d < best_distance) {
      best_distance = d;
      best = name;
    }
  }
  return best;
}

// The message, then what was probably meant, or else where to look.
std::string WithSuggestion(std::string message, const std::string& word,
                           const std::vector<std::string>& known, const std::string& help) {
  if (const auto meant = Closest(word, known)) {
    message += FormatMessageText(Tr("; did you mean \"{1}\"?"), {*meant});
  } else {
    message += FormatMessageText(Tr(" (see {1})"), {help});
  }
  return message;
}

std::vector<std::string> LongOptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// What is left over after parsing a command: an option it does not have, or
// an argument too many.
bool ReportExtras(const CLI::App& command) {
  std::vector<std::string> extras = command.remaining();
  // "--" ends the options ("price -- -calls.csv"); CLI11 keeps the mark.
  extras.erase(std::remove(extras.begin(), extras.end(), "--"), extras.end());
  if (extras.empty()) return false;
  const std::string& word = extras.front();
  if (word.size() > 1 && word[0] == '-') {
    const std::string name = word.substr(0, word.find('='));
    UsageError(WithSuggestion(
        FormatMessageText(Tr("unknown option \"{1}\" for {2}"), {name, command.get_name()}), name,
        LongOptionNames(command), "zonepricer " + command.get_name() + " --help"));
  } else {
    UsageError(
        FormatMessageText(Tr("unexpected argument \"{1}\" for {2}"), {word, command.get_name()}));
  }
  return true;
}

struct Required {
  const char* name;
  const std::string* value;
  const char* form;  // what is expected, as the help names it
};

bool ReportMissing(const CLI::App& command, std::initializer_list<Required> options) {
  for (const Required& r : options) {
    if (!r.value->empty()) continue;
    UsageError(FormatMessageText(Tr("{1} needs {2} {3}"), {command.get_name(), r.name, r.form}));
    return true;
  }
  return false;
}

// Help and the version go to standard output; a failed write is an output
// failure like any other.
ExitStatus Print(const std::string& text) {
  if (!WriteText(Stream::kOut, text) || !FlushStream(Stream::kOut)) {
    UsageError(Tr("cannot write the output"));
    return kExitOutputFailed;
  }
  return kExitSuccess;
}

std::string ExitStatusTable() {
  const auto row = [](ExitStatus status) { return "\n  " + std::to_string(status) + "  "; };
  return std::string(Tr("Exit status, the same for every command:")) + row(kExitSuccess) +
         Tr("success") + row(kExitWarnings) +
         Tr("done, with warnings: bad rows skipped, settings problems, check's warnings, a "
            "negative --duration, a duration whose charged steps wrap, a settings file another "
            "program changed during edit, calls that compare finds to differ") +
         row(kExitNothingDone) +
         Tr("nothing done: a usage error, unreadable input, no plug-in, no dialog for edit, a "
            "settings file check cannot read") +
         row(kExitOutputFailed) +
         Tr("the output or the save failed: a full disk, a closed pipe, edit's or check --fix's "
            "save") +
         "\n";
}

// CLI11's help with its columns lined up by the characters shown rather
// than by bytes, so that Russian option values do not push them apart.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* option, bool is_positional) const override {
    std::string name = "  " + make_option_name(option, is_positional) + make_option_opts(option);
    const std::string description = make_option_desc(option);
    const std::size_t width = Utf8CharacterCount(name);
    const std::size_t column = get_column_width();
    std::string out = name;
    if (!description.empty()) {
      out += width >= column ? "\n" + std::string(column, ' ') : std::string(column - width, ' ');
      for (const char c : description) {
        out += c;
        if (c == '\n') out += std::string(column, ' ');
      }
    }
    return out + "\n";
  }
};

// -j's value, read here rather than by CLI11's validators, whose words are
// English; `jobs` stays 0 (one per core) when none was given. False after
// saying what was wrong.
bool ReadJobs(const std::string& text, int& jobs) {
  if (text.empty()) return true;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (ec != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > kMaxJobs) {
    UsageError(FormatMessageText(Tr("bad {1} \"{2}\": expected {3}"),
                                 {"--jobs", text,
                                  FormatMessageText(Tr("a whole number from {1} to {2}"),
                                                    {"1", std::to_string(kMaxJobs)})}));
    return false;
  }
  return true;
}

// An option that takes a value, with its help and the name of what it
// takes (both in the user's language; "" for none).
void AddOption(CLI::App* command, const std::string& name, std::string& value,
               const std::string& help, const std::string& type_name) {
  command->add_option(name, value, help)->type_name(type_name);
}

ExitStatus Run(const std::vector<std::string>& arguments) {
  CLI::App app{Tr("Loads the ZonePricer plug-in as a call-accounting host does and prices calls."),
               "zonepricer"};
  // CLI11's own words in the help, in the user's language.
  const auto formatter = std::make_shared<HelpFormatter>();
  formatter->label("Usage", Tr("Usage"));
  formatter->label("OPTIONS", Tr("OPTIONS"));
  formatter->label("SUBCOMMAND", Tr("COMMAND"));
  formatter->label("Positionals", Tr("Arguments"));
  formatter->column_width(26);
  app.formatter(formatter);
  app.option_defaults()->group(Tr("Options"));
  app.set_help_flag("-h,--help", Tr("Show this help and exit"));
  app.set_version_flag("--version", "zonepricer " ZP_VERSION, Tr("Show the version and exit"));
  app.footer(ExitStatusTable());
  // Commands and options are checked here, so that every usage error names
  // the word at fault and what was expected, and exits 2.
  app.allow_extras();

  PluginOptions options;
  auto add_plugin_options = [&](CLI::App* command) {
    command->allow_extras();
    AddOption(command, "--settings", options.settings_folder,
              Tr("Folder of ZonePricer.ini, passed to the plug-in's Init (required)"), Tr("DIR"));
    AddOption(
        command, "--plugin", options.plugin_path,
        FormatMessageText(Tr("The plug-in library (default: {1} next to this program, or where it "
                             "is installed)"),
                          {PluginFileName()}),
        Tr("FILE"));
  };

  std::string input;
  CLI::App* price = app.add_subcommand(
      "price", Tr("Price the calls of a CSV file (header date,start,duration,zone or "
                  "Дата,Время,Длительность,Зона); adds a cost column"));
  add_plugin_options(price);
  // The argument's name is shown in the help, in the user's language.
  AddOption(price, Tr("FILE"), input, Tr("Call file; standard input when missing or -"), "");
  // The pricing threads, as price and compare take them; read later rather
  // than by CLI11's validators, whose words are English.
  auto add_jobs_option = [&](CLI::App* command, std::string& jobs) {
    AddOption(command, "-j,--jobs", jobs,
              FormatMessageText(Tr("Threads that price, {1} to {2} (default: one per core)"),
                                {"1", std::to_string(kMaxJobs)}),
              Tr("N"));
  };
  std::string jobs_text;
  add_jobs_option(price, jobs_text);

  CompareCommand compare;
  std::string compare_input, compare_format, tolerance;
  CLI::App* comparing = app.add_subcommand(
      "compare", Tr("Price a call file under two tariffs, or against a billed column, and "
                    "show where they differ"));
  add_plugin_options(comparing);
  AddOption(comparing, Tr("FILE"), compare_input, Tr("Call file; standard input when missing or -"),
            "");
  AddOption(comparing, "--with", compare.with_folder,
            Tr("Folder of the second tariff's ZonePricer.ini"), Tr("DIR"));
  AddOption(comparing, "--billed", compare.billed_column,
            Tr("Column of the call file that holds the cost billed"), Tr("COLUMN"));
  AddOption(comparing, "--differences", compare.differences_path,
            Tr("Write the rows that differ, with both costs and the difference, to this "
               "CSV file"),
            Tr("FILE"));
  AddOption(comparing, "--html", compare.html_path, Tr("Write a report page to this HTML file"),
            Tr("FILE"));
  AddOption(comparing, "--tolerance", tolerance,
            Tr("Calls differ when their costs are further apart than this (default: 0)"),
            Tr("AMOUNT"));
  std::string compare_jobs;
  add_jobs_option(comparing, compare_jobs);
  AddOption(comparing, "--format", compare_format, Tr("text (default) or json"), Tr("FORMAT"));

  OneCall call;
  CLI::App* one = app.add_subcommand("call", Tr("Price one call and print its cost"));
  add_plugin_options(one);
  AddOption(one, "--date", call.date,
            Tr("YYYY-MM-DD, DD.MM.YYYY or a day number (days since 1899-12-30) (required)"),
            Tr("DATE"));
  AddOption(one, "--start", call.start, Tr("HH:MM:SS or seconds after midnight (required)"),
            Tr("TIME"));
  AddOption(one, "--duration", call.duration, Tr("Whole seconds (required)"), Tr("SECONDS"));
  AddOption(one, "--zone", call.zone,
            Tr("The zone's price, which selects the tariff column (required)"), Tr("PRICE"));

  CLI::App* edit =
      app.add_subcommand("edit", Tr("Open the parameters dialog (Init, then SetParams)"));
  add_plugin_options(edit);

  std::string check_folder;
  std::string check_format;
  CLI::App* check = app.add_subcommand(
      "check", Tr("Show what the plug-in will read from ZonePricer.ini, what looks wrong in it, "
                  "and the day as calls will be priced"));
  check->allow_extras();
  AddOption(check, "--settings", check_folder,
            Tr("Folder of ZonePricer.ini, as given to Init (required)"), Tr("DIR"));
  AddOption(check, "--format", check_format, Tr("text (default) or json"), Tr("FORMAT"));
  bool check_fix = false;
  check->add_flag("--fix", check_fix,
                  Tr("Rewrite the decimals written with the other decimal separator into this "
                     "computer's, then check"));
  for (CLI::App* command : {price, comparing, one, edit, check}) {
    command->group(Tr("Commands"));
    command->get_help_ptr()->group(Tr("Options"));
  }

  // The first word names the command; an unknown one is told apart from a
  // missing one before CLI11 sees it.
  const std::vector<std::string> commands(std::begin(kCommands), std::end(kCommands));
  const std::string command_list = "price, compare, call, edit, check";
  if (arguments.size() < 2) {
    UsageError(FormatMessageText(
        Tr("no command given: expected one of {1} (see zonepricer --help)"), {command_list}));
    return kExitNothingDone;
  }
  const std::string& first = arguments[1];
  const bool is_flag = first == "-h" || first == "--help" || first == "--version";
  if (!is_flag && std::find(commands.begin(), commands.end(), first) == commands.end()) {
    if (first.size() > 1 && first[0] == '-') {
      UsageError(
          FormatMessageText(Tr("unknown option \"{1}\": expected a command first, one of {2}"),
                            {first, command_list}));
    } else {
      UsageError(WithSuggestion(FormatMessageText(Tr("unknown command \"{1}\""), {first}), first,
                                commands, "zonepricer --help"));
    }
    return kExitNothingDone;
  }

  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::CallForHelp&) {
    return Print(app.help());  // the chosen command's help, when one was given
  } catch (const CLI::CallForVersion& e) {
    return Print(std::string(e.what()) + "\n");
  } catch (const CLI::ArgumentMismatch& e) {
    // An option without its value, or given twice; CLI11 names it first.
    const std::string what = e.what();
    UsageError(FormatMessageText(Tr("{1} takes exactly one value (see zonepricer --help)"),
                                 {what.substr(0, what.find(':'))}));
    return kExitNothingDone;
  } catch (const CLI::ParseError& e) {
    UsageError(FormatMessageText(Tr("{1} (see zonepricer --help)"), {e.what()}));
    return kExitNothingDone;
  }
  if (ReportExtras(app)) return kExitNothingDone;

  if (check->parsed()) {
    if (ReportExtras(*check) || ReportMissing(*check, {{"--settings", &check_folder, Tr("DIR")}})) {
      return kExitNothingDone;
    }
    if (!check_format.empty() && check_format != "text" && check_format != "json") {
      UsageError(
          FormatMessageText(Tr("bad --format \"{1}\": expected text or json"), {check_format}));
      return kExitNothingDone;
    }
    const auto folder = SettingsFolderForInit(check_folder);
    if (!folder) return kExitNothingDone;
    return RunCheck(*folder, check_format == "json" ? CheckFormat::kJson : CheckFormat::kText,
                    check_fix);
  }
  if (comparing->parsed()) {
    if (ReportExtras(*comparing) ||
        ReportMissing(*comparing, {{"--settings", &options.settings_folder, Tr("DIR")}})) {
      return kExitNothingDone;
    }
    if (compare.with_folder.empty() == compare.billed_column.empty()) {
      UsageError(Tr("compare needs either --with DIR or --billed COLUMN"));
      return kExitNothingDone;
    }
    if (!compare_format.empty() && compare_format != "text" && compare_format != "json") {
      UsageError(
          FormatMessageText(Tr("bad --format \"{1}\": expected text or json"), {compare_format}));
      return kExitNothingDone;
    }
    if (!tolerance.empty() && (ReadBilledCost(tolerance, compare.tolerance) != BilledCell::kRead ||
                               compare.tolerance < 0)) {
      UsageError(FormatMessageText(Tr("bad --tolerance \"{1}\": expected an amount such as 0.01"),
                                   {tolerance}));
      return kExitNothingDone;
    }
    if (!ReadJobs(compare_jobs, compare.threads)) return kExitNothingDone;
    compare.json = compare_format == "json";
    return RunCompare(options, compare, compare_input);
  }
  CLI::App* chosen = price->parsed() ? price : one->parsed() ? one : edit;
  if (ReportExtras(*chosen) ||
      ReportMissing(*chosen, {{"--settings", &options.settings_folder, Tr("DIR")}})) {
    return kExitNothingDone;
  }
  if (chosen == price) {
    int jobs = 0;
    if (!ReadJobs(jobs_text, jobs)) return kExitNothingDone;
    return RunPrice(options, input, jobs);
  }
  if (chosen == edit) return RunEdit(options);
  if (ReportMissing(*one, {{"--date", &call.date, Tr("DATE")},
                           {"--start", &call.start, Tr("TIME")},
                           {"--duration", &call.duration, Tr("SECONDS")},
                           {"--zone", &call.zone, Tr("PRICE")}})) {
    return kExitNothingDone;
  }
  return RunCall(options, call);
}

}  // namespace
}  // namespace zp::tool

int main(int argc, char** argv) {
  zp::tool::StartMessages();
  // Parsed from UTF-8 whatever the system's code page; CLI11's own messages
  // (help, usage errors, the version) go out through the same text output.
  return zp::tool::Run(zp::tool::Utf8Arguments(argc, argv));
}

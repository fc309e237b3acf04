// zonepricer: a host for the ZonePricer plug-in, for trying a tariff out.
#include <CLI/CLI.hpp>
#include <sstream>

#include "tools/zonepricer/check_command.h"
#include "tools/zonepricer/commands.h"
#include "tools/zonepricer/output_sink.h"
#include "tools/zonepricer/plugin_library.h"
#include "tools/zonepricer/tool_platform.h"

int main(int argc, char** argv) {
  CLI::App app{"Loads the ZonePricer plug-in as a call-accounting host does and prices calls."};
  app.require_subcommand(1);
  app.set_version_flag("--version", "zonepricer " ZP_VERSION);

  zp::tool::PluginOptions options;
  auto add_plugin_options = [&](CLI::App* command) {
    command
        ->add_option("--settings", options.settings_folder,
                     "Folder of ZonePricer.ini, passed to the plug-in's Init")
        ->required();
    command->add_option(
        "--plugin", options.plugin_path,
        "The plug-in library (default: " + zp::tool::PluginFileName() +
            " next to this program, or where it is installed)");
  };

  std::string input;
  CLI::App* price = app.add_subcommand(
      "price", "Price a CSV file of calls (header date,start,duration,zone); adds a cost column");
  add_plugin_options(price);
  price->add_option("FILE", input, "Call file; standard input when missing or -");
  int jobs = 0;
  price->add_option("-j,--jobs", jobs, "Threads that price (default: one per core)")
      ->check(CLI::Range(1, 1024));

  zp::tool::OneCall call;
  CLI::App* one = app.add_subcommand("call", "Price one call and print its cost");
  add_plugin_options(one);
  one->add_option("--date", call.date, "YYYY-MM-DD or a day number (days since 1899-12-30)")
      ->required();
  one->add_option("--start", call.start, "HH:MM:SS or seconds after midnight")->required();
  one->add_option("--duration", call.duration, "Seconds")->required();
  one->add_option("--zone", call.zone, "The zone's price, which selects the tariff column")
      ->required();

  CLI::App* edit = app.add_subcommand("edit", "Open the parameters dialog (Init, then SetParams)");
  add_plugin_options(edit);

  std::string check_folder;
  std::string check_format = "text";
  CLI::App* check = app.add_subcommand(
      "check",
      "Show what the plug-in will read from ZonePricer.ini, what looks wrong in it, and "
      "the day as calls will be priced; exit 0 (fine), 1 (warnings), 2 (unreadable file)");
  check->add_option("--settings", check_folder, "Folder of ZonePricer.ini, as given to Init")
      ->required();
  check->add_option("--format", check_format, "text (default) or json")
      ->check(CLI::IsMember({"text", "json"}));

  // Parsed from UTF-8 whatever the system's code page; CLI11's own messages
  // (help, usage errors, the version) go out through the same text output.
  const std::vector<std::string> arguments = zp::tool::Utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& e) {
    std::ostringstream out, err;
    const int status = app.exit(e, out, err);
    zp::tool::WriteText(zp::tool::Stream::kOut, out.str());
    zp::tool::WriteText(zp::tool::Stream::kErr, err.str());
    return status;
  }

  if (check->parsed()) {
    const auto folder = zp::tool::SettingsFolderForInit(check_folder);
    if (!folder) return 2;
    return zp::tool::RunCheck(*folder, check_format == "json" ? zp::tool::CheckFormat::kJson
                                                              : zp::tool::CheckFormat::kText);
  }
  if (price->parsed()) return zp::tool::RunPrice(options, input, jobs);
  if (one->parsed()) return zp::tool::FinishStandardOutput(zp::tool::RunCall(options, call));
  return zp::tool::FinishStandardOutput(zp::tool::RunEdit(options));
}

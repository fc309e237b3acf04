// zonepricer: a host for the ZonePricer plug-in, for trying a tariff out.
#include <CLI/CLI.hpp>

#include "tools/zonepricer/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Loads the ZonePricer plug-in as a call-accounting host does and prices calls."};
  app.require_subcommand(1);

  zp::tool::PluginOptions options;
  auto add_plugin_options = [&](CLI::App* command) {
    command->add_option("--settings", options.settings_folder,
                        "Folder of ZonePricer.ini, passed to the plug-in's Init")
        ->required();
    command->add_option("--plugin", options.plugin_path,
                        "The plug-in library (default: ZonePricer.so next to this program)");
  };

  std::string input;
  CLI::App* price = app.add_subcommand(
      "price", "Price a CSV file of calls (header date,start,duration,zone); adds a cost column");
  add_plugin_options(price);
  price->add_option("FILE", input, "Call file; standard input when missing or -");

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

  CLI11_PARSE(app, argc, argv);

  if (price->parsed()) return zp::tool::RunPrice(options, input);
  if (one->parsed()) return zp::tool::RunCall(options, call);
  return zp::tool::RunEdit(options);
}

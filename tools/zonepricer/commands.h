// The host tool's subcommands. Each returns the process's exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/zonepricer/exit_status.h"

namespace zp::tool {

struct PluginOptions {
  std::string settings_folder;  // UTF-8; passed to Init in the system's bytes
  std::string plugin_path;      // UTF-8; empty: the plug-in next to this program
};

// `folder` (UTF-8, as typed after --settings) in the bytes Init takes, as a
// host passes it (the ANSI code page on Windows). A path ending in
// ZonePricer.ini (any case) that is no folder stands for its folder. When it
// names any other file, or the code page cannot spell it, says so on
// standard error and returns nullopt (a usage error).
std::optional<std::string> SettingsFolderForInit(const std::string& folder);

// Prices a CSV call file (or standard input when `input` is empty or "-")
// and writes it to standard output with a cost column added, or an existing
// one replaced, in the input's dialect (delimiter, line ends, byte order
// mark, decimal mark of its zone prices). Bad rows are reported on standard
// error with their line numbers and skipped, and so, before pricing, are the
// settings file's problems. Exit 0 when every row was priced, 1 when a row
// was skipped or the settings have problems, 2 when nothing could be priced
// at all (no plug-in, unreadable input, bad header), 3 when the output could
// not be written (with a message, but none for a pipe whose reader has
// gone). A row whose charged steps wrap is priced with a warning (exit 1).
// `threads`: how many threads price; 0: one per core; at most
// kMostPricingThreads, with a note when more are asked.
ExitStatus RunPrice(const PluginOptions& options, const std::string& input, int threads);

struct CompareCommand {
  std::string with_folder;     // UTF-8: the second tariff's settings folder; or
  std::string billed_column;   // the call file's column of billed costs
  std::int64_t tolerance = 0;  // hundredths
  bool json = false;
  std::string differences_path, html_path;  // UTF-8; empty: none
  int threads = 0;                          // 0: one per core
};

// Prices a CSV call file (or standard input) under the tariff of `options`
// and under the second one (a second instance of the plug-in, given
// `command.with_folder` by Init), or against its billed column, and reports
// the totals per column and period, the calls that differ and the largest
// differences on standard output; the differences file and the HTML report
// when asked. Each tariff's settings problems are reported as price reports
// them. Exit 0 when no call differs beyond the tolerance, 1 when some do
// (or with warnings), 2 when nothing could be compared, 3 when an output
// failed.
ExitStatus RunCompare(const PluginOptions& options, const CompareCommand& command,
                      const std::string& input);

struct OneCall {
  std::string date, start, duration, zone;
};

// Prices one call and prints its cost, after the settings file's problems
// and a warning for a negative duration, or for one whose charged steps wrap
// the plug-in's arithmetic (StepsWrap), on standard error. Exit 0, 1 with
// warnings, 2 for a bad value or no plug-in, 3 when the cost could not be
// written.
ExitStatus RunCall(const PluginOptions& options, const OneCall& call);

// Init, then SetParams: opens the parameters dialog; reports what became of
// the settings file: unchanged, or holding the tariff now in force, or
// changed by another program while the dialog was open (then exit 1). Exit
// 0, 2 when no dialog could be shown, 3 when the save (or the report)
// failed.
ExitStatus RunEdit(const PluginOptions& options);

}  // namespace zp::tool

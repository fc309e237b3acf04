// The host tool's subcommands. Each returns the process's exit status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zp::tool {

struct PluginOptions {
  std::string settings_folder;  // UTF-8; passed to Init in the system's bytes
  std::string plugin_path;      // UTF-8; empty: the plug-in next to this program
};

// `folder` (UTF-8) in the bytes Init takes, as a host passes it (the ANSI
// code page on Windows). When the code page cannot spell it, says so on
// standard error and returns nullopt.
std::optional<std::string> SettingsFolderForInit(const std::string& folder);

// Prices a CSV call file (or standard input when `input` is empty or "-")
// and writes it to standard output with a cost column added, or an existing
// one replaced, in the input's dialect (delimiter, line ends, byte order
// mark, decimal mark of its zone prices). Bad rows are
// reported on standard error with their line numbers and skipped. Exit 0
// when every row was priced, 1 when a row was skipped, 2 when nothing could
// be priced at all (no plug-in, unreadable input, bad header), 2 with a
// message when the output cannot be written, 141 without one when its pipe
// was closed. `threads`: how many threads price; 0: one per core.
int RunPrice(const PluginOptions& options, const std::string& input, int threads);

struct OneCall {
  std::string date, start, duration, zone;
};

// Prices one call and prints its cost.
int RunCall(const PluginOptions& options, const OneCall& call);

// Init, then SetParams: opens the parameters dialog; reports the outcome.
int RunEdit(const PluginOptions& options);

}  // namespace zp::tool

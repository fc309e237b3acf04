// The tool's exit statuses: one table for every command, shown in --help,
// the README and the manual page.
#pragma once

namespace zp::tool {

enum ExitStatus : int {
  kExitSuccess = 0,
  // Done, with warnings: bad rows skipped, settings problems, check warnings.
  kExitWarnings = 1,
  // Nothing done: a usage error, unreadable input, no plug-in, a settings
  // file that check cannot read.
  kExitNothingDone = 2,
  // The output or the save failed: a full disk, a closed pipe, edit's or check --fix's save.
  kExitOutputFailed = 3,
};

}  // namespace zp::tool

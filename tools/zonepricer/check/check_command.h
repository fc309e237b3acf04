// The host tool's `check` subcommand: shows what the plug-in will make of a
// settings file, as text for the operator or as JSON for scripts.
#pragma once

#include <string>

#include "tools/zonepricer/check/check_json.h"
#include "tools/zonepricer/check/check_report.h"
#include "tools/zonepricer/check/check_text.h"

namespace zp::tool {

enum class CheckFormat { kText, kJson };

// Checks the settings file of `system_folder` (in the bytes Init takes, see
// SystemPath) and prints the report on standard output, its path shown as
// UTF-8; in text form a file that cannot be read is also explained on
// standard error. With `fix`, first rewrites the decimals the check finds
// written with the other separator into this computer's (FixSeparators),
// saving the file as the plug-in saves it (atomically, in its own encoding,
// its attributes kept), prints each line changed ("line 5: Price1=2.5 ->
// Price1=2,5"; in JSON the report's "fixed") and reports on the file as it
// is then; a file with nothing to fix is not touched at all. Returns the
// exit status: CheckExitStatus of that report, or 3 when the save or the
// output failed.
int RunCheck(const std::string& system_folder, CheckFormat format, bool fix = false);

}  // namespace zp::tool

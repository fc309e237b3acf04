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
// standard error. Returns the exit status: CheckExitStatus, or 3 when the
// output cannot be written.
int RunCheck(const std::string& system_folder, CheckFormat format);

}  // namespace zp::tool

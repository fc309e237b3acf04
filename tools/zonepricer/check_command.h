// The host tool's `check` subcommand: shows what the plug-in will make of a
// settings file, as text for the operator or as JSON for scripts.
#pragma once

#include <string>

#include "tools/zonepricer/check_report.h"

namespace zp::tool {

enum class CheckFormat { kText, kJson };

// One warning as one line: "Area1.Price2 (line 13): <message>", without the
// line number when the warning has none.
std::string FormatCheckWarning(const CheckWarning& warning);

// The report for the operator: the file and its status, one aligned line per
// key (value used, and read / missing / unreadable / replaced with the line
// and the text found), the warnings one per line, then the day as a table of
// periods, hours and each column's price per minute. Texts from the file are
// shown quoted, with bytes that are not printable UTF-8 as \xNN; very long
// ones are shortened. Ends with a newline. Pure.
std::string FormatCheckText(const CheckReport& report);

// The same report as one JSON document (ending with a newline): file,
// status, decimal_separator, exit_status, keys, warnings and day. Texts that
// are not valid UTF-8 carry their exact bytes in a sibling "<name>_hex"
// field. Pure.
std::string FormatCheckJson(const CheckReport& report);

// One line (without its end) about a settings file the plug-in cannot
// read: its path (as `report.path` holds it), why, and what follows for
// pricing. Empty when the file was read.
std::string UnreadSettingsMessage(const CheckReport& report);

// Checks the settings file of `system_folder` (in the bytes Init takes, see
// SystemPath) and prints the report on standard output, its path shown as
// UTF-8; in text form a file that cannot be read is also explained on
// standard error. Returns the exit status: CheckExitStatus, or 3 when the
// output cannot be written.
int RunCheck(const std::string& system_folder, CheckFormat format);

}  // namespace zp::tool

// The check's report as text for the operator.
#pragma once

#include <string>

#include "tools/zonepricer/check/check_report.h"

namespace zp::tool {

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

// One line (without its end) about a settings file the plug-in cannot
// read: its path (as `report.path` holds it), why, and what follows for
// pricing. Empty when the file was read.
std::string UnreadSettingsMessage(const CheckReport& report);

}  // namespace zp::tool

// The check's report as JSON for scripts.
#pragma once

#include <string>

#include "tools/zonepricer/check/check_report.h"

namespace zp::tool {

// The same report as one JSON document (ending with a newline): file,
// status, decimal_separator, exit_status, keys, warnings and day. Texts that
// are not valid UTF-8 carry their exact bytes in a sibling "<name>_hex"
// field. Pure.
std::string FormatCheckJson(const CheckReport& report);

}  // namespace zp::tool

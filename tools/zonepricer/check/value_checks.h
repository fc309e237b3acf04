// The check's warnings about the values the plug-in loaded: a value that
// did not read or was replaced, titles cut or carrying a comment, zone marks
// that price nothing, negative prices, boundaries out of range or order.
#pragma once

#include "tools/zonepricer/check/check_report.h"
#include "tools/zonepricer/check/check_warnings.h"

namespace zp::tool {

// Adds to `warnings` what is wrong with the values of `report` (its keys
// with their lines, params, separator, utf8_bom and day already filled), in
// the order of the keys. Pure.
void CheckValues(const CheckReport& report, WarningCollector& warnings);

}  // namespace zp::tool

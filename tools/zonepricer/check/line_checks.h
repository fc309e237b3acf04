// The check's look at the lines of a settings file: where each key the
// plug-in reads was read from, and the lines that are likely mistakes
// (broken or misspelt headers, sections never read or written twice, keys
// misspelt, misplaced or written twice).
#pragma once

#include <string_view>

#include "settings/ini_text.h"
#include "tools/zonepricer/check/check_report.h"
#include "tools/zonepricer/check/check_warnings.h"

namespace zp::tool {

// Sets each key's line from the file's text: the line its value is read
// from, 0 when it has none.
void FindKeyLines(std::string_view text, PerLoadedKey<CheckedKey>& keys);

// Adds to `warnings` what in the file's text is likely a mistake, each kind
// in the order of its lines; `report`'s keys, lines and separator are
// filled. Reads the text a line at a time: time grows with its length, and
// memory does not grow with its lines. Pure.
void CheckLines(std::string_view text, const CheckReport& report, WarningCollector& warnings);

}  // namespace zp::tool

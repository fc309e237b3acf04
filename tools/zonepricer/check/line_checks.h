// The check's look at the lines of a settings file: where each key the
// plug-in reads was read from, and the lines that are likely mistakes
// (broken or misspelt headers, sections never read or written twice, keys
// misspelt, misplaced or written twice).
#pragma once

#include <vector>

#include "settings/ini_text.h"
#include "tools/zonepricer/check/check_report.h"
#include "tools/zonepricer/check/check_warnings.h"

namespace zp::tool {

// Sets each key's line from the file's `entries` (ListIniEntries of its
// text): the line its value is read from, 0 when it has none.
void FindKeyLines(const std::vector<IniEntry>& entries, PerLoadedKey<CheckedKey>& keys);

// Adds to `warnings` what in the file's `entries` is likely a mistake, as
// found in order of the entries; `report`'s keys, lines and separator are
// filled. Pure.
void CheckLines(const std::vector<IniEntry>& entries, const CheckReport& report,
                WarningCollector& warnings);

}  // namespace zp::tool

// What the check shows of a settings file: its texts made safe for one
// terminal line, its decimals exactly, its keys by name. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

#include "settings/tariff_file.h"

namespace zp::tool {

// Text from the settings file, safe to show on a terminal on one line: '"'
// and '\\' escaped with '\\', every byte that is not part of printable UTF-8
// (control characters, Windows-1251 letters) written as \xNN.
std::string EscapedSettingsText(std::string_view text);

// EscapedSettingsText in double quotes.
std::string QuotedSettingsText(std::string_view text);

// The shortest decimal that reads back as exactly `value`, with `separator`
// for the point (1.5, 1,5, 1e+20).
std::string ExactDecimal(double value, char separator);

// A key's value as a warning quotes it: a title quoted, an integer, or an
// ExactDecimal.
std::string ShownKeyValue(const KeyValue& value, char separator);

// "Area1.Price2".
std::string KeyName(const KeyReading& reading);

}  // namespace zp::tool

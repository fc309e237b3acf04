#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zp {

inline constexpr char kSettingsFileName[] = "ZonePricer.ini";

// Longest settings path the module keeps, in bytes (its buffer holds 256
// with the terminating NUL).
inline constexpr std::size_t kMaxSettingsPathBytes = 255;

// Whether `path` fits the module's buffer. A path that does not is kept as
// none, never cut short (that would name some other file): no file is read,
// the tariff loads as from an empty file, and a later save fails.
inline bool SettingsPathFits(std::string_view path) { return path.size() <= kMaxSettingsPathBytes; }

// `folder`, then `delimiter` unless the folder already ends with exactly that
// character, then "ZonePricer.ini". An empty folder gives the delimiter
// alone before the name. No other character counts as a delimiter.
std::string SettingsFilePath(std::string_view folder, char delimiter);

}  // namespace zp

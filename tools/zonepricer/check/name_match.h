// How close a name in the settings file is to one the plug-in reads: the
// check takes a near miss for a misspelling. Pure; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zp::tool {

// Names this close to one the plug-in reads (after NormalizedName) are taken
// for misspellings of it.
inline constexpr std::size_t kMisspellingDistance = 2;

// The name reduced to what a reader of the file would still recognise:
// blanks, '_' and '-' dropped, ASCII letters made small.
std::string NormalizedName(std::string_view name);

// Edit distance counting a swap of two neighbours as one edit, so that
// "Prcie1" is as close to "Price1" as "Prce1" is.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The distance of `a` to the known name `b`, both NormalizedName, when it
// counts as a misspelling of it (at most kMisspellingDistance; never for an
// empty `a`); else nullopt.
std::optional<std::size_t> NormalizedMisspellingDistance(std::string_view a, std::string_view b);

// NormalizedMisspellingDistance of the names as written.
std::optional<std::size_t> MisspellingDistance(std::string_view name, std::string_view known);

}  // namespace zp::tool

// `check --fix`: the decimals written with the other separator, rewritten
// with this computer's, and nothing else.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/tariff_file.h"

namespace zp::tool {

// The other of '.' and ',' when `reading` is a decimal that does not read
// with `separator` but reads with that other one; else nullopt. This is
// what the check warns about as written with the other separator. Pure.
std::optional<char> OtherSeparatorOf(const KeyReading& reading, char separator);

struct FixedLine {
  std::size_t line = 0;  // 1-based, as the check counts lines
  std::string before;    // the line's text, without its terminator
  std::string after;
};

// `text` (a settings text as the loader reads it) with the separator of
// every decimal OtherSeparatorOf finds in a load with `separator` replaced
// by `separator`: one byte on each such line, the first `other` after its
// first '='; every other byte stays. The lines changed go to `fixed`, in
// order. Pure.
std::string FixSeparators(std::string_view text, char separator, std::vector<FixedLine>& fixed);

}  // namespace zp::tool

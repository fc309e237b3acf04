// A cost someone else charged for a call, as a cell of the call list holds
// it: the billed column of `zonepricer compare --billed`.
#pragma once

#include <cstdint>
#include <string_view>

namespace zp::tool {

enum class BilledCell {
  kRead,        // a cost, in whole hundredths
  kEmpty,       // nothing but blanks
  kUnreadable,  // anything else: it is never taken as 0
};

// Reads a cell's value (its quotes already taken off): a decimal with a
// point or a comma for its mark and at most two decimals that count (2,00,
// 2.5, -0.10, 7, 2.000), with blanks (space, tab, no-break space in UTF-8 or
// Windows-1251) and a currency sign or word on either side ($, €, ₽, £, р.,
// руб., RUB, USD, EUR; in UTF-8 or Windows-1251). No digit grouping, no
// exponent, at most 15 digits before the mark. Sets `hundredths` only when
// it returns kRead. Pure.
BilledCell ReadBilledCost(std::string_view value, std::int64_t& hundredths);

}  // namespace zp::tool

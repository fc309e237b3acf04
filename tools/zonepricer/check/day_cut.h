// The day as the pricing cuts it into periods: which stretches of a weekday
// each period prices, and their text. Pure; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tariff/tariff_params.h"

namespace zp::tool {

// A stretch of the day in seconds after midnight, [begin, end). begin lies
// in 0..86399 and end in 1..86400; end < begin means the stretch runs on
// past midnight (23:00-08:00). The whole day is {0, 86400}.
struct TimeRange {
  std::int32_t begin;
  std::int32_t end;
};

// Per period 1..3 (stored at [period - 1]) the stretches of a weekday whose
// calls it prices, in order of their start; empty when no call falls in it.
using DayCut = std::array<std::vector<TimeRange>, kPeriodCount>;

// The day as `CalcCallPrice` cuts it for `params`' boundaries: each stretch
// is placed by pricing a probe call at its start, so boundaries in any order
// or beyond a day (whose seconds wrap as the pricing's do) come out as calls
// will be priced.
DayCut CutDay(const TTariffParams& params);

// "period 1 08:00-20:00, period 2 20:00-23:00, period 3 23:00-08:00";
// "never" for an empty period, several stretches joined by " and ".
std::string DescribeDayCut(const DayCut& day);

// "08:00", or "08:00:30" when the second is not whole; 86400 is "24:00".
std::string FormatTimeOfDay(std::int32_t seconds);

}  // namespace zp::tool

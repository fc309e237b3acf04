// Calls whose charged steps the plug-in's 32-bit arithmetic cannot count:
// it prices them as it prices any other (a host relies on that), and the
// tool says that the cost is no cost of the call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tariff/tariff_params.h"

namespace zp::tool {

// The first duration whose charged steps wrap with `round_period` (above
// 0): from there on, duration + RoundPeriod - 1 no longer fits 32 bits.
inline std::int64_t FirstWrappingDuration(std::int32_t round_period) {
  return std::int64_t{INT32_MAX} - round_period + 2;
}

// Whether the charged steps wrap for a call of `duration` seconds that a
// column of `params` prices (a zone price equal to a column's mark, not 0).
// `params` as loaded, its RoundPeriod above 0.
bool StepsWrap(std::int32_t duration, double zone, const TTariffParams& params);

// "the duration D is too long ...", saying the plug-in priced it at `cost`.
std::string WrappedStepsText(std::int32_t duration, std::string_view cost);

}  // namespace zp::tool

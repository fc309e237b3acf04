#include "tariff/calc_call_price.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "tariff/extended.h"
#include "tariff/tariff_params.h"

namespace zp {
namespace {

constexpr std::int32_t kSecondsPerHour = 3600;
constexpr std::uint32_t kSecondsPerMinute = 60;
constexpr std::int32_t kHundredths = 100;

// Tariffs are not validated, so hours and steps may be anything: the sums and
// products wrap as 32-bit two's complement instead of overflowing.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t WrappingMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Truncation and remainder only, so neither the rounding mode nor the precision
// control can move a call across the start or end of a weekend.
bool IsWeekend(double day) {
  if (std::fabs(day) < 0x1p62) {  // the truncated day fits a 64-bit integer
    std::int64_t remainder = static_cast<std::int64_t>(day) % 7;
    if (remainder < 0) remainder += 7;
    return remainder <= 1;
  }
  if (!std::isfinite(day)) return false;
  double remainder = std::fmod(day, 7.0);  // exact, and day is whole at this size
  if (remainder < 0) remainder += 7;
  return remainder == 0 || remainder == 1;
}

// Period 1, 2 or 3 by the ordered tests that give any boundaries a meaning.
int DayPeriod(std::int32_t start_time, const TTariffParams& params) {
  const std::int32_t s1 = WrappingMul(params.TimeBoundary1, kSecondsPerHour);
  const std::int32_t s2 = WrappingMul(params.TimeBoundary2, kSecondsPerHour);
  const std::int32_t s3 = WrappingMul(params.TimeBoundary3, kSecondsPerHour);
  if (s1 <= start_time && start_time < s2) return 1;
  if (s2 <= start_time && start_time < s3) return 2;
  return 3;
}

}  // namespace

double CalcCallPrice(std::int32_t StartTime, std::int32_t Duration, const TTariffParams& Params,
                     double Day, double ZoneMark) {
  if (ZoneMark == 0) return 0;
  int column = 0;
  if (ZoneMark == Params.Area[0].MarkPrice) column = 1;
  if (ZoneMark == Params.Area[1].MarkPrice) column = 2;
  if (column == 0) return 0;  // also every NaN mark: it equals nothing

  const TAreaTariff& area = Params.Area[column - 1];
  const double rate = IsWeekend(Day) ? area.PriceWE : area.Price[DayPeriod(StartTime, Params) - 1];

  // Loading never leaves a step below 1; a column set in the dialog before any
  // load still has the zero-filled 0.
  const std::int32_t step = Params.RoundPeriod > 0 ? Params.RoundPeriod : kDefaultRoundPeriod;
  const std::int32_t units = WrappingAdd(Duration, step - 1) / step;
  const std::int32_t charged_seconds = WrappingMul(units, step);

  // The cost as an x87 in its default state computes it: minutes rounded first
  // to extended, then to double; minutes * rate * 100 in extended; hundredths
  // rounded to a 64-bit integer and divided back in extended.
  const TExtended minutes = ExtendedRoundToDouble(
      ExtendedDivSmall<kSecondsPerMinute>(ExtendedFromInt32(charged_seconds)));
  const TExtended hundredths =
      ExtendedMul(ExtendedMul(minutes, ExtendedFromDouble(rate)), ExtendedFromInt32(kHundredths));
  // Hundredths beyond 64 bits (or not finite) are left unrounded.
  const std::optional<std::int64_t> whole = ExtendedToInt64(hundredths);
  return ExtendedToDouble(
      ExtendedDivSmall<kHundredths>(whole ? ExtendedFromInt64(*whole) : hundredths));
}

}  // namespace zp

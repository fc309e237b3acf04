#include "tariff/calc_call_price.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "tariff/call_charge.h"
#include "tariff/extended.h"
#include "tariff/tariff_params.h"

namespace zp {
namespace {

constexpr std::uint32_t kSecondsPerMinute = 60;
constexpr std::int32_t kHundredths = 100;

// Truncation and remainder only, so neither the rounding mode nor the precision
// control can move a call across the start or end of a weekend.
bool IsWeekend(double day, const HolidayCalendar* calendar) {
  if (std::fabs(day) < 0x1p62) {  // the truncated day fits a 64-bit integer
    const auto whole_day = static_cast<std::int64_t>(day);
    if (calendar != nullptr) return IsWeekendUnder(*calendar, whole_day);
    return IsSaturdayOrSunday(whole_day);
  }
  if (!std::isfinite(day)) return false;
  double remainder = std::fmod(day, 7.0);  // exact, and day is whole at this size
  if (remainder < 0) remainder += 7;
  return remainder == 0 || remainder == 1;
}

double Price(std::int32_t StartTime, std::int32_t Duration, const TTariffParams& Params, double Day,
             double ZoneMark, const HolidayCalendar* calendar) {
  const int column = call_charge::Column(Params, ZoneMark);
  if (column == 0) return 0;
  const double rate = call_charge::Rate(Params, column, IsWeekend(Day, calendar), StartTime);
  const std::int32_t charged_seconds = call_charge::ChargedSeconds(Params, Duration);

  // The cost as an x87 in its default state computes it: minutes rounded first
  // to extended, then to double; minutes * rate * 100 in extended; hundredths
  // rounded to a 64-bit integer and divided back in extended.
  const Extended minutes = ExtendedRoundToDouble(
      ExtendedDivSmall<kSecondsPerMinute>(ExtendedFromInt32(charged_seconds)));
  const Extended hundredths =
      ExtendedMul(ExtendedMul(minutes, ExtendedFromDouble(rate)), ExtendedFromInt32(kHundredths));
  // Hundredths beyond 64 bits (or not finite) are left unrounded.
  const std::optional<std::int64_t> whole = ExtendedToInt64(hundredths);
  return ExtendedToDouble(
      ExtendedDivSmall<kHundredths>(whole ? ExtendedFromInt64(*whole) : hundredths));
}

}  // namespace

int PricingColumn(const TTariffParams& Params, double ZoneMark) {
  return call_charge::Column(Params, ZoneMark);
}

int PricingPeriod(const TTariffParams& Params, std::int32_t StartTime, DayKind Kind) {
  if (Kind == DayKind::kWeekend) return 0;
  return call_charge::DayPeriod(StartTime, Params);
}

double CalcCallPrice(std::int32_t StartTime, std::int32_t Duration, const TTariffParams& Params,
                     double Day, double ZoneMark) {
  return Price(StartTime, Duration, Params, Day, ZoneMark, nullptr);
}

double CalcCallPrice(std::int32_t StartTime, std::int32_t Duration, const TTariffParams& Params,
                     double Day, double ZoneMark, const HolidayCalendar& Calendar) {
  return Price(StartTime, Duration, Params, Day, ZoneMark, Calendar.Empty() ? nullptr : &Calendar);
}

}  // namespace zp

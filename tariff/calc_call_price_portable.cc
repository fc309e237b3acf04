// Where there is no x87, pricing in a fixed state is the integer emulation.
#include "tariff/calc_call_price.h"

namespace zp {

double CalcCallPriceInFixedFpuState(std::int32_t StartTime, std::int32_t Duration,
                                    const TTariffParams& Params, std::int32_t Day,
                                    double ZoneMark) {
  return CalcCallPrice(StartTime, Duration, Params, static_cast<double>(Day), ZoneMark);
}

double CalcCallPriceInFixedFpuState(std::int32_t StartTime, std::int32_t Duration,
                                    const TTariffParams& Params, TDayKind Kind, double ZoneMark) {
  // Day 0 is a Saturday, day 2 a Monday: days that take the kind's price.
  return CalcCallPrice(StartTime, Duration, Params, Kind == TDayKind::kWeekend ? 0.0 : 2.0,
                       ZoneMark);
}

}  // namespace zp

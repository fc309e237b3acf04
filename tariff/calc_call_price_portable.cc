// Where there is no x87, pricing in a fixed state is the integer emulation.
#include "tariff/calc_call_price.h"

namespace zp {

double CalcCallPriceInFixedFpuState(std::int32_t StartTime, std::int32_t Duration,
                                    const TTariffParams& Params, std::int32_t Day,
                                    double ZoneMark) {
  return CalcCallPrice(StartTime, Duration, Params, static_cast<double>(Day), ZoneMark);
}

}  // namespace zp

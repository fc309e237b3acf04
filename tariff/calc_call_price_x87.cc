// Pricing on the x87 itself, for x86 builds. The unit in its fixed state
// (64-bit precision, rounding to nearest) carries out each extended step of
// the cost exactly as the integer emulation in extended.h does, at a
// fraction of the cost. Every rounding to double and to an integer is an
// explicit store, so that no compiler can keep a value in a register at
// extended precision where the rules round it.
#include <cstdint>

#include "tariff/calc_call_price.h"
#include "tariff/call_charge.h"
#include "tariff/tariff_params.h"

namespace zp {
namespace {

// Through memory: a store rounds to double precision and range, the load back
// is exact.
[[gnu::always_inline]] inline double StoreDouble(long double value) {
  double stored;
  asm("fstpl %0" : "=m"(stored) : "t"(value) : "st");
  return stored;
}

// fistp rounds by the rounding mode, here to nearest with ties to even. A
// value outside the signed 64-bit range, and a NaN, gives the "integer
// indefinite" -2^63.
[[gnu::always_inline]] inline std::int64_t StoreInt64(long double value) {
  std::int64_t stored;
  asm("fistpll %0" : "=m"(stored) : "t"(value) : "st");
  return stored;
}

constexpr std::int64_t kIntegerIndefinite = INT64_MIN;

[[gnu::always_inline]] inline double Price(std::int32_t StartTime, std::int32_t Duration,
                                           const TTariffParams& Params, bool weekend,
                                           double ZoneMark) {
  const int column = call_charge::Column(Params, ZoneMark);
  if (column == 0) return 0;
  const double rate = call_charge::Rate(Params, column, weekend, StartTime);
  const std::int32_t charged_seconds = call_charge::ChargedSeconds(Params, Duration);

  const double minutes = StoreDouble(static_cast<long double>(charged_seconds) / 60.0L);
  const long double hundredths =
      static_cast<long double>(minutes) * static_cast<long double>(rate) * 100.0L;
  const std::int64_t whole = StoreInt64(hundredths);
  // -2^63 is also a true result, of hundredths from -2^63 to half a unit above.
  if (whole == kIntegerIndefinite && !(hundredths >= -0x1p63L && hundredths <= -0x1p63L + 0.5L))
      [[unlikely]] {
    return StoreDouble(hundredths / 100.0L);  // beyond 64 bits, or not finite: left unrounded
  }
  return StoreDouble(static_cast<long double>(whole) / 100.0L);
}

}  // namespace

double CalcCallPriceInFixedFpuState(std::int32_t StartTime, std::int32_t Duration,
                                    const TTariffParams& Params, std::int32_t Day,
                                    double ZoneMark) {
  return Price(StartTime, Duration, Params, IsSaturdayOrSunday(Day), ZoneMark);
}

double CalcCallPriceInFixedFpuState(std::int32_t StartTime, std::int32_t Duration,
                                    const TTariffParams& Params, TDayKind Kind, double ZoneMark) {
  return Price(StartTime, Duration, Params, Kind == TDayKind::kWeekend, ZoneMark);
}

}  // namespace zp

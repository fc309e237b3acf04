// The hardware path of pricing against the integer emulation, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "plugin/fpu_guard.h"
#include "tariff/calc_call_price.h"
#include "tests/tariff/hardware_reference.h"

namespace zp {
namespace {

using tariff_test::TRandomValues;

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Random tariffs and calls weighted towards ties, the ends of the 64-bit
// range of hundredths, subnormals, infinities and NaNs (hardware_reference.h),
// with days anywhere in the 32-bit range.
TEST(CalcCallPriceInFixedFpuState, MillionsOfRandomCallsCostWhatTheEmulationGives) {
  TRandomValues random(20261222);
  constexpr int kCalls = 3000000;
  for (int i = 0; i < kCalls; ++i) {
    const TRandomValues::TCall call = random.Call();
    const bool own_day = call.Day >= INT32_MIN && call.Day <= INT32_MAX && random.OneIn(2);
    const std::int32_t day = own_day ? static_cast<std::int32_t>(call.Day)
                             : random.OneIn(4)
                                 ? random.AnyInt32()
                                 : static_cast<std::int32_t>(random.Between(-30, 60000));
    const double expected = CalcCallPrice(call.StartTime, call.Duration, call.Params,
                                          static_cast<double>(day), call.ZoneMark);
    const double expected_by_calendar =
        CalcCallPrice(call.StartTime, call.Duration, call.Params, static_cast<double>(day),
                      call.ZoneMark, call.Calendar);
    // The compiled calendar's lookup is checked against this rule on its own.
    const bool weekend = IsWeekendUnder(call.Calendar, day);
    double cost;
    double cost_by_calendar;
    {
      const TFpuGuard fpu;
      cost = CalcCallPriceInFixedFpuState(call.StartTime, call.Duration, call.Params, day,
                                          call.ZoneMark);
      cost_by_calendar = CalcCallPriceInFixedFpuState(
          call.StartTime, call.Duration, call.Params,
          weekend ? TDayKind::kWeekend : TDayKind::kWeekday, call.ZoneMark);
    }
    ASSERT_EQ(Bits(cost_by_calendar), Bits(expected_by_calendar))
        << "call " << i << " by its calendar: start " << call.StartTime << ", duration "
        << call.Duration << ", day " << day << ", zone " << call.ZoneMark;
    ASSERT_EQ(Bits(cost), Bits(expected))
        << "call " << i << ": start " << call.StartTime << ", duration " << call.Duration
        << ", day " << day << ", zone " << call.ZoneMark;
  }
}

// Rates that put the hundredths right at the two ends of the 64-bit range,
// where the hardware's integer store gives its "indefinite" value for both a
// true -2^63 and an overflow.
TEST(CalcCallPriceInFixedFpuState, HundredthsAtTheEndsOfThe64BitRange) {
  TTariffParams params{};
  params.RoundPeriod = 60;
  params.Area[0].MarkPrice = 1.5;
  struct TRow {
    const char* Name;
    double Rate;  // for one minute: hundredths are Rate * 100 in extended
  };
  static const TRow kRows[] = {
      {"-2^63 exactly", -0x1p63 / 100},
      {"just above -2^63", -0x1.fffffffffffffp62 / 100},
      {"just below -2^63", -0x1.0000000000001p63 / 100},
      {"just below 2^63", 0x1.fffffffffffffp62 / 100},
      {"2^63", 0x1p63 / 100},
      {"-2^64", -0x1p64 / 100},
  };
  for (const TRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    for (double& price : params.Area[0].Price) price = row.Rate;
    const double expected = CalcCallPrice(8 * 3600, 60, params, 45000, 1.5);
    double cost;
    {
      const TFpuGuard fpu;
      cost = CalcCallPriceInFixedFpuState(8 * 3600, 60, params, 45000, 1.5);
    }
    EXPECT_EQ(Bits(cost), Bits(expected)) << cost << " instead of " << expected;
  }
}

}  // namespace
}  // namespace zp

/*
 * Prices calls and compares the costs with a table of expected results, then checks two properties
 * on random calls. Small builders make the tariffs, and each row of the table joins one with a
 * start, a duration, a day and a zone mark. Two tests walk that same table: one through the entry
 * point that takes the day as a double, the other through the one that takes a 32-bit day and is
 * called under an FpuGuard. A new row is therefore checked on both paths whenever its day is a
 * whole 32-bit number. The random tests tie PricingPeriod to the rate charged and look for NaN
 * costs.
 */
#include "tariff/calc_call_price.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "plugin/fpu_guard.h"
#include "tariff/tariff_params.h"
#include "tests/support/example_tariff.h"
#include "tests/tariff/hardware_reference.h"

namespace zp {
namespace {

// Day 0 is a Saturday, so the remainder modulo 7 gives the weekday: 45000 = 7 * 6428 + 4 is four
// days after a Saturday, and 45003 = 7 * 6429 is a Saturday again. They are doubles because
// CalcCallPrice is also tried with fractional, infinite and NaN days.
constexpr double kWednesday = 45000;  // 15 March 2023
constexpr double kSaturday = 45003;
constexpr double kSunday = 45004;
// 28800 s, exactly the example's first boundary, so one second less still belongs to period 3.
constexpr std::int32_t k0800 = 8 * 3600;
// Used for inputs only. Where a row expects a NaN cost it spells the NaN out with Bits, because
// the comparison covers sign and payload.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Boundaries 8, 20, 23; column 1 (mark 1.5): periods 1.0, 0.8, 0.6, weekend
// 0.5; column 2 (mark 2.5): periods 3.0, 2.0, 1.0, weekend 0.7.
TTariffParams Example() {
  // The table below calls these builders during static initialization, so they must not depend on
  // objects that another translation unit initializes dynamically.
  TTariffParams params = test::SampleTariff();
  // Differs from column 1's weekend rate, so that two minutes on a Saturday tell the columns
  // apart: 1.40 here against 1.00 there.
  params.Area[1].PriceWE = 0.7;
  return params;
}

// Takes hours and passes them on unchecked, since descending, equal, negative and overflowing
// boundaries are all wanted. With 8, 20 and 18, 19:00 is past the third boundary but expects
// period 1, as it lies between the first two; 21:00 is past all three and expects period 3.
TTariffParams WithBoundaries(std::int32_t first, std::int32_t second, std::int32_t third) {
  TTariffParams params = Example();
  params.TimeBoundary1 = first;
  params.TimeBoundary2 = second;
  params.TimeBoundary3 = third;
  return params;
}

// Zero and negative steps are passed on as they are; the rows expect them to be charged like a
// step of 60 s.
TTariffParams WithRoundPeriod(std::int32_t round_period) {
  TTariffParams params = Example();
  params.RoundPeriod = round_period;
  return params;
}

// Column 1 charges `rate` at every hour and day.
TTariffParams WithFlatRate(double rate) {
  TTariffParams params = Example();
  // Without the weekend rate the cost would still depend on the day. With it, the expected cost is
  // the rate times the minutes, before rounding.
  params.Area[0].PriceWE = rate;
  for (double& price : params.Area[0].Price) price = rate;
  return params;
}

// Marks may be equal, zero or NaN. At 08:00 on a weekday the columns charge 1.0 and 3.0, so the
// cost of a two-minute call shows which one was chosen: 2.00, 6.00, or 0 for neither.
TTariffParams WithMarks(double first, double second) {
  TTariffParams params = Example();
  params.Area[0].MarkPrice = first;
  params.Area[1].MarkPrice = second;
  return params;
}

// A dialog can set a column before any tariff was loaded: all else is still 0.
TTariffParams UnloadedWithColumn1() {
  TTariffParams params{};
  // Mark, weekend rate, then the three period rates. With every boundary at 0 no start falls in
  // period 1 or 2, so the 08:00 row is charged 0.6 a minute; the zero RoundPeriod counts as 60 s,
  // 61 s become two minutes, and the cost is 1.20.
  params.Area[0] = {1.5, 0.5, {1.0, 0.8, 0.6}};
  return params;
}

// The way to write a NaN whose sign and payload matter. Setting the top mantissa bit of the
// signalling 0xFFF0000000000001 gives 0xFFF8000000000001, the quiet NaN its row expects.
double Bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// Rows fill the members by position. StartTime and Duration share a type, as do Day, ZoneMark and
// Expected, so a swapped pair would still compile.
struct Case {
  const char* Name;
  TTariffParams Params;
  std::int32_t StartTime;
  std::int32_t Duration;
  double Day;
  double ZoneMark;
  // Must be the exact double, as it is compared bit for bit: a row that expects 0 fails on -0.
  double Expected;
};

// Unless a row says otherwise: the example tariff, a 61-second call (two steps,
// two minutes) on a Wednesday at 08:00 in zone 1.5.
const Case kCases[] = {
    // Day periods.
    {"08:00:00 opens period 1", Example(), k0800, 61, kWednesday, 1.5, 2.00},
    {"07:59:59 is still period 3", Example(), k0800 - 1, 61, kWednesday, 1.5, 1.20},
    {"20:00:00 opens period 2", Example(), 72000, 61, kWednesday, 1.5, 1.60},
    {"22:59:59 is still period 2", Example(), 82799, 61, kWednesday, 1.5, 1.60},
    {"23:00:00 opens period 3", Example(), 82800, 61, kWednesday, 1.5, 1.20},
    {"midnight is period 3", Example(), 0, 61, kWednesday, 1.5, 1.20},
    {"a negative start is period 3", Example(), -1, 61, kWednesday, 1.5, 1.20},
    {"a start past 24:00 is period 3", Example(), 90000, 61, kWednesday, 1.5, 1.20},
    {"a call is never split at a boundary", Example(), 72000 - 1, 3600, kWednesday, 1.5, 60.00},
    {"non-ascending boundaries: 19:00 is period 1", WithBoundaries(8, 20, 18), 19 * 3600, 61,
     kWednesday, 1.5, 2.00},
    {"non-ascending boundaries: 21:00 is period 3", WithBoundaries(8, 20, 18), 21 * 3600, 61,
     kWednesday, 1.5, 1.20},
    {"equal boundaries leave only period 3", WithBoundaries(8, 8, 8), k0800, 61, kWednesday, 1.5,
     1.20},
    {"a negative boundary reaches back before midnight", WithBoundaries(-2, 8, 23), 0, 61,
     kWednesday, 1.5, 2.00},
    // 596524 h * 3600 wraps to -2147480896 s, so midnight lies in period 1.
    {"boundary hours times 3600 wrap to 32 bits", WithBoundaries(596524, 8, 23), 0, 61, kWednesday,
     1.5, 2.00},

    // Weekend test by the date alone.
    {"Saturday takes the weekend rate", Example(), k0800, 61, kSaturday, 1.5, 1.00},
    {"Sunday takes the weekend rate", Example(), k0800, 61, kSunday, 1.5, 1.00},
    {"Sunday night is still the weekend rate", Example(), 82800, 61, kSunday, 1.5, 1.00},
    {"Friday is a weekday", Example(), k0800, 61, kSaturday - 1, 1.5, 2.00},
    {"Monday is a weekday", Example(), k0800, 61, kSunday + 1, 1.5, 2.00},
    {"day 0 is a Saturday", Example(), k0800, 61, 0, 1.5, 1.00},
    {"day -1 is a Friday", Example(), k0800, 61, -1, 1.5, 2.00},
    {"day -6 is a Sunday", Example(), k0800, 61, -6, 1.5, 1.00},
    {"day -7 is a Saturday", Example(), k0800, 61, -7, 1.5, 1.00},
    {"a time of day in Day is ignored (Friday 23:59)", Example(), k0800, 61, kSaturday - 0.001, 1.5,
     2.00},
    {"a time of day in Day is ignored (Saturday)", Example(), k0800, 61, kSaturday + 0.75, 1.5,
     1.00},
    {"-0.5 truncates to day 0, a Saturday", Example(), k0800, 61, -0.5, 1.5, 1.00},
    {"-1.5 truncates to day -1, a Friday", Example(), k0800, 61, -1.5, 1.5, 2.00},
    {"2^62 - 2048 is a Saturday", Example(), k0800, 61, 0x1p62 - 2048, 1.5, 1.00},
    {"2^62 is a Wednesday", Example(), k0800, 61, 0x1p62, 1.5, 2.00},
    {"2^62 + 5120 is a Saturday", Example(), k0800, 61, 0x1p62 + 5120, 1.5, 1.00},
    {"2^62 + 2048 is a Sunday", Example(), k0800, 61, 0x1p62 + 2048, 1.5, 1.00},
    {"-(2^62 + 5120) is a Saturday", Example(), k0800, 61, -(0x1p62 + 5120), 1.5, 1.00},
    {"the largest day is a weekday", Example(), k0800, 61, DBL_MAX, 1.5, 2.00},
    {"a NaN day is a weekday", Example(), k0800, 61, kNaN, 1.5, 2.00},
    {"an infinite day is a weekday", Example(), k0800, 61, kInfinity, 1.5, 2.00},
    {"a negative infinite day is a weekday", Example(), k0800, 61, -kInfinity, 1.5, 2.00},

    // Column choice.
    {"mark 2.5 picks column 2", Example(), k0800, 61, kWednesday, 2.5, 6.00},
    {"column 2 has its own weekend rate", Example(), k0800, 61, kSaturday, 2.5, 1.40},
    {"both marks equal: column 2 wins", WithMarks(1.5, 1.5), k0800, 61, kWednesday, 1.5, 6.00},
    {"a mark matching no column costs 0", Example(), k0800, 61, kWednesday, 3.7, 0},
    {"the match is exact", Example(), k0800, 61, kWednesday, 1.5000000000000002, 0},
    {"zone mark 0 costs 0", Example(), k0800, 61, kWednesday, 0, 0},
    {"zone mark 0 costs 0 even when a column's mark is 0", WithMarks(0, 2.5), k0800, 61, kWednesday,
     0, 0},
    {"zone mark -0 costs 0 too", WithMarks(-0.0, 2.5), k0800, 61, kWednesday, -0.0, 0},
    {"a NaN mark matches nothing", WithMarks(kNaN, 2.5), k0800, 61, kWednesday, kNaN, 0},
    {"a subnormal mark is no zero", WithMarks(DBL_TRUE_MIN, 2.5), k0800, 61, kWednesday,
     DBL_TRUE_MIN, 2.00},
    {"a negative mark matches like any other", WithMarks(-1.5, 2.5), k0800, 61, kWednesday, -1.5,
     2.00},
    {"a tariff never loaded prices nothing", TTariffParams{}, k0800, 61, kWednesday, 1.5, 0},

    // Charging steps.
    {"0 s costs 0", Example(), k0800, 0, kWednesday, 1.5, 0},
    {"1 s is one step", Example(), k0800, 1, kWednesday, 1.5, 1.00},
    {"60 s is one step", Example(), k0800, 60, kWednesday, 1.5, 1.00},
    {"120 s is two steps", Example(), k0800, 120, kWednesday, 1.5, 2.00},
    {"121 s is three steps", Example(), k0800, 121, kWednesday, 1.5, 3.00},
    {"-59 s rounds to 0 steps", Example(), k0800, -59, kWednesday, 1.5, 0},
    {"-60 s truncates to 0 steps", Example(), k0800, -60, kWednesday, 1.5, 0},
    {"-120 s truncates to -1 step", Example(), k0800, -120, kWednesday, 1.5, -1.00},
    {"RoundPeriod 30, 45 s: 2 steps, 1 minute", WithRoundPeriod(30), k0800, 45, kWednesday, 1.5,
     1.00},
    {"RoundPeriod 1, 90 s: 1.5 minutes", WithRoundPeriod(1), k0800, 90, kWednesday, 1.5, 1.50},
    {"RoundPeriod 1, 1 s: 1/60 minute", WithRoundPeriod(1), k0800, 1, kWednesday, 1.5, 0.02},
    {"RoundPeriod 3600, 1 s: 60 minutes", WithRoundPeriod(3600), k0800, 1, kWednesday, 1.5, 60.00},
    {"largest duration whose rounded-up sum does not wrap", Example(), k0800, 2147483588,
     kWednesday, 1.5, 35791394.00},
    {"the rounded-up sum wraps to a negative count", Example(), k0800, 2147483647, kWednesday, 1.5,
     -35791393.00},
    // 2^30 + 1 s plus a step of 2^30 - 1 wraps to -2^31 s: -2 steps, -2^31 s.
    {"a huge step wraps the sum to -2^31", WithRoundPeriod(1 << 30), k0800, (1 << 30) + 1,
     kWednesday, 1.5, -35791394.13},

    // Rounding to hundredths: ties go to the even hundredth.
    {"rate 0.125 for a minute: 12.5 to 0.12", WithFlatRate(0.125), k0800, 60, kWednesday, 1.5,
     0.12},
    {"rate 0.375 for a minute: 37.5 to 0.38", WithFlatRate(0.375), k0800, 60, kWednesday, 1.5,
     0.38},
    {"rate 0.125 for three minutes: 37.5 to 0.38", WithFlatRate(0.125), k0800, 180, kWednesday, 1.5,
     0.38},
    {"rate -0.125 for a minute: -12.5 to -0.12", WithFlatRate(-0.125), k0800, 60, kWednesday, 1.5,
     -0.12},
    // 0.015 is 0.01499999999999999944...: times 100 it is 1.5 in double, not in extended.
    {"extended keeps what a double product would lose", WithFlatRate(0.015), k0800, 60, kWednesday,
     1.5, 0.01},
    {"zero minutes at a negative rate cost +0", WithFlatRate(-1), k0800, 0, kWednesday, 1.5, 0},
    {"a subnormal rate costs 0", WithFlatRate(DBL_TRUE_MIN), k0800, 60, kWednesday, 1.5, 0},

    // Faults mended: no division by a zero step, no undefined integer conversion.
    {"RoundPeriod 0 charges 60 s steps", WithRoundPeriod(0), k0800, 61, kWednesday, 1.5, 2.00},
    {"RoundPeriod -5 charges 60 s steps", WithRoundPeriod(-5), k0800, 61, kWednesday, 1.5, 2.00},
    {"RoundPeriod -2^31 charges 60 s steps", WithRoundPeriod(INT32_MIN), k0800, 61, kWednesday, 1.5,
     2.00},
    {"a column set before any load is charged in 60 s steps", UnloadedWithColumn1(), k0800, 61,
     kWednesday, 1.5, 1.20},
    {"hundredths just inside 64 bits", WithFlatRate(92233720368547744.0), k0800, 60, kWednesday,
     1.5, 92233720368547744.0},
    {"hundredths beyond 64 bits: the unrounded cost", WithFlatRate(92233720368547760.0), k0800, 60,
     kWednesday, 1.5, 92233720368547760.0},
    {"negative hundredths beyond 64 bits", WithFlatRate(-92233720368547760.0), k0800, 60,
     kWednesday, 1.5, -92233720368547760.0},
    {"the largest rate for a minute", WithFlatRate(DBL_MAX), k0800, 60, kWednesday, 1.5, DBL_MAX},
    {"beyond the largest double: infinity", WithFlatRate(DBL_MAX), k0800, 120, kWednesday, 1.5,
     kInfinity},
    {"beyond the most negative double: -infinity", WithFlatRate(-DBL_MAX), k0800, 120, kWednesday,
     1.5, -kInfinity},
    {"an infinite rate costs infinity", WithFlatRate(kInfinity), k0800, 60, kWednesday, 1.5,
     kInfinity},
    {"a -infinite rate for -1 step costs infinity", WithFlatRate(-kInfinity), k0800, -120,
     kWednesday, 1.5, kInfinity},
    {"an infinite rate for 0 s is the default NaN", WithFlatRate(kInfinity), k0800, 0, kWednesday,
     1.5, Bits(0xFFF8000000000000)},
    {"a NaN rate passes through", WithFlatRate(Bits(0x7FF80000DEADBEEF)), k0800, 60, kWednesday,
     1.5, Bits(0x7FF80000DEADBEEF)},
    {"a signalling NaN rate comes out quiet", WithFlatRate(Bits(0xFFF0000000000001)), k0800, 60,
     kWednesday, 1.5, Bits(0xFFF8000000000001)},
};

// The usual row works out as (61 + 60 - 1) / 60 = 2 whole steps, 120 s or two minutes, at 1.0 a
// minute: 2.00.
TEST(CalcCallPrice, Cases) {
  for (const Case& row : kCases) {
    // A failure is reported under the row's name and the loop goes on, so one run shows every row
    // that differs.
    SCOPED_TRACE(row.Name);
    const double cost =
        CalcCallPrice(row.StartTime, row.Duration, row.Params, row.Day, row.ZoneMark);
    // Bits, not values: +0 and -0 differ, and so do NaN payloads.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(cost), std::bit_cast<std::uint64_t>(row.Expected))
        << cost << " expected " << row.Expected;
  }
}

// The same rows through the hardware path, where the day is a whole 32-bit number.
TEST(CalcCallPriceInFixedFpuState, Cases) {
  for (const Case& row : kCases) {
    // The range test comes first and guards the cast below, since converting an infinite or too
    // large double to a 32-bit integer is undefined; a NaN fails both comparisons and is skipped
    // as well. The second test leaves out days with a fraction, such as -0.5, which the cast would
    // silently truncate.
    if (!(row.Day >= INT32_MIN && row.Day <= INT32_MAX) || row.Day != std::trunc(row.Day)) continue;
    SCOPED_TRACE(row.Name);
    // Declared outside the block so that the result outlives the guard.
    double cost;
    {
      // The guard needs this block of its own: it is constructed before the call and gone before
      // the comparison and the formatting of a failure message.
      const FpuGuard fpu;
      cost = CalcCallPriceInFixedFpuState(row.StartTime, row.Duration, row.Params,
                                          static_cast<std::int32_t>(row.Day), row.ZoneMark);
    }
    // The expected bits are those of the other test, so both paths must agree to the last bit on
    // the rows they share.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(cost), std::bit_cast<std::uint64_t>(row.Expected))
        << cost << " expected " << row.Expected;
  }
}

// The period PricingPeriod names is the one CalcCallPrice charges: a probe
// column with the prices 1, 2, 3 and 4 at the weekend charges one minute at
// the number of its rate, for any boundaries, starts and days.
TEST(PricingPeriod, IsTheRateCalcCallPriceCharges) {
  tariff_test::RandomValues random(11);
  // Hours around the edges of the day and of the 32-bit product with 3600: 596523 * 3600 =
  // 2147482800 still fits, while 596524 * 3600 wraps to a negative number of seconds.
  const std::int32_t kBoundaries[] = {0, 1, 8, 20, 23, 24, -1, 30, 596523, 596524, INT32_MIN};
  for (int i = 0; i < 100000; ++i) {
    const tariff_test::RandomValues::RandomCall call = random.Call();
    TTariffParams params = Example();
    // Each rate is a different whole number, so the cost identifies the rate, and rounding to
    // hundredths leaves it exact. Column 2 keeps the mark 2.5, so zone 1.5 finds this column.
    params.Area[0] = TAreaTariff{1.5, 4, {1, 2, 3}};
    // Makes the 60 s call below exactly one step and one minute, whatever step the example has.
    params.RoundPeriod = 60;
    const auto pick = [&](std::int32_t fallback) {
      // Casting before taking the remainder keeps the index in 0 to 15 even for a negative
      // duration. Eleven of the sixteen values select a listed hour, the rest the fallback:
      // duration 20 gives index 4 and hour 23, duration 61 gives index 13 and the random hour. The
      // index depends on the duration alone, so all three boundaries of a call come from the list
      // or none does.
      const std::size_t at = static_cast<std::size_t>(call.Duration) % 16;
      return at < std::size(kBoundaries) ? kBoundaries[at] : fallback;
    };
    params.TimeBoundary1 = pick(call.Params.TimeBoundary1);
    // The flipped lowest bit counts only when the fallback is taken: 20 becomes 21.
    params.TimeBoundary2 = pick(call.Params.TimeBoundary2 ^ 1);
    params.TimeBoundary3 = pick(call.Params.TimeBoundary3);
    // The remainder keeps the sign of the start, so a negative start also gives a negative day;
    // the result stays within -99999 to 99999.
    const std::int32_t day = static_cast<std::int32_t>(call.StartTime % 100000);
    const double rate = CalcCallPrice(call.StartTime, 60, params, day, 1.5);
    // PricingPeriod is told the kind of day and does not work it out from a date, so the test
    // derives it from the same day that CalcCallPrice was given.
    const int period = PricingPeriod(
        params, call.StartTime, IsSaturdayOrSunday(day) ? DayKind::kWeekend : DayKind::kWeekday);
    // Period 0 stands for the weekend, whose probe price is 4; periods 1 to 3 equal their own
    // prices. The assertion ends the test at the first mismatch, and the message holds the inputs
    // needed to repeat it.
    ASSERT_EQ(period == 0 ? 4.0 : double(period), rate)
        << "call " << i << ": start " << call.StartTime << ", day " << day << ", boundaries "
        << params.TimeBoundary1 << " " << params.TimeBoundary2 << " " << params.TimeBoundary3;
  }
}

TEST(CalcCallPrice, FiniteInputsNeverGiveNaN) {
  tariff_test::RandomValues random(7);
  for (int i = 0; i < 200000; ++i) {
    // Not const, because the loops below replace rates in place.
    tariff_test::RandomValues::RandomCall call = random.Call();
    for (TAreaTariff& area : call.Params.Area) {
      // Only NaN and infinite rates are replaced. They have to go, because an infinite rate for
      // zero minutes is NaN and a NaN rate passes through to the cost, as the table shows.
      if (!std::isfinite(area.PriceWE)) area.PriceWE = random.Finite(-1074, 1023);
      for (double& price : area.Price) {
        if (!std::isfinite(price)) price = random.Finite(-1074, 1023);
      }
    }
    const double cost =
        CalcCallPrice(call.StartTime, call.Duration, call.Params, call.Day, call.ZoneMark);
    // An infinite cost is accepted: large finite rates may overflow, as DBL_MAX for two minutes
    // does.
    ASSERT_FALSE(std::isnan(cost)) << "call " << i;
  }
}

}  // namespace
}  // namespace zp

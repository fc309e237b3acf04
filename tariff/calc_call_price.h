// The price of one call under a tariff.
#pragma once

#include <cstdint>

#include "tariff/holiday_calendar.h"
#include "tariff/tariff_params.h"

namespace zp {

// The charging step used when a tariff's own `RoundPeriod` is 0 or negative.
inline constexpr std::int32_t kDefaultRoundPeriod = 60;

// Cost of one call, in currency units: a whole number of hundredths, or 0 when
// the tariff does not price the call.
//
// StartTime: seconds since midnight. Duration: seconds. Day: whole days since
// 30 December 1899 (day 0 is a Saturday); a fraction is ignored, as in a
// date-time's date part. ZoneMark: the host's price of the call's zone, used
// only to pick the column whose `MarkPrice` equals it exactly (column 2 when
// both do).
//
// The call is charged at one rate, fixed by its date (Saturday and Sunday take
// `PriceWE`) or else by the day period its start time falls in, for its duration
// rounded up to whole steps of `RoundPeriod` seconds; the cost is rounded to
// hundredths with ties to even.
//
// No input is an error. Integer arithmetic on the tariff's hours, the duration
// and the step wraps modulo 2^32. A zone mark of 0, one that matches no column,
// or a NaN costs 0. A `RoundPeriod` of 0 or less charges steps of
// `kDefaultRoundPeriod` seconds. A NaN or infinite day counts as a weekday.
// Finite inputs never give a NaN; a cost too large for 64-bit hundredths is
// returned unrounded (infinity when beyond a double), and a non-finite rate
// gives infinity or NaN.
//
// The result is the same bit for bit on every build and whatever the state of
// the floating-point unit (precision control, rounding mode): no floating-point
// rounding is left to the hardware. Pure: reads only its arguments, allocates
// nothing, keeps no state; any thread may call it. `Params` is the caller's own
// copy and is only read.
double CalcCallPrice(std::int32_t StartTime, std::int32_t Duration, const TTariffParams& Params,
                     double Day, double ZoneMark);

// CalcCallPrice under an office calendar: the weekend price goes to the days
// IsWeekendUnder(Calendar, day) names, for the whole part of `Day`; a NaN or
// infinite day is a weekday, and a day beyond the 64-bit range counts only
// by its weekday. Under an empty calendar, the same bits as CalcCallPrice.
double CalcCallPrice(std::int32_t StartTime, std::int32_t Duration, const TTariffParams& Params,
                     double Day, double ZoneMark, const HolidayCalendar& Calendar);

// Which price of its column a call's day takes.
enum class DayKind { kWeekday, kWeekend };

// The rate CalcCallPrice charges a call starting at `StartTime` on a day of
// `Kind` by: 0 for a weekend day (the weekend price), else the day period 1,
// 2 or 3 its start falls in, by the same ordered tests of the boundaries
// (their seconds wrapping as the pricing's do). For those that count calls by
// period. Pure; any thread, any floating-point state.
int PricingPeriod(const TTariffParams& Params, std::int32_t StartTime, DayKind Kind);
// The column CalcCallPrice charges a call of zone `ZoneMark` by: 1 or 2, or 0
// when the tariff does not price it (a zero or NaN mark, or one that equals
// neither column's `MarkPrice`); 2 when both columns' marks equal it. For
// those that count calls by column. Pure; any thread, any floating-point state.
int PricingColumn(const TTariffParams& Params, double ZoneMark);

// CalcCallPrice for a whole day number, with the same result bit for bit, at
// the speed of the hardware: on x86 the extended steps run on the x87. Valid
// only while the calling thread's floating-point unit is in the plug-in's
// fixed state (x87 at 64-bit precision, rounding to nearest, every exception
// masked); under any other state the cost may differ. Where there is no x87
// it is CalcCallPrice itself and any state will do. Pure; any thread.
double CalcCallPriceInFixedFpuState(std::int32_t StartTime, std::int32_t Duration,
                                    const TTariffParams& Params, std::int32_t Day, double ZoneMark);

// The same, for a day whose kind the caller has found (a Saturday or Sunday
// by the day number, or a calendar's holiday, is kWeekend).
double CalcCallPriceInFixedFpuState(std::int32_t StartTime, std::int32_t Duration,
                                    const TTariffParams& Params, DayKind Kind, double ZoneMark);

}  // namespace zp

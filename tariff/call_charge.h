// What both ways of pricing share: the column, the rate and the charged
// seconds of one call, in integer arithmetic only. Private to the tariff.
#pragma once

#include <bit>
#include <cstdint>

#include "tariff/calc_call_price.h"
#include "tariff/holiday_calendar.h"
#include "tariff/tariff_params.h"

namespace zp::call_charge {

inline constexpr std::int32_t kSecondsPerHour = 3600;

// Tariffs are not validated, so hours and steps may be anything: the sums and
// products wrap as 32-bit two's complement instead of overflowing.
[[gnu::always_inline]] inline std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

[[gnu::always_inline]] inline std::int32_t WrappingMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Equality of two doubles as a comparison instruction gives it in its default
// state (+0 equals -0, a NaN equals nothing), from the bits: a processor set
// to read denormals as zero would find a subnormal mark equal to 0.
[[gnu::always_inline]] inline bool IsZero(double value) {
  return (std::bit_cast<std::uint64_t>(value) << 1) == 0;
}

[[gnu::always_inline]] inline bool SameDouble(double a, double b) {
  constexpr std::uint64_t kMagnitude = ~(std::uint64_t{1} << 63);
  constexpr std::uint64_t kInfinity = std::uint64_t{0x7FF} << 52;
  const auto a_bits = std::bit_cast<std::uint64_t>(a);
  const auto b_bits = std::bit_cast<std::uint64_t>(b);
  if (a_bits == b_bits) return (a_bits & kMagnitude) <= kInfinity;
  return ((a_bits | b_bits) & kMagnitude) == 0;
}

// Period 1, 2 or 3 by the ordered tests that give any boundaries a meaning.
[[gnu::always_inline]] inline int DayPeriod(std::int32_t start_time, const TTariffParams& params) {
  const std::int32_t s1 = WrappingMul(params.TimeBoundary1, kSecondsPerHour);
  const std::int32_t s2 = WrappingMul(params.TimeBoundary2, kSecondsPerHour);
  const std::int32_t s3 = WrappingMul(params.TimeBoundary3, kSecondsPerHour);
  if (s1 <= start_time && start_time < s2) return 1;
  if (s2 <= start_time && start_time < s3) return 2;
  return 3;
}

// The column that prices a zone: 0 for none (a zero or NaN mark, or one that
// equals neither column's), 2 when both columns' marks equal it.
[[gnu::always_inline]] inline int Column(const TTariffParams& params, double zone_mark) {
  if (IsZero(zone_mark)) return 0;
  int column = 0;
  if (SameDouble(zone_mark, params.Area[0].MarkPrice)) column = 1;
  if (SameDouble(zone_mark, params.Area[1].MarkPrice)) column = 2;
  return column;
}

[[gnu::always_inline]] inline double Rate(const TTariffParams& params, int column, bool weekend,
                                          std::int32_t start_time) {
  const TAreaTariff& area = params.Area[column - 1];
  return weekend ? area.PriceWE : area.Price[DayPeriod(start_time, params) - 1];
}

// The duration rounded up to whole steps, in seconds. Loading never leaves a
// step below 1; a column set in the dialog before any load still has the
// zero-filled 0.
[[gnu::always_inline]] inline std::int32_t ChargedSeconds(const TTariffParams& params,
                                                          std::int32_t duration) {
  const std::int32_t step = params.RoundPeriod > 0 ? params.RoundPeriod : kDefaultRoundPeriod;
  const std::int32_t units = WrappingAdd(duration, step - 1) / step;
  return WrappingMul(units, step);
}

}  // namespace zp::call_charge

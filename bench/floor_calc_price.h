// The floor the plug-in's CalcPrice is measured against, shared by the Linux
// and the Windows benchmarks: the same work done in the cheapest way the
// hardware allows, and nothing else. It copies only the tariff's numbers,
// saves and restores the x87 control word around the same exact x87 steps
// (64-bit precision, rounding to nearest), takes the weekday in integers and
// rounds the hundredths with fistp; no libm call, no lock, no guard of MXCSR.
// Its calendar variant looks the day up in the same compiled calendar the
// plug-in holds, one word per day. x86 only. Also the calls both are timed on.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugin/call_record.h"
#include "settings/holidays_section.h"
#include "tariff/calc_call_price.h"
#include "tariff/holiday_calendar.h"
#include "tariff/tariff_params.h"
#include "tests/support/example_tariff.h"

namespace zp::bench {

// The numbers of a tariff, without the titles.
struct FloorTariff {
  std::int32_t TimeBoundary1, TimeBoundary2, TimeBoundary3;
  TAreaTariff Area[kColumnCount];
  std::int32_t RoundPeriod;
};

inline FloorTariff g_floor_tariff;
inline std::unique_ptr<CalendarBits> g_floor_calendar;

// The tariff both are timed on: the example settings file, which the
// plug-in loads, and its numbers, which the floor copies.
inline constexpr const char* kBenchTariffIni = test::kExampleTariffIni;

// A calendar of 40 dates: Russia's 14 fixed public holidays, 20 holidays of
// single years and 6 moved workdays, some of them on the days the calls
// are dated (15 to 28 March 2023).
inline constexpr char kBenchCalendarIni[] =
    "[Holidays]\n"
    "Days=01.01,02.01,03.01,04.01,05.01,06.01,07.01,08.01,23.02,08.03,01.05,09.05,12.06,04.11\n"
    "Days1=24.02.2023,16.03.2023,21.03.2023,27.03.2023,08.05.2023,06.11.2023,29.12.2023\n"
    "Days2=29.04.2024,30.04.2024,10.05.2024,30.12.2024,31.12.2024\n"
    "Days3=02.05.2025,08.05.2025,13.06.2025,03.11.2025,31.12.2025\n"
    "Days4=09.01.2026,09.03.2026,11.05.2026\n"
    "Workdays=18.03.2023,25.03.2023,27.04.2024,02.11.2024,28.12.2024,01.11.2025\n";

inline HolidayCalendar BenchCalendar() { return ReadHolidaysFromText(kBenchCalendarIni).calendar; }

inline TTariffParams BenchTariff() { return test::ExampleTariff(); }

inline void SetFloorTariff(const TTariffParams& params, const HolidayCalendar& calendar = {}) {
  g_floor_tariff = {params.TimeBoundary1,
                    params.TimeBoundary2,
                    params.TimeBoundary3,
                    {params.Area[0], params.Area[1]},
                    params.RoundPeriod};
  g_floor_calendar = CompileCalendar(calendar);
}

template <bool kWithCalendar>
[[gnu::always_inline]] inline std::int32_t FloorPrice(void* call, const double* zone_mark) {
  constexpr std::uint16_t kExtendedNearest = 0x037F;
  std::uint16_t host_control;
  asm volatile("fnstcw %0" : "=m"(host_control));
  if (host_control != kExtendedNearest) asm volatile("fldcw %0" : : "m"(kExtendedNearest));
  const FloorTariff p = g_floor_tariff;
  auto* r = static_cast<unsigned char*>(call);
  const std::int32_t start = ReadInt32LE(r + TCallRecord::kCallStartTime);
  const std::int32_t duration = ReadInt32LE(r + TCallRecord::kCallDuration);
  const std::int32_t day = ReadInt32LE(r + TCallRecord::kCallDay);
  const double zone = *zone_mark;
  double cost = 0;
  int column = 0;
  if (zone != 0) {
    if (zone == p.Area[0].MarkPrice) column = 1;
    if (zone == p.Area[1].MarkPrice) column = 2;
  }
  if (column != 0) {
    const TAreaTariff& area = p.Area[column - 1];
    const std::int32_t s1 = p.TimeBoundary1 * 3600, s2 = p.TimeBoundary2 * 3600,
                       s3 = p.TimeBoundary3 * 3600;
    const int period = (s1 <= start && start < s2) ? 0 : (s2 <= start && start < s3) ? 1 : 2;
    bool weekend;
    if (kWithCalendar) {
      const CalendarWord* words = g_floor_calendar->Words.data();
      weekend = IsWeekendInBits(day, [words](std::size_t i) { return words[i]; });
    } else {
      std::int32_t weekday = day % 7;
      if (weekday < 0) weekday += 7;
      weekend = weekday <= 1;
    }
    const double rate = weekend ? area.PriceWE : area.Price[period];
    const std::int32_t units = (duration + p.RoundPeriod - 1) / p.RoundPeriod;
    double minutes;
    asm("fstpl %0"
        : "=m"(minutes)
        : "t"(static_cast<long double>(units * p.RoundPeriod) / 60.0L)
        : "st");
    const long double h = static_cast<long double>(minutes) * rate * 100.0L;
    std::int64_t whole;
    asm("fistpll %0" : "=m"(whole) : "t"(h) : "st");
    asm("fstpl %0" : "=m"(cost) : "t"(static_cast<long double>(whole) / 100.0L) : "st");
  }
  WriteDoubleLE(r + TCallRecord::kCallCost, cost);
  if (host_control != kExtendedNearest) asm volatile("fldcw %0" : : "m"(host_control));
  return 0;
}

[[gnu::noinline]] inline std::int32_t FloorCalcPrice(void* call, const double* zone_mark) {
  return FloorPrice<false>(call, zone_mark);
}

// Under the calendar SetFloorTariff was given, which must not be empty.
[[gnu::noinline]] inline std::int32_t FloorCalcPriceWithCalendar(void* call,
                                                                 const double* zone_mark) {
  return FloorPrice<true>(call, zone_mark);
}

// A spread of calls across periods, weekends and both columns.
struct BenchCall {
  unsigned char Record[128];
  double Zone;
};

inline std::vector<BenchCall> MakeBenchCalls() {
  std::vector<BenchCall> calls(1024);
  unsigned seed = 12345;
  for (BenchCall& c : calls) {
    std::memset(c.Record, 0, sizeof c.Record);
    seed = seed * 1103515245u + 12345u;
    WriteInt32LE(c.Record + TCallRecord::kCallDay, 45000 + (seed >> 16) % 14);
    seed = seed * 1103515245u + 12345u;
    WriteInt32LE(c.Record + TCallRecord::kCallStartTime, (seed >> 8) % 86400);
    seed = seed * 1103515245u + 12345u;
    WriteInt32LE(c.Record + TCallRecord::kCallDuration, (seed >> 8) % 3600);
    c.Zone = (seed & 1) ? 1.5 : 2.5;
  }
  return calls;
}

inline double CostOf(const BenchCall& c) { return ReadDoubleLE(c.Record + TCallRecord::kCallCost); }

// Empty when every call holds the cost CalcCallPrice gives it under the
// bench tariff (and `calendar`), bit for bit; else which call does not.
inline std::string WrongCost(const std::vector<BenchCall>& calls,
                             const HolidayCalendar& calendar = {}) {
  const TTariffParams tariff = BenchTariff();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const unsigned char* r = calls[i].Record;
    const double expected = CalcCallPrice(
        ReadInt32LE(r + TCallRecord::kCallStartTime), ReadInt32LE(r + TCallRecord::kCallDuration),
        tariff, ReadInt32LE(r + TCallRecord::kCallDay), calls[i].Zone, calendar);
    if (std::bit_cast<std::uint64_t>(CostOf(calls[i])) != std::bit_cast<std::uint64_t>(expected)) {
      char text[128];
      std::snprintf(text, sizeof text, "call %u costs %.17g, CalcCallPrice gives %.17g",
                    static_cast<unsigned>(i), CostOf(calls[i]), expected);
      return text;
    }
  }
  return {};
}

}  // namespace zp::bench

#include "tools/zonepricer/tariff_probe.h"

#include <cstdint>
#include <vector>

#include "plugin/call_record.h"
#include "tariff/calc_call_price.h"

namespace zp::tool {
namespace {

// As a host's record: room beyond the fields the plug-in knows.
constexpr std::size_t kRecordBytes = 256;

// 2023-03-15, a Wednesday, and the Saturday after it.
constexpr std::int32_t kWeekday = 45000;
constexpr std::int32_t kSaturday = 45003;

double PluginCost(CalcPriceFn calc_price, std::int32_t day, std::int32_t start,
                  std::int32_t duration, double zone) {
  unsigned char record[kRecordBytes] = {};
  WriteInt32LE(record + TCallRecord::kCallDay, day);
  WriteInt32LE(record + TCallRecord::kCallDuration, duration);
  WriteInt32LE(record + TCallRecord::kCallStartTime, start);
  calc_price(record, &zone);
  return ReadDoubleLE(record + TCallRecord::kCallCost);
}

}  // namespace

bool PricesLike(CalcPriceFn calc_price, const TTariffParams& tariff, const TTariffParams& other) {
  std::vector<std::int32_t> starts = {0, 86399};
  std::vector<double> zones;
  for (const TTariffParams* p : {&tariff, &other}) {
    for (const std::int32_t hour : {p->TimeBoundary1, p->TimeBoundary2, p->TimeBoundary3}) {
      // In range only: a boundary outside the day moves no call.
      if (hour < 0 || hour > 24) continue;
      if (hour > 0) starts.push_back(hour * 3600 - 1);
      if (hour < 24) starts.push_back(hour * 3600);
    }
    for (const TAreaTariff& area : p->Area) zones.push_back(area.MarkPrice);
  }
  // One step shows the step; ten hours show a rate to a millionth.
  const std::int32_t durations[] = {1, 36000};
  for (const double zone : zones) {
    for (const std::int32_t day : {kWeekday, kSaturday}) {
      for (const std::int32_t start : starts) {
        for (const std::int32_t duration : durations) {
          const double expected = CalcCallPrice(start, duration, tariff, day, zone);
          const double got = PluginCost(calc_price, day, start, duration, zone);
          if (!(expected == got)) return false;
        }
      }
    }
  }
  return true;
}

}  // namespace zp::tool

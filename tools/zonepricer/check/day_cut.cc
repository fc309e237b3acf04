#include "tools/zonepricer/check/day_cut.h"

#include <algorithm>
#include <cstdio>

#include "tariff/calc_call_price.h"
#include "tools/zonepricer/system/messages.h"

namespace zp::tool {
namespace {

constexpr std::int32_t kSecondsPerDay = 86400;
constexpr std::int32_t kSecondsPerHour = 3600;

// Period of a weekday call starting at `start`, asked of the pricing itself:
// a probe tariff with the same boundaries charges one minute at 1, 2 or 3.
int PeriodAt(const TTariffParams& params, std::int32_t start) {
  constexpr double kWednesday = 45000;
  TTariffParams probe = params;
  probe.Area[0] = TAreaTariff{1, 0, {1, 2, 3}};
  probe.Area[1] = TAreaTariff{};
  probe.RoundPeriod = 60;
  return static_cast<int>(CalcCallPrice(start, 60, probe, kWednesday, 1));
}

// The boundary in seconds as the pricing compares it: the 32-bit product,
// wrapped.
std::int32_t BoundarySeconds(std::int32_t hours) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(hours) *
                                   static_cast<std::uint32_t>(kSecondsPerHour));
}

}  // namespace

DayCut CutDay(const TTariffParams& params) {
  // The period can change only where a call's start meets a boundary.
  std::vector<std::int32_t> cuts = {0};
  for (std::int32_t hours : {params.TimeBoundary1, params.TimeBoundary2, params.TimeBoundary3}) {
    const std::int32_t s = BoundarySeconds(hours);
    if (s > 0 && s < kSecondsPerDay) cuts.push_back(s);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  struct Stretch {
    int period;
    TimeRange range;
  };
  std::vector<Stretch> stretches;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const std::int32_t end = i + 1 < cuts.size() ? cuts[i + 1] : kSecondsPerDay;
    const int period = PeriodAt(params, cuts[i]);
    if (!stretches.empty() && stretches.back().period == period) {
      stretches.back().range.end = end;
    } else {
      stretches.push_back({period, {cuts[i], end}});
    }
  }
  // A period on both sides of midnight is one stretch that runs past it.
  if (stretches.size() > 1 && stretches.front().period == stretches.back().period) {
    stretches.back().range.end = stretches.front().range.end;
    stretches.erase(stretches.begin());
  }
  DayCut day;
  for (const Stretch& s : stretches) day[s.period - 1].push_back(s.range);
  for (auto& ranges : day) {
    std::sort(ranges.begin(), ranges.end(),
              [](const TimeRange& a, const TimeRange& b) { return a.begin < b.begin; });
  }
  return day;
}

std::string FormatTimeOfDay(std::int32_t seconds) {
  char buffer[16];
  const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (s == 0) {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", h, m);
  } else {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, m, s);
  }
  return buffer;
}

std::string DescribeDayCut(const DayCut& day) {
  std::string out;
  for (int p = 0; p < kPeriodCount; ++p) {
    if (p > 0) out += ", ";
    // One text for a period without hours: languages word "never comes"
    // each their own way.
    if (day[p].empty()) {
      out += Fill(Tr("period {1} never"), {std::to_string(p + 1)});
      continue;
    }
    out += Fill(Tr("period {1} "), {std::to_string(p + 1)});
    for (std::size_t r = 0; r < day[p].size(); ++r) {
      if (r > 0) out += Tr(" and ");
      out += FormatTimeOfDay(day[p][r].begin) + "-" + FormatTimeOfDay(day[p][r].end);
    }
  }
  return out;
}

}  // namespace zp::tool

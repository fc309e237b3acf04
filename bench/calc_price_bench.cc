// CalcPrice as a host calls it, against a floor that does the same work in
// the cheapest way the hardware allows: copy the tariff, compute in x87
// long double. Run: build/bin/calc_price_bench
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugin/call_record.h"
#include "tariff/tariff_params.h"

namespace {

using CalcPriceFn = std::int32_t (*)(void*, const double*);
using InitFn = std::int32_t (*)(const char*, std::int32_t);

const char kTariff[] =
    "[Parameters]\nTimeBoundary1=8\nTimeBoundary2=20\nTimeBoundary3=23\nRoundPeriod=60\n"
    "[Area1]\nMarkPrice=1.5\nPriceWE=0.5\nPrice1=1\nPrice2=0.8\nPrice3=0.6\n"
    "[Area2]\nMarkPrice=2.5\nPriceWE=1.2\nPrice1=2.4\nPrice2=1.9\nPrice3=1.5\n";

std::string SettingsFolder() {
  static const std::string folder = [] {
    auto dir = std::filesystem::temp_directory_path() / "zp-bench";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "ZonePricer.ini") << kTariff;
    return dir.string();
  }();
  return folder;
}

struct Plugin {
  void* handle;
  CalcPriceFn calc;
  InitFn init;
};

const Plugin& LoadedPlugin() {
  static const Plugin plugin = [] {
    void* h = dlopen(ZP_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
      std::fprintf(stderr, "%s\n", dlerror());
      std::exit(1);
    }
    Plugin p{h, reinterpret_cast<CalcPriceFn>(dlsym(h, "CalcPrice")),
             reinterpret_cast<InitFn>(dlsym(h, "Init"))};
    p.init(SettingsFolder().c_str(), 0);
    return p;
  }();
  return plugin;
}

// A spread of calls across periods, weekends and both columns.
struct Call {
  unsigned char record[128];
  double zone;
};

std::vector<Call> MakeCalls() {
  std::vector<Call> calls(1024);
  unsigned seed = 12345;
  for (auto& c : calls) {
    std::memset(c.record, 0, sizeof c.record);
    seed = seed * 1103515245u + 12345u;
    zp::WriteInt32LE(c.record + zp::TCallRecord::kCallDay, 45000 + (seed >> 16) % 14);
    seed = seed * 1103515245u + 12345u;
    zp::WriteInt32LE(c.record + zp::TCallRecord::kCallStartTime, (seed >> 8) % 86400);
    seed = seed * 1103515245u + 12345u;
    zp::WriteInt32LE(c.record + zp::TCallRecord::kCallDuration, (seed >> 8) % 3600);
    c.zone = (seed & 1) ? 1.5 : 2.5;
  }
  return calls;
}

void BM_DlopenInit(benchmark::State& state) {
  const std::string folder = SettingsFolder();
  for (auto _ : state) {
    // Registered first, before anything keeps the library loaded, so every
    // round maps and initialises it afresh.
    void* h = dlopen(ZP_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    auto init = reinterpret_cast<InitFn>(dlsym(h, "Init"));
    init(folder.c_str(), 0);
    dlclose(h);
  }
}
BENCHMARK(BM_DlopenInit);

zp::TTariffParams g_floor_tariff;

// The floor: a copy of the tariff record and the arithmetic in hardware
// extended precision, nothing else.
__attribute__((noinline)) std::int32_t FloorCalcPrice(void* call, const double* zone_mark) {
  const zp::TTariffParams p = g_floor_tariff;
  auto* r = static_cast<unsigned char*>(call);
  const std::int32_t start = zp::ReadInt32LE(r + zp::TCallRecord::kCallStartTime);
  const std::int32_t duration = zp::ReadInt32LE(r + zp::TCallRecord::kCallDuration);
  const double day = zp::ReadInt32LE(r + zp::TCallRecord::kCallDay);
  const double zone = *zone_mark;
  double cost = 0;
  int column = 0;
  if (zone != 0) {
    if (zone == p.Area[0].MarkPrice) column = 1;
    if (zone == p.Area[1].MarkPrice) column = 2;
  }
  if (column != 0) {
    const auto& area = p.Area[column - 1];
    const std::int32_t s1 = p.TimeBoundary1 * 3600, s2 = p.TimeBoundary2 * 3600,
                       s3 = p.TimeBoundary3 * 3600;
    const int period = (s1 <= start && start < s2) ? 0 : (s2 <= start && start < s3) ? 1 : 2;
    const double wd = std::fmod(day, 7.0);
    const bool weekend = wd == 0 || wd == 1;
    const double rate = weekend ? area.PriceWE : area.Price[period];
    const std::int32_t units = (duration + p.RoundPeriod - 1) / p.RoundPeriod;
    const double minutes = static_cast<long double>(units * p.RoundPeriod) / 60.0L;
    const long double h = static_cast<long double>(minutes) * rate * 100.0L;
    cost = static_cast<double>(static_cast<long double>(std::llrintl(h)) / 100.0L);
  }
  zp::WriteDoubleLE(r + zp::TCallRecord::kCallCost, cost);
  return 0;
}

template <bool kFloor>
void BM_Price(benchmark::State& state) {
  const Plugin& plugin = LoadedPlugin();
  if (kFloor) {
    std::memset(&g_floor_tariff, 0, sizeof g_floor_tariff);
    g_floor_tariff.TimeBoundary1 = 8;
    g_floor_tariff.TimeBoundary2 = 20;
    g_floor_tariff.TimeBoundary3 = 23;
    g_floor_tariff.RoundPeriod = 60;
    g_floor_tariff.Area[0] = {1.5, 0.5, {1, 0.8, 0.6}};
    g_floor_tariff.Area[1] = {2.5, 1.2, {2.4, 1.9, 1.5}};
  }
  std::vector<Call> calls = MakeCalls();
  std::size_t i = 0;
  for (auto _ : state) {
    Call& c = calls[i++ & 1023];
    if (kFloor) {
      FloorCalcPrice(c.record, &c.zone);
    } else {
      plugin.calc(c.record, &c.zone);
    }
    benchmark::DoNotOptimize(c.record[zp::TCallRecord::kCallCost]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_Price, true)->Name("Floor_copy_and_long_double");
BENCHMARK_TEMPLATE(BM_Price, false)->Name("CalcPrice");
BENCHMARK_TEMPLATE(BM_Price, false)
    ->Name("CalcPrice_threads")
    ->Threads(1)
    ->Threads(2)
    ->Threads(4)
    ->Threads(8)
    ->UseRealTime();


}  // namespace

BENCHMARK_MAIN();

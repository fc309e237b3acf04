// CalcPrice as a host calls it, through the loaded library, against a floor
// that does the same work in the cheapest way the hardware allows
// (floor_calc_price.h). Every round checks, after timing, that both gave
// each call the cost CalcCallPrice gives it, bit for bit.
// Run: build-bench/bin/calc_price_bench
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/floor_calc_price.h"
#include "plugin/call_record.h"
#include "tariff/calc_call_price.h"
#include "tariff/holiday_calendar.h"
#include "tariff/tariff_params.h"

namespace {

using zp::bench::TBenchCall;
using CalcPriceFn = std::int32_t (*)(void*, const double*);
using InitFn = std::int32_t (*)(const char*, std::int32_t);

std::string WriteSettings(const char* name, const std::string& text) {
  auto dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "ZonePricer.ini") << text;
  return dir.string();
}

std::string SettingsFolder() {
  static const std::string folder = WriteSettings("zp-bench", zp::bench::kBenchTariffIni);
  return folder;
}

std::string CalendarSettingsFolder() {
  static const std::string folder = WriteSettings(
      "zp-bench-calendar", std::string(zp::bench::kBenchTariffIni) + zp::bench::kBenchCalendarIni);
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

// Each benchmark loads its own tariff: without a calendar, or with the
// 40-date one (the floor then looks up the same calendar).
template <bool kFloor, bool kCalendar>
void BM_Price(benchmark::State& state) {
  const Plugin& plugin = LoadedPlugin();
  const zp::THolidayCalendar calendar =
      kCalendar ? zp::bench::BenchCalendar() : zp::THolidayCalendar{};
  // Every thread loads it before it prices: loading the same file twice changes nothing.
  plugin.init((kCalendar ? CalendarSettingsFolder() : SettingsFolder()).c_str(), 0);
  if (kFloor) zp::bench::SetFloorTariff(zp::bench::BenchTariff(), calendar);
  const auto floor = kCalendar ? zp::bench::FloorCalcPriceWithCalendar : zp::bench::FloorCalcPrice;
  std::vector<TBenchCall> calls = zp::bench::MakeBenchCalls();
  std::size_t i = 0;
  for (auto _ : state) {
    TBenchCall& c = calls[i++ & 1023];
    if (kFloor) {
      floor(c.Record, &c.Zone);
    } else {
      plugin.calc(c.Record, &c.Zone);
    }
    benchmark::DoNotOptimize(c.Record[zp::TCallRecord::kCallCost]);
  }
  state.SetItemsProcessed(state.iterations());
  if (i < calls.size()) {
    for (TBenchCall& c : calls) kFloor ? floor(c.Record, &c.Zone) : plugin.calc(c.Record, &c.Zone);
  }
  if (const std::string wrong = zp::bench::WrongCost(calls, calendar); !wrong.empty())
    state.SkipWithError(wrong.c_str());
}
BENCHMARK_TEMPLATE(BM_Price, true, false)->Name("Floor_same_x87_steps");
BENCHMARK_TEMPLATE(BM_Price, false, false)->Name("CalcPrice");
BENCHMARK_TEMPLATE(BM_Price, true, true)->Name("Floor_with_calendar");
BENCHMARK_TEMPLATE(BM_Price, false, true)->Name("CalcPrice_with_calendar");
BENCHMARK_TEMPLATE(BM_Price, false, false)
    ->Name("CalcPrice_threads")
    ->Threads(1)
    ->Threads(2)
    ->Threads(4)
    ->Threads(8)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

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
#include "tariff/tariff_params.h"

namespace {

using zp::bench::TBenchCall;
using CalcPriceFn = std::int32_t (*)(void*, const double*);
using InitFn = std::int32_t (*)(const char*, std::int32_t);

std::string SettingsFolder() {
  static const std::string folder = [] {
    auto dir = std::filesystem::temp_directory_path() / "zp-bench";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "ZonePricer.ini") << zp::bench::kBenchTariffIni;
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

template <bool kFloor>
void BM_Price(benchmark::State& state) {
  const Plugin& plugin = LoadedPlugin();
  zp::bench::SetFloorTariff(zp::bench::BenchTariff());
  std::vector<TBenchCall> calls = zp::bench::MakeBenchCalls();
  std::size_t i = 0;
  for (auto _ : state) {
    TBenchCall& c = calls[i++ & 1023];
    if (kFloor) {
      zp::bench::FloorCalcPrice(c.Record, &c.Zone);
    } else {
      plugin.calc(c.Record, &c.Zone);
    }
    benchmark::DoNotOptimize(c.Record[zp::TCallRecord::kCallCost]);
  }
  state.SetItemsProcessed(state.iterations());
  if (i < calls.size()) {
    for (TBenchCall& c : calls)
      kFloor ? zp::bench::FloorCalcPrice(c.Record, &c.Zone) : plugin.calc(c.Record, &c.Zone);
  }
  if (const std::string wrong = zp::bench::WrongCost(calls); !wrong.empty())
    state.SkipWithError(wrong.c_str());
}
BENCHMARK_TEMPLATE(BM_Price, true)->Name("Floor_same_x87_steps");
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

// CalcPrice of ZonePricer.dll, called through its stdcall export as the
// 32-bit Windows host calls it, against the floor of floor_calc_price.h
// compiled into this program for the same processor, without a calendar and
// with the 40-date one (the floor then looks up the same calendar); then
// CalcPrice on 1 and on 8 threads. Checks, after timing, that both gave every call the cost
// CalcCallPrice gives it, bit for bit. Prints nanoseconds per call and the
// ratios. Run under Wine by bench/windows_price_bench.sh.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/floor_calc_price.h"
#include "plugin/call_record.h"
#include "tariff/calc_call_price.h"
#include "tariff/holiday_calendar.h"

namespace {

using zp::bench::TBenchCall;
using TCalcPrice = std::int32_t(__stdcall*)(void*, const double*);
using TInit = std::int32_t(__stdcall*)(const char*, std::int32_t);

constexpr int kCallsPerRound = 4000000;
constexpr int kRounds = 7;

// Nanoseconds per call of one round.
template <typename TPrice>
double RoundNanoseconds(std::vector<TBenchCall>& calls, TPrice price) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCallsPerRound; ++i) {
    TBenchCall& c = calls[i & 1023];
    price(c.Record, &c.Zone);
  }
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  return took.count() / kCallsPerRound;
}

// Calls per second of CalcPrice on `threads` threads at once, each on its own calls.
double CallsPerSecond(TCalcPrice calc, int threads) {
  std::vector<std::vector<TBenchCall>> calls(threads, zp::bench::MakeBenchCalls());
  double best = 0;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
      running.emplace_back([&, t] {
        for (int i = 0; i < kCallsPerRound; ++i) {
          TBenchCall& c = calls[t][i & 1023];
          calc(c.Record, &c.Zone);
        }
      });
    }
    for (std::thread& thread : running) thread.join();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::max(best, threads * static_cast<double>(kCallsPerRound) / took.count());
  }
  return best;
}

bool CostsAreRight(const std::vector<TBenchCall>& calls, const char* what,
                   const zp::THolidayCalendar& calendar = {}) {
  const std::string wrong = zp::bench::WrongCost(calls, calendar);
  if (!wrong.empty()) std::fprintf(stderr, "%s: %s\n", what, wrong.c_str());
  return wrong.empty();
}

// A folder under the temporary folder holding `text` as its settings file.
std::string SettingsFolder(const char* name, const std::string& text) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + name;
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string settings = folder + "\\ZonePricer.ini";
  if (FILE* f = std::fopen(settings.c_str(), "wb")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  return folder;
}

}  // namespace

int main() {
  const std::string folder = SettingsFolder("zp-dll-bench", zp::bench::kBenchTariffIni);
  const std::string calendar_folder =
      SettingsFolder("zp-dll-bench-calendar",
                     std::string(zp::bench::kBenchTariffIni) + zp::bench::kBenchCalendarIni);
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string path = exe;
  path = path.substr(0, path.find_last_of('\\') + 1) + "ZonePricer.dll";
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load %s\n", path.c_str());
    return 2;
  }
  const auto calc =
      reinterpret_cast<TCalcPrice>(reinterpret_cast<void*>(GetProcAddress(module, "CalcPrice")));
  const auto init =
      reinterpret_cast<TInit>(reinterpret_cast<void*>(GetProcAddress(module, "Init")));
  // The four are timed in turn, round after round, each after loading its
  // own tariff, so that a change of the machine's load meets them all alike;
  // each gets the best of its rounds.
  const zp::THolidayCalendar calendar = zp::bench::BenchCalendar();
  struct TVariant {
    bool floor;
    bool with_calendar;
    std::vector<TBenchCall> calls = zp::bench::MakeBenchCalls();
    double best = 1e30;
  };
  TVariant variants[] = {{true, false}, {false, false}, {true, true}, {false, true}};
  for (int round = 0; round < kRounds; ++round) {
    for (TVariant& v : variants) {
      init((v.with_calendar ? calendar_folder : folder).c_str(), 0);
      zp::bench::SetFloorTariff(zp::bench::BenchTariff(),
                                v.with_calendar ? calendar : zp::THolidayCalendar{});
      const double took = !v.floor ? RoundNanoseconds(v.calls, calc)
                          : v.with_calendar
                              ? RoundNanoseconds(v.calls, zp::bench::FloorCalcPriceWithCalendar)
                              : RoundNanoseconds(v.calls, zp::bench::FloorCalcPrice);
      v.best = std::min(v.best, took);
    }
  }
  if (!CostsAreRight(variants[0].calls, "floor") ||
      !CostsAreRight(variants[1].calls, "CalcPrice") ||
      !CostsAreRight(variants[2].calls, "floor with calendar", calendar) ||
      !CostsAreRight(variants[3].calls, "CalcPrice with calendar", calendar))
    return 1;
  const double floor = variants[0].best, dll = variants[1].best;
  const double floor_calendar = variants[2].best, dll_calendar = variants[3].best;
  init(folder.c_str(), 0);
  const double one = CallsPerSecond(calc, 1);
  const double eight = CallsPerSecond(calc, 8);

  std::printf("floor (same x87 steps)  %7.1f ns per call\n", floor);
  std::printf("CalcPrice of the DLL    %7.1f ns per call\n", dll);
  std::printf("CalcPrice / floor       %7.2f\n", dll / floor);
  std::printf("with a 40-date calendar:\n");
  std::printf("floor (same lookup)     %7.1f ns per call\n", floor_calendar);
  std::printf("CalcPrice of the DLL    %7.1f ns per call\n", dll_calendar);
  std::printf("CalcPrice / floor       %7.2f\n", dll_calendar / floor_calendar);
  std::printf("calendar / no calendar  %7.2f\n", dll_calendar / dll);
  std::printf("CalcPrice, 1 thread     %7.1f million calls/s\n", one / 1e6);
  std::printf("CalcPrice, 8 threads    %7.1f million calls/s\n", eight / 1e6);
  std::printf("8 threads / 1 thread    %7.2f\n", eight / one);
  return 0;
}

// Pricing threads keep calling CalcPrice while another thread reloads the
// tariff: every cost must come from one whole tariff, the old or the new.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/plugin/host.h"

namespace zp::test {
namespace {

// Two tariffs that differ in every field pricing uses, the calendar too, so a
// call priced by a mix of them (one's boundaries with the other's step, or
// one's prices with the other's holidays) costs something neither would
// charge.
constexpr char kTariffA[] =
    "[Parameters]\nTimeBoundary1=8\nTimeBoundary2=20\nTimeBoundary3=23\nRoundPeriod=60\n"
    "[Area1]\nMarkPrice=1.5\nPriceWE=0.5\nPrice1=1\nPrice2=0.8\nPrice3=0.6\n";
constexpr char kTariffB[] =
    "[Parameters]\nTimeBoundary1=9\nTimeBoundary2=21\nTimeBoundary3=22\nRoundPeriod=30\n"
    "[Area1]\nMarkPrice=1.5\nPriceWE=2.5\nPrice1=3\nPrice2=4\nPrice3=5\n"
    "[Holidays]\nDays=16.03.2023\n";

struct Call {
  std::int32_t day, start, duration;
};
constexpr Call kCalls[] = {
    {45000, 8 * 3600 + 1800, 61},  {45000, 20 * 3600 + 1800, 61},
    {45000, 21 * 3600 + 1800, 95}, {45003, 12 * 3600, 61},
    {45000, 3 * 3600, 45},         {45001, 8 * 3600 + 1800, 61},  // a holiday under B alone
};

TEST(PluginConcurrency, EveryCostComesFromOneWholeTariff) {
  Host host;
  TempFolder a("conc-a"), b("conc-b");
  a.Write("ZonePricer.ini", kTariffA);
  b.Write("ZonePricer.ini", kTariffB);

  double cost_a[std::size(kCalls)], cost_b[std::size(kCalls)];
  host.Init(b.path().c_str(), 0);
  for (std::size_t i = 0; i < std::size(kCalls); ++i) {
    cost_b[i] = host.Price(kCalls[i].day, kCalls[i].start, kCalls[i].duration, 1.5);
  }
  host.Init(a.path().c_str(), 0);
  for (std::size_t i = 0; i < std::size(kCalls); ++i) {
    cost_a[i] = host.Price(kCalls[i].day, kCalls[i].start, kCalls[i].duration, 1.5);
    ASSERT_NE(cost_a[i], cost_b[i]) << "call " << i << " does not tell the tariffs apart";
  }

  std::atomic<bool> stop{false};
  std::atomic<long> wrong{0}, priced{0};
  std::vector<std::thread> pricers;
  for (int t = 0; t < 4; ++t) {
    pricers.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
        for (std::size_t i = 0; i < std::size(kCalls); ++i) {
          Host::Record r = Host::MakeRecord(kCalls[i].day, kCalls[i].start, kCalls[i].duration);
          const double zone = 1.5;
          host.CalcPrice(r.bytes, &zone);
          const double cost = Host::Cost(r);
          if (cost != cost_a[i] && cost != cost_b[i]) wrong.fetch_add(1);
          priced.fetch_add(1, std::memory_order_relaxed);
        }
      }
    });
  }
  for (int reload = 0; reload < 2000; ++reload) {
    host.Init((reload % 2 ? a : b).path().c_str(), 0);
  }
  stop = true;
  for (auto& t : pricers) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(priced.load(), 0);
}

}  // namespace
}  // namespace zp::test

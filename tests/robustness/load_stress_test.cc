// The built ZonePricer.so under load, loaded with dlopen as a host loads it:
// eight threads price calls without pause while another thread reloads the
// tariff with Init, switching between two settings files. Every cost must
// be the one tariff A or tariff B gives for that call, never anything a
// torn read of the two would give. ZP_STRESS_SECONDS sets how long it runs
// (default 3).
//
// Built with ZP_LOAD_WITH_DIALOG, the host also runs a QApplication and the
// main thread confirms the parameters dialog (SetParams, then OK) in a loop
// meanwhile. OK stores the ten column values the dialog showed into the
// tariff in force, which Init may have replaced while the dialog was open,
// and saves them into the file then in use: so column values of either
// tariff may meet the [Parameters] of either, and each cost must be that of
// one of those four whole tariffs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "settings/tariff_file.h"
#include "tests/plugin/host.h"
#include "tests/robustness/tariffs.h"

#if ZP_LOAD_WITH_DIALOG
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#endif

namespace zp::robustness {
namespace {

using zp::test::Host;
using zp::test::TempFolder;

constexpr int kPricingThreads = 8;

struct Call {
  std::int32_t day, start, duration;
  double zone;
};

// Weekdays and both weekend days; starts on both sides of every boundary of
// both tariffs; durations around both steps; both marks, no mark, zero.
std::vector<Call> Calls() {
  const std::int32_t days[] = {45000, 45001, 45003, 45004};
  const std::int32_t starts[] = {0,         3 * 3600,     8 * 3600 + 1800,  9 * 3600 - 1,
                                 9 * 3600,  20 * 3600,    20 * 3600 + 1800, 21 * 3600 + 1800,
                                 22 * 3600, 23 * 3600 + 1};
  const std::int32_t durations[] = {0, 1, 29, 45, 61, 95, 3601};
  const double zones[] = {1.5, 2.5, 3.7, 0.0};
  std::vector<Call> calls;
  for (auto day : days) {
    for (auto start : starts) {
      for (auto duration : durations) {
        for (auto zone : zones) calls.push_back({day, start, duration, zone});
      }
    }
  }
  return calls;
}

int StressSeconds() {
  const char* text = std::getenv("ZP_STRESS_SECONDS");
  const int seconds = text != nullptr ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : 3;
}

std::vector<double> PriceAll(const Host& host, const std::vector<Call>& calls) {
  std::vector<double> costs;
  for (const Call& c : calls) costs.push_back(host.Price(c.day, c.start, c.duration, c.zone));
  return costs;
}

// The costs of `calls` under the tariff of settings text `text`.
std::vector<double> CostsUnder(const Host& host, const std::string& text,
                               const std::vector<Call>& calls) {
  TempFolder folder("load-costs");
  folder.Write("ZonePricer.ini", text);
  host.Init(folder.path().c_str(), 0);
  return PriceAll(host, calls);
}

#if ZP_LOAD_WITH_DIALOG
// The column values of `columns` written into the settings text `text`.
std::string WithColumnsOf(std::string_view text, std::string_view columns) {
  TTariffParams params;
  LoadParamsFromText(columns, '.', params);
  return SaveParamsToText(text, params, '.', "\n");
}

// SetParams results, counted by value.
struct DialogCounts {
  long confirmed = 0, save_failed = 0, unavailable = 0;
};

// Runs a QApplication on the calling thread and confirms the dialog in a
// loop, pressing OK as soon as it is open, until `stop` is set.
DialogCounts ConfirmDialogsUntil(const Host& host, const std::atomic<bool>& stop) {
  static int argc = 1;
  static char name[] = "robustness_load";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  // Presses OK in whatever dialog is open; accepts a message box.
  QTimer presser;
  presser.setInterval(1);
  QObject::connect(&presser, &QTimer::timeout, [] {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (modal == nullptr) return;
    if (auto* ok = modal->findChild<QPushButton*>("OKbtn")) {
      ok->click();
    } else {
      modal->accept();
    }
  });
  presser.start();
  DialogCounts counts;
  while (!stop.load()) {
    switch (host.SetParams(0)) {
      case 0:
        ++counts.confirmed;
        break;
      case 2:
        ++counts.save_failed;
        break;
      default:
        ++counts.unavailable;
        break;
    }
  }
  return counts;
}
#endif

TEST(PluginUnderLoad, EveryCostComesFromOneWholeTariff) {
  Host host;
  ASSERT_NE(host.CalcPrice, nullptr);
  TempFolder a("load-a"), b("load-b");
  a.Write("ZonePricer.ini", kTariffA);
  b.Write("ZonePricer.ini", kTariffB);

  const std::vector<Call> calls = Calls();
  // Each call's cost under every tariff that may be in force.
  std::vector<std::vector<double>> allowed = {CostsUnder(host, kTariffA, calls),
                                              CostsUnder(host, kTariffB, calls)};
  const std::vector<double> cost_a = allowed[0];
  const std::vector<double> cost_b = allowed[1];
  std::size_t telling = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) telling += cost_a[i] != cost_b[i];
  // Half the calls match no column and cost 0 under both.
  ASSERT_GT(telling * 3, calls.size()) << "the calls barely tell the tariffs apart";
#if ZP_LOAD_WITH_DIALOG
  allowed.push_back(CostsUnder(host, WithColumnsOf(kTariffA, kTariffB), calls));
  allowed.push_back(CostsUnder(host, WithColumnsOf(kTariffB, kTariffA), calls));
#endif
  host.Init(a.path().c_str(), 0);
  // Which of the allowed tariffs gives `cost` for call `i` (the first
  // that does), or -1 for none.
  auto tariff_of = [&](std::size_t i, double cost) {
    for (std::size_t t = 0; t < allowed.size(); ++t) {
      if (allowed[t][i] == cost) return static_cast<int>(t);
    }
    return -1;
  };

  std::atomic<bool> stop{false};
  std::atomic<long> priced{0}, wrong{0}, reloads{0}, mixed{0};
  std::mutex first_wrong_mutex;
  std::string first_wrong;
  std::vector<std::thread> threads;
  for (int t = 0; t < kPricingThreads; ++t) {
    threads.emplace_back([&, t] {
      long mine = 0;
      for (std::size_t i = static_cast<std::size_t>(t) * 97; !stop.load(std::memory_order_relaxed);
           i = (i + 1) % calls.size()) {
        const Call& c = calls[i];
        Host::Record r = Host::MakeRecord(c.day, c.start, c.duration);
        host.CalcPrice(r.bytes, &c.zone);
        const double cost = Host::Cost(r);
        ++mine;
        const int tariff = tariff_of(i, cost);
        if (tariff >= 2) mixed.fetch_add(1, std::memory_order_relaxed);
        if (tariff < 0) {
          if (wrong.fetch_add(1) == 0) {
            std::lock_guard<std::mutex> lock(first_wrong_mutex);
            first_wrong = "call " + std::to_string(i) + " cost " + std::to_string(cost) +
                          ", A gives " + std::to_string(cost_a[i]) + ", B gives " +
                          std::to_string(cost_b[i]);
          }
        }
      }
      priced.fetch_add(mine);
    });
  }
  threads.emplace_back([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      host.Init((reloads.fetch_add(1) % 2 ? a : b).path().c_str(), 0);
    }
  });

  const int seconds = StressSeconds();
#if ZP_LOAD_WITH_DIALOG
  std::atomic<bool> dialogs_stop{false};
  std::thread timer([&] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    dialogs_stop = true;
  });
  const DialogCounts dialogs = ConfirmDialogsUntil(host, dialogs_stop);
  timer.join();
#else
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
#endif
  stop = true;
  for (auto& t : threads) t.join();

  EXPECT_EQ(wrong.load(), 0) << first_wrong;
  EXPECT_GT(priced.load(), 0);
  EXPECT_GT(reloads.load(), 1);
  std::printf(
      "load: %d pricing threads, %d s: %ld calls priced (%.0f per second), %ld reloads, "
      "%ld costs from no whole tariff\n",
      kPricingThreads, seconds, priced.load(), priced.load() / double(seconds), reloads.load(),
      wrong.load());
#if ZP_LOAD_WITH_DIALOG
  EXPECT_GT(dialogs.confirmed, 0);
  EXPECT_EQ(dialogs.unavailable, 0) << "the dialog could not be shown";
  EXPECT_EQ(dialogs.save_failed, 0);
  std::printf(
      "load with the dialog: %ld confirmed and saved, %ld saves failed, %ld not shown; "
      "%ld costs from a tariff that mixed the two\n",
      dialogs.confirmed, dialogs.save_failed, dialogs.unavailable, mixed.load());
#endif
}

}  // namespace
}  // namespace zp::robustness

// A host as a call-accounting program is one, without any toolkit of its
// own: it loads ZonePricer.so, prices calls on its main thread and opens the
// tariff dialog from whichever thread it likes. Started by
// host_threads_test.cc and display_lost_test.sh; prints key=value lines and
// exits 0 whenever it got to the end, which is itself the point of the
// display-lost mode.
//
//   thread_host threads PLUGIN FOLDER       SetParams on a worker thread, then on the
//                                           main thread, then on another worker
//   thread_host display-lost PLUGIN FOLDER  SetParams on a worker while the main thread
//                                           prices; the test ends the X server meanwhile;
//                                           then SetParams again on the main thread
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/paramdlg/dialog_host.h"

namespace {

using zp::testing::kEightAm;
using zp::testing::kWednesday;
using zp::testing::Plugin;

constexpr double kMark1 = 0.125;  // column 1's zone mark in kDialogTariff

double TenMinuteCall(const Plugin& plugin) {
  return plugin.Price(kWednesday, kEightAm, 600, kMark1);
}

int SetParamsOnAWorker(const Plugin& plugin) {
  int result = -1;
  std::thread worker([&] { result = plugin.SetParams(0); });
  worker.join();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string mode = argv[1];
  const Plugin plugin(argv[2]);
  if (!plugin.library.loaded()) return 3;
  plugin.Init(argv[3], 0);
  std::printf("host_pid=%d\n", static_cast<int>(::getpid()));
  if (mode == "threads") {
    std::printf("worker=%d\n", SetParamsOnAWorker(plugin));
    std::printf("main=%d\n", plugin.SetParams(0));
    std::printf("worker_again=%d\n", SetParamsOnAWorker(plugin));
    std::printf("cost=%.2f\n", TenMinuteCall(plugin));
    return 0;
  }
  if (mode == "display-lost") {
    std::atomic<int> result{-1};
    std::atomic<bool> done{false};
    std::thread worker([&] {
      result = plugin.SetParams(0);
      done = true;
    });
    long priced = 0;
    while (!done) {
      if (TenMinuteCall(plugin) != 12.37) std::printf("wrong_cost_while_open=1\n");
      ++priced;
      ::usleep(1000);
    }
    worker.join();
    std::printf("setparams=%d\n", result.load());
    std::printf("priced_while_open=%ld\n", priced);
    std::printf("main_after=%d\n", plugin.SetParams(0));
    std::printf("cost=%.2f\n", TenMinuteCall(plugin));
    return 0;
  }
  return 2;
}

// The built plug-in called by hosts that keep the floating-point units as
// they please: each export gives the same results as under the default state
// and leaves the host's state as it found it.
#include <gtest/gtest.h>

#include <string>

#include "tests/plugin/host.h"
#include "tests/support/host_fpu_fixture.h"
#include "tests/support/host_fpu_state.h"

namespace zp::test {
namespace {

class FpuHostTest : public HostFpuFixture {
 public:
  // Init under the host's state, checked for what it leaves behind, which
  // it returns.
  FpuAfterCall InitUnderHostState(const std::string& settings) {
    folder_.Write("ZonePricer.ini", settings);
    const std::string path = folder_.path();
    const auto init = host_.Init;
    return CallInitUnderHostState([&] { init(path.c_str(), 0); });
  }

  // The cost of one call priced under the host's state.
  double PriceUnderHostState(std::int32_t day, std::int32_t start, std::int32_t duration,
                             double zone) {
    Host::Record record = Host::MakeRecord(day, start, duration);
    const auto calc = host_.CalcPrice;
    CallPriceUnderHostState([&] { calc(record.bytes, &zone); });
    return Host::Cost(record);
  }

 private:
  Host host_;
  TempFolder folder_{"fpu-host"};
};

// x86-64 does double arithmetic in SSE: reading 0.8, which no double holds,
// raises inexact, and nothing the example settings hold raises anything else.
ZP_HOST_FPU_TESTS(FpuHostTest, kMxcsrInexact);

}  // namespace
}  // namespace zp::test

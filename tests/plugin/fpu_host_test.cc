// The built plug-in called by hosts that keep the floating-point units as
// they please: each export gives the same results as under the default state
// and leaves the host's state as it found it.
#include <gtest/gtest.h>

#include <string>

#include "tests/cases/fpu_host_checks.h"
#include "tests/plugin/host.h"
#include "tests/support/host_fpu_state.h"

namespace zp::test {
namespace {

class FpuHostTest : public ::testing::TestWithParam<HostFpuState> {
 public:
  // Init under the host's state, checked for what it leaves behind, which
  // it returns.
  FpuAfterCall InitUnderHostState(const std::string& settings) {
    folder_.Write("ZonePricer.ini", settings);
    const std::string path = folder_.path();
    const auto init = host_.Init;
    const FpuAfterCall after = CallUnderHostState(GetParam(), [&] { init(path.c_str(), 0); });
    EXPECT_EQ(WhatChanged(GetParam(), after), "") << "after Init";
    return after;
  }

  // The cost of one call priced under the host's state.
  double PriceUnderHostState(std::int32_t day, std::int32_t start, std::int32_t duration,
                             double zone) {
    Host::Record record = Host::MakeRecord(day, start, duration);
    const auto calc = host_.CalcPrice;
    const FpuAfterCall after = CallUnderHostState(GetParam(), [&] { calc(record.bytes, &zone); });
    EXPECT_EQ(WhatChanged(GetParam(), after), "") << "after CalcPrice";
    after_price_ = after;
    return Host::Cost(record);
  }
  // What the last PriceUnderHostState left in the unit.
  const FpuAfterCall& AfterLastPrice() const { return after_price_; }

 private:
  FpuAfterCall after_price_{};
  Host host_;
  TempFolder folder_{"fpu-host"};
};

TEST_P(FpuHostTest, DecimalsReadExactlyAndMarksMatch) { ExpectDecimalMarkCosts(*this); }

TEST_P(FpuHostTest, SharedCasesCostTheSameBitForBit) { ExpectSharedCaseCosts(*this); }

TEST_P(FpuHostTest, AnOverflowingCostRaisesNothingInTheHost) { ExpectOverflowingCost(*this); }

// x86-64 does double arithmetic in SSE: reading 0.8, which no double holds,
// raises inexact, and nothing the example settings hold raises anything else.
TEST_P(FpuHostTest, FlagsTheHostMasksAreLeftSet) {
  ExpectMaskedSseFlagsLeftSet(*this, GetParam(), kMxcsrInexact);
}

TEST_P(FpuHostTest, X87FlagsTheHostMasksAreLeftSet) {
  ExpectMaskedX87FlagsLeftSet(*this, GetParam());
}

INSTANTIATE_TEST_SUITE_P(HostStates, FpuHostTest, ::testing::ValuesIn(kHostFpuStates),
                         [](const auto& info) { return TestNameOf(info.param); });

}  // namespace
}  // namespace zp::test

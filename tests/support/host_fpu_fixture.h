// What the Linux and the Windows host fixtures for the shared floating-point
// checks (tests/cases/fpu_host_checks.h) have in common, whatever way they
// reach the plug-in: the host's state as the test's parameter, what every
// export must leave behind, and the list of tests. x86 only.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "tests/cases/fpu_host_checks.h"
#include "tests/support/host_fpu_state.h"

namespace zp::test {

class HostFpuFixture : public ::testing::TestWithParam<HostFpuState> {
 public:
  // What the last call through CallPriceUnderHostState left in the unit.
  const FpuAfterCall& AfterLastPrice() const { return after_price_; }

 protected:
  // Runs `init` (a call of Init) under the host's state, as CallUnderHostState
  // does, and expects the host's state back; returns what it left.
  template <typename Call>
  FpuAfterCall CallInitUnderHostState(Call&& init) {
    const FpuAfterCall after = CallUnderHostState(GetParam(), std::forward<Call>(init));
    EXPECT_EQ(WhatChanged(GetParam(), after), "") << "after Init";
    return after;
  }

  // The same for `calc` (a call of CalcPrice), keeping what it left for
  // AfterLastPrice.
  template <typename Call>
  void CallPriceUnderHostState(Call&& calc) {
    after_price_ = CallUnderHostState(GetParam(), std::forward<Call>(calc));
    EXPECT_EQ(WhatChanged(GetParam(), after_price_), "") << "after CalcPrice";
  }

 private:
  FpuAfterCall after_price_{};
};

}  // namespace zp::test

// Defines the shared checks as tests of `Fixture`, a HostFpuFixture with
// InitUnderHostState and PriceUnderHostState, run under every host state.
// `sse_raised` is what the build's Init raises in SSE under the default
// state. One list, so that a check added is run by every build.
#define ZP_HOST_FPU_TESTS(Fixture, sse_raised)                                               \
  TEST_P(Fixture, DecimalsReadExactlyAndMarksMatch) { ExpectDecimalMarkCosts(*this); }       \
  TEST_P(Fixture, SharedCasesCostTheSameBitForBit) { ExpectSharedCaseCosts(*this); }         \
  TEST_P(Fixture, AnOverflowingCostRaisesNothingInTheHost) { ExpectOverflowingCost(*this); } \
  TEST_P(Fixture, FlagsTheHostMasksAreLeftSet) {                                             \
    ExpectMaskedSseFlagsLeftSet(*this, GetParam(), sse_raised);                              \
  }                                                                                          \
  TEST_P(Fixture, X87FlagsTheHostMasksAreLeftSet) {                                          \
    ExpectMaskedX87FlagsLeftSet(*this, GetParam());                                          \
  }                                                                                          \
  INSTANTIATE_TEST_SUITE_P(HostStates, Fixture, ::testing::ValuesIn(kHostFpuStates),         \
                           [](const auto& info) { return TestNameOf(info.param); })

// The built plug-in called by hosts that keep the floating-point units as
// they please: each export gives the same results as under the default state
// and leaves the host's state as it found it.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "tests/cases/fpu_cases.h"
#include "tests/cases/pricing_cases.h"
#include "tests/plugin/host.h"
#include "tests/support/host_fpu_state.h"

namespace zp::test {
namespace {

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

class FpuHostTest : public ::testing::TestWithParam<THostFpuState> {
 protected:
  // Init under the host's state, checked for what it leaves behind.
  void InitUnderHostState(const std::string& settings) {
    folder_.Write("ZonePricer.ini", settings);
    const std::string path = folder_.path();
    const auto init = host_.Init;
    const TFpuAfterCall after = CallUnderHostState(GetParam(), [&] { init(path.c_str(), 0); });
    EXPECT_EQ(WhatChanged(GetParam(), after), "") << "after Init";
  }

  // The cost of one call priced under the host's state.
  double PriceUnderHostState(std::int32_t day, std::int32_t start, std::int32_t duration,
                             double zone) {
    Host::Record record = Host::MakeRecord(day, start, duration);
    const auto calc = host_.CalcPrice;
    const TFpuAfterCall after = CallUnderHostState(GetParam(), [&] { calc(record.bytes, &zone); });
    EXPECT_EQ(WhatChanged(GetParam(), after), "") << "after CalcPrice";
    return Host::Cost(record);
  }

  Host host_;
  TempFolder folder_{"fpu-host"};
};

TEST_P(FpuHostTest, DecimalsReadExactlyAndMarksMatch) {
  for (const TDecimalMarkCase& c : kDecimalMarkCases) {
    SCOPED_TRACE(c.Name);
    InitUnderHostState(DecimalMarkSettings(c));
    const double cost = PriceUnderHostState(kDecimalMarkCallDay, kDecimalMarkCallStart,
                                            kDecimalMarkCallDuration, c.Mark);
    EXPECT_EQ(Bits(cost), Bits(kDecimalMarkCallCost)) << cost;
  }
}

TEST_P(FpuHostTest, SharedCasesCostTheSameBitForBit) {
  const char* loaded = nullptr;
  for (const PricingCase& c : kPricingCases) {
    SCOPED_TRACE(c.name);
    if (c.settings != loaded) InitUnderHostState(c.settings);
    loaded = c.settings;
    const double cost = PriceUnderHostState(c.day, c.start, c.duration, c.zone);
    EXPECT_EQ(Bits(cost), Bits(c.cost)) << cost << " instead of " << c.cost;
  }
}

// Overflow on the way (of the 64-bit hundredths, then of the double) is
// masked inside and never reaches a host that unmasks it.
TEST_P(FpuHostTest, AnOverflowingCostRaisesNothingInTheHost) {
  InitUnderHostState(kOverflowingIni);
  const double cost = PriceUnderHostState(kWednesday, 8 * 3600, kOverflowingDuration, 1.5);
  EXPECT_EQ(Bits(cost), Bits(kOverflowingCost)) << cost;
}

INSTANTIATE_TEST_SUITE_P(HostStates, FpuHostTest, ::testing::ValuesIn(kHostFpuStates),
                         [](const auto& info) { return TestNameOf(info.param); });

}  // namespace
}  // namespace zp::test

// ZonePricer.dll called by hosts that keep the x87 and SSE units as they
// please (Delphi at 53 bits with exceptions unmasked, Direct3D at 24 bits,
// directed rounding, flush-to-zero): Init reads the same decimals, CalcPrice
// gives the same costs, and the host finds its own state again afterwards.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "tests/cases/fpu_cases.h"
#include "tests/cases/pricing_cases.h"
#include "tests/support/host_fpu_state.h"
#include "tests/support/host_record.h"
#include "tests/windows/win32_test_support.h"

namespace zp::test {
namespace {

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

std::uint32_t Arg(const void* pointer) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

class FpuTest : public ::testing::TestWithParam<THostFpuState> {
 protected:
  void SetUp() override { ASSERT_TRUE(plugin_.loaded()); }

  void InitUnderHostState(const std::string& settings) {
    ASSERT_TRUE(WriteBytes(folder_.File("ZonePricer.ini"), settings));
    const std::string path = folder_.path();
    StdcallResult result{};
    const TFpuAfterCall after = CallUnderHostState(
        GetParam(), [&] { result = CallStdcall2(plugin_.init, Arg(path.c_str()), 0); });
    EXPECT_EQ(result.stack_change, 0);
    EXPECT_EQ(WhatChanged(GetParam(), after), "") << "after Init";
  }

  double PriceUnderHostState(std::int32_t day, std::int32_t start, std::int32_t duration,
                             double zone) {
    unsigned char record[160] = {};
    PutCall(record, day, start, duration);
    StdcallResult result{};
    const TFpuAfterCall after = CallUnderHostState(
        GetParam(), [&] { result = CallStdcall2(plugin_.calc_price, Arg(record), Arg(&zone)); });
    EXPECT_EQ(result.stack_change, 0);
    EXPECT_EQ(WhatChanged(GetParam(), after), "") << "after CalcPrice";
    return GetDouble(record, kCallCostAt);
  }

  Plugin plugin_;
  TempFolder folder_{"fpu"};
};

TEST_P(FpuTest, DecimalsReadExactlyAndMarksMatch) {
  for (const TDecimalMarkCase& c : kDecimalMarkCases) {
    SCOPED_TRACE(c.Name);
    InitUnderHostState(DecimalMarkSettings(c));
    const double cost = PriceUnderHostState(kDecimalMarkCallDay, kDecimalMarkCallStart,
                                            kDecimalMarkCallDuration, c.Mark);
    EXPECT_EQ(Bits(cost), Bits(kDecimalMarkCallCost)) << cost;
  }
}

TEST_P(FpuTest, SharedCasesCostTheSameBitForBit) {
  const char* loaded = nullptr;
  for (const PricingCase& c : kPricingCases) {
    SCOPED_TRACE(c.name);
    if (c.settings != loaded) InitUnderHostState(c.settings);
    loaded = c.settings;
    const double cost = PriceUnderHostState(c.day, c.start, c.duration, c.zone);
    EXPECT_EQ(Bits(cost), Bits(c.cost)) << cost << " instead of " << c.cost;
  }
}

TEST_P(FpuTest, AnOverflowingCostRaisesNothingInTheHost) {
  InitUnderHostState(kOverflowingIni);
  const double cost = PriceUnderHostState(kWednesday, 8 * 3600, kOverflowingDuration, 1.5);
  EXPECT_EQ(Bits(cost), Bits(kOverflowingCost)) << cost;
}

INSTANTIATE_TEST_SUITE_P(HostStates, FpuTest, ::testing::ValuesIn(kHostFpuStates),
                         [](const auto& info) { return TestNameOf(info.param); });

}  // namespace
}  // namespace zp::test

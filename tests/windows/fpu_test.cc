// ZonePricer.dll called by hosts that keep the x87 and SSE units as they
// please (Delphi at 53 bits with exceptions unmasked, Direct3D at 24 bits,
// directed rounding, flush-to-zero): Init reads the same decimals, CalcPrice
// gives the same costs, and the host finds its own state again afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/cases/fpu_host_checks.h"
#include "tests/support/host_fpu_state.h"
#include "tests/support/host_record.h"
#include "tests/windows/win32_test_support.h"

namespace zp::test {
namespace {

std::uint32_t Arg(const void* pointer) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

class FpuTest : public ::testing::TestWithParam<THostFpuState> {
 public:
  void SetUp() override { ASSERT_TRUE(plugin_.loaded()); }

  TFpuAfterCall InitUnderHostState(const std::string& settings) {
    if (!WriteBytes(folder_.File("ZonePricer.ini"), settings)) {
      ADD_FAILURE() << "cannot write the settings file";
      return {};
    }
    const std::string path = folder_.path();
    StdcallResult result{};
    const TFpuAfterCall after = CallUnderHostState(
        GetParam(), [&] { result = CallStdcall2(plugin_.init, Arg(path.c_str()), 0); });
    EXPECT_EQ(result.stack_change, 0);
    EXPECT_EQ(WhatChanged(GetParam(), after), "") << "after Init";
    return after;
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
    after_price_ = after;
    return GetDouble(record, kCallCostAt);
  }
  const TFpuAfterCall& AfterLastPrice() const { return after_price_; }

 private:
  TFpuAfterCall after_price_{};
  Plugin plugin_;
  TempFolder folder_{"fpu"};
};

TEST_P(FpuTest, DecimalsReadExactlyAndMarksMatch) { ExpectDecimalMarkCosts(*this); }

TEST_P(FpuTest, SharedCasesCostTheSameBitForBit) { ExpectSharedCaseCosts(*this); }

TEST_P(FpuTest, AnOverflowingCostRaisesNothingInTheHost) { ExpectOverflowingCost(*this); }

// The 32-bit DLL does its arithmetic on the x87 and none in SSE: Init raises
// no SSE flag, and the host's MXCSR comes back exactly as it was.
TEST_P(FpuTest, FlagsTheHostMasksAreLeftSet) { ExpectMaskedSseFlagsLeftSet(*this, GetParam(), 0); }

TEST_P(FpuTest, X87FlagsTheHostMasksAreLeftSet) { ExpectMaskedX87FlagsLeftSet(*this, GetParam()); }

INSTANTIATE_TEST_SUITE_P(HostStates, FpuTest, ::testing::ValuesIn(kHostFpuStates),
                         [](const auto& info) { return TestNameOf(info.param); });

}  // namespace
}  // namespace zp::test

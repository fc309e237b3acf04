// ZonePricer.dll called by hosts that keep the x87 and SSE units as they
// please (Delphi at 53 bits with exceptions unmasked, Direct3D at 24 bits,
// directed rounding, flush-to-zero): Init reads the same decimals, CalcPrice
// gives the same costs, and the host finds its own state again afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/host_fpu_fixture.h"
#include "tests/support/host_fpu_state.h"
#include "tests/support/host_record.h"
#include "tests/windows/win32_test_support.h"

namespace zp::test {
namespace {

std::uint32_t Arg(const void* pointer) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

class FpuTest : public HostFpuFixture {
 public:
  void SetUp() override { ASSERT_TRUE(plugin_.loaded()); }

  FpuAfterCall InitUnderHostState(const std::string& settings) {
    if (!WriteBytes(folder_.File("ZonePricer.ini"), settings)) {
      ADD_FAILURE() << "cannot write the settings file";
      return {};
    }
    const std::string path = folder_.path();
    StdcallResult result{};
    const FpuAfterCall after =
        CallInitUnderHostState([&] { result = CallStdcall2(plugin_.init, Arg(path.c_str()), 0); });
    EXPECT_EQ(result.stack_change, 0);
    return after;
  }

  double PriceUnderHostState(std::int32_t day, std::int32_t start, std::int32_t duration,
                             double zone) {
    unsigned char record[160] = {};
    PutCall(record, day, start, duration);
    StdcallResult result{};
    CallPriceUnderHostState(
        [&] { result = CallStdcall2(plugin_.calc_price, Arg(record), Arg(&zone)); });
    EXPECT_EQ(result.stack_change, 0);
    return GetDouble(record, kCallCostAt);
  }

 private:
  Plugin plugin_;
  TempFolder folder_{"fpu"};
};

// The 32-bit DLL does its arithmetic on the x87 and none in SSE: Init raises
// no SSE flag, and the host's MXCSR comes back exactly as it was.
ZP_HOST_FPU_TESTS(FpuTest, 0);

}  // namespace
}  // namespace zp::test

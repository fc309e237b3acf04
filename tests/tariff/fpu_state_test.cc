// Hosts leave the floating-point unit as they please (many Windows hosts run
// the x87 at 53-bit precision); costs must not move with it.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <vector>

#include "tariff/calc_call_price.h"
#include "tests/tariff/hardware_reference.h"

#if defined(__i386__) || defined(__x86_64__)
#include "plugin/fpu_instructions.h"
#endif

namespace zp {
namespace {

using tariff_test::RandomValues;

#if defined(__i386__) || defined(__x86_64__)
constexpr bool kHasX87 = true;
#else
constexpr bool kHasX87 = false;
std::uint16_t ReadX87Control() { return 0; }
void WriteX87Control(std::uint16_t) {}
std::uint32_t ReadMxcsr() { return 0; }
void WriteMxcsr(std::uint32_t) {}
#endif

// Precision control, bits 8 and 9 of the x87 control word: 10 is 53 bits.
constexpr std::uint16_t kPrecisionMask = 0x0300;
constexpr std::uint16_t kPrecision53 = 0x0200;
// Whether this build does double arithmetic on SSE, which MXCSR governs.
#if defined(__SSE2_MATH__)
constexpr bool kDoublesOnSse = true;
#else
constexpr bool kDoublesOnSse = false;
#endif

// MXCSR: denormals read as zero (bit 6), results flushed to zero (bit 15).
constexpr std::uint32_t kDenormalsAreZero = 0x0040;
constexpr std::uint32_t kFlushToZero = 0x8000;

struct FpuState {
  const char* Name;
  int RoundingMode;
  bool Precision53;
  std::uint32_t MxcsrBits = 0;  // x86 only
};

const FpuState kFpuStates[] = {
    {"x87 at 53-bit precision", FE_TONEAREST, true},
    {"rounding upward", FE_UPWARD, false},
    {"rounding downward", FE_DOWNWARD, false},
    {"rounding toward zero", FE_TOWARDZERO, false},
    {"x87 at 53-bit precision, rounding upward", FE_UPWARD, true},
    {"x87 at 53-bit precision, rounding downward", FE_DOWNWARD, true},
    {"x87 at 53-bit precision, rounding toward zero", FE_TOWARDZERO, true},
    {"SSE denormals-are-zero", FE_TONEAREST, false, kDenormalsAreZero},
    {"SSE flush-to-zero and denormals-are-zero", FE_TONEAREST, false,
     kFlushToZero | kDenormalsAreZero},
};

// Puts the unit into a state for one scope and back to what it was afterwards.
class FpuStateScope {
 public:
  explicit FpuStateScope(const FpuState& state) : control_(ReadX87Control()), mxcsr_(ReadMxcsr()) {
    std::fegetenv(&environment_);
    if (state.MxcsrBits != 0) WriteMxcsr(mxcsr_ | state.MxcsrBits);
    if (state.Precision53) {
      WriteX87Control(static_cast<std::uint16_t>((control_ & ~kPrecisionMask) | kPrecision53));
    }
    std::fesetround(state.RoundingMode);
  }
  ~FpuStateScope() {
    std::fesetenv(&environment_);
    WriteX87Control(control_);
    WriteMxcsr(mxcsr_);
  }
  FpuStateScope(const FpuStateScope&) = delete;
  FpuStateScope& operator=(const FpuStateScope&) = delete;

 private:
  std::fenv_t environment_;
  std::uint16_t control_;
  std::uint32_t mxcsr_;
};

std::vector<RandomValues::RandomCall> Sample() {
  RandomValues random(99);
  std::vector<RandomValues::RandomCall> calls(300000);
  for (RandomValues::RandomCall& call : calls) call = random.Call();
  return calls;
}

template <typename TPrice>
std::vector<std::uint64_t> Costs(const std::vector<RandomValues::RandomCall>& calls, TPrice price) {
  std::vector<std::uint64_t> costs;
  costs.reserve(calls.size());
  for (const RandomValues::RandomCall& call : calls) {
    costs.push_back(std::bit_cast<std::uint64_t>(
        price(call.StartTime, call.Duration, call.Params, call.Day, call.ZoneMark, call.Calendar)));
  }
  return costs;
}

class CalcCallPriceUnderFpuState : public ::testing::Test {
 protected:
  const std::vector<RandomValues::RandomCall> calls_ = Sample();
};

// The emulation and its plain reference, each under the call's calendar.
double Emulated(std::int32_t start, std::int32_t duration, const TTariffParams& params, double day,
                double zone, const HolidayCalendar& calendar) {
  return CalcCallPrice(start, duration, params, day, zone, calendar);
}

double Hardware(std::int32_t start, std::int32_t duration, const TTariffParams& params, double day,
                double zone, const HolidayCalendar& calendar) {
  return tariff_test::HardwareCalcCallPrice(start, duration, params, day, zone, calendar);
}

TEST_F(CalcCallPriceUnderFpuState, CostsAreTheSameBitForBit) {
  const std::vector<std::uint64_t> expected = Costs(calls_, Emulated);
  for (const FpuState& state : kFpuStates) {
    SCOPED_TRACE(state.Name);
    if ((state.Precision53 || state.MxcsrBits != 0) && !kHasX87) continue;
    std::vector<std::uint64_t> actual;
    {
      const FpuStateScope scope(state);
      actual = Costs(calls_, Emulated);
    }
    for (std::size_t i = 0; i < calls_.size(); ++i) {
      ASSERT_EQ(actual[i], expected[i]) << "call " << i;
    }
  }
}

// Shows that the sample would catch pricing left to the hardware: the plain
// long double code gives other costs in every one of these states.
TEST_F(CalcCallPriceUnderFpuState, SampleCatchesHardwareArithmetic) {
  if (!tariff_test::kHardwareExtended) GTEST_SKIP() << "long double is not the x87 80-bit format";
  const std::vector<std::uint64_t> expected = Costs(calls_, Hardware);
  for (const FpuState& state : kFpuStates) {
    SCOPED_TRACE(state.Name);
    if (state.MxcsrBits != 0 && !kDoublesOnSse) continue;  // the x87 has no FTZ or DAZ
    std::vector<std::uint64_t> actual;
    {
      const FpuStateScope scope(state);
      actual = Costs(calls_, Hardware);
    }
    EXPECT_NE(actual, expected);
  }
}

}  // namespace
}  // namespace zp

// `CalcCallPrice` with any tariff and any call, checked against what must
// hold whatever the input:
// - a zone mark of 0, or one that equals neither column's mark, costs +0;
// - finite inputs never give NaN;
// - a cost within the 64-bit range of hundredths is a whole number of
//   hundredths: the double nearest to some integer divided by 100;
// - the cost is bit for bit the one this machine's 80-bit arithmetic gives
//   (where long double is that format), and the same under every rounding
//   mode and at 53-bit x87 precision;
// - for a whole day, the hardware path (CalcCallPriceInFixedFpuState) gives
//   the same bits, entered from a host state picked from the input.
//
// Input layout, little-endian, missing bytes read as zero: StartTime,
// Duration (int32); Day (double); a selector byte for the zone mark (low two
// bits: column 1's mark, column 2's mark, zero, or the double after the
// tariff; bit 2 makes the zero negative); TimeBoundary1..3, RoundPeriod
// (int32); for each column MarkPrice, PriceWE, Price1..3 (double); then the
// zone mark when the selector asks for it.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/random_host_state.h"
#include "tariff/calc_call_price.h"
#include "tariff/tariff_params.h"
#include "tests/tariff/hardware_reference.h"

#if defined(__i386__) || defined(__x86_64__)
#include "plugin/fpu_instructions.h"
#endif

namespace zp::fuzz {
namespace {

#if !defined(__i386__) && !defined(__x86_64__)
std::uint16_t ReadX87Control() { return 0; }
void WriteX87Control(std::uint16_t) {}
#endif

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  template <typename T>
  T Next() {
    unsigned char bytes[sizeof(T)] = {};
    for (std::size_t i = 0; i < sizeof(T) && pos_ < size_; ++i) bytes[i] = data_[pos_++];
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

std::string Describe(std::int32_t start, std::int32_t duration, const TTariffParams& p, double day,
                     double zone, double cost) {
  char buf[1024];
  std::snprintf(buf, sizeof buf,
                "start %d, duration %d, day %a, zone %a; boundaries %d %d %d, step %d; "
                "column 1: %a %a %a %a %a; column 2: %a %a %a %a %a; cost %a",
                start, duration, day, zone, p.TimeBoundary1, p.TimeBoundary2, p.TimeBoundary3,
                p.RoundPeriod, p.Area[0].MarkPrice, p.Area[0].PriceWE, p.Area[0].Price[0],
                p.Area[0].Price[1], p.Area[0].Price[2], p.Area[1].MarkPrice, p.Area[1].PriceWE,
                p.Area[1].Price[0], p.Area[1].Price[1], p.Area[1].Price[2], cost);
  return buf;
}

struct FpuState {
  int rounding;
  bool precision53;
};
constexpr FpuState kFpuStates[] = {
    {FE_TONEAREST, true}, {FE_UPWARD, false},  {FE_DOWNWARD, false},  {FE_TOWARDZERO, false},
    {FE_UPWARD, true},    {FE_DOWNWARD, true}, {FE_TOWARDZERO, true},
};

}  // namespace
}  // namespace zp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zp;
  using namespace zp::fuzz;
  Reader in(data, size);
  const auto start = in.Next<std::int32_t>();
  const auto duration = in.Next<std::int32_t>();
  const auto day = in.Next<double>();
  const auto selector = in.Next<std::uint8_t>();
  TTariffParams params{};
  params.TimeBoundary1 = in.Next<std::int32_t>();
  params.TimeBoundary2 = in.Next<std::int32_t>();
  params.TimeBoundary3 = in.Next<std::int32_t>();
  params.RoundPeriod = in.Next<std::int32_t>();
  for (TAreaTariff& area : params.Area) {
    area.MarkPrice = in.Next<double>();
    area.PriceWE = in.Next<double>();
    for (double& price : area.Price) price = in.Next<double>();
  }
  double zone = 0;
  switch (selector & 3) {
    case 0:
      zone = params.Area[0].MarkPrice;
      break;
    case 1:
      zone = params.Area[1].MarkPrice;
      break;
    case 2:
      zone = (selector & 4) ? -0.0 : 0.0;
      break;
    default:
      zone = in.Next<double>();
      break;
  }

  const double cost = CalcCallPrice(start, duration, params, day, zone);
  const auto what = [&] { return Describe(start, duration, params, day, zone, cost); };

  const bool matches =
      zone != 0 && (zone == params.Area[0].MarkPrice || zone == params.Area[1].MarkPrice);
  if (!matches) ZP_FUZZ_CHECK(Bits(cost) == 0, "an unpriced call must cost +0: " + what());

  bool finite = std::isfinite(day) && std::isfinite(zone);
  for (const TAreaTariff& area : params.Area) {
    finite = finite && std::isfinite(area.MarkPrice) && std::isfinite(area.PriceWE);
    for (double price : area.Price) finite = finite && std::isfinite(price);
  }
  if (finite) ZP_FUZZ_CHECK(!std::isnan(cost), "NaN from finite inputs: " + what());

  // Below 2^52 hundredths, cost * 100 is within half of its integer.
  if (std::isfinite(cost) && std::fabs(cost) < 0x1p52 / 100) {
    const long double hundredths = std::nearbyint(static_cast<long double>(cost) * 100.0L);
    ZP_FUZZ_CHECK(static_cast<double>(hundredths / 100.0L) == cost,
                  "not a whole number of hundredths: " + what());
  }

  if constexpr (tariff_test::kHardwareExtended) {
    const double hardware = tariff_test::HardwareCalcCallPrice(start, duration, params, day, zone);
    ZP_FUZZ_CHECK(Bits(cost) == Bits(hardware), "differs from the 80-bit arithmetic, which gives " +
                                                    std::to_string(hardware) + ": " + what());
  }

  if (day >= INT32_MIN && day <= INT32_MAX && day == std::trunc(day)) {
    const test::HostFpuState host = RandomHostState(data, size);
    const double hardware = UnderHostState(host, [&] {
      return CalcCallPriceInFixedFpuState(start, duration, params, static_cast<std::int32_t>(day),
                                          zone);
    });
    ZP_FUZZ_CHECK(Bits(hardware) == Bits(cost),
                  "the hardware path gives " + std::to_string(hardware) + ": " + what());
  }

  const std::uint16_t control = ReadX87Control();
  std::fenv_t environment;
  std::fegetenv(&environment);
  for (const FpuState& state : kFpuStates) {
    if (state.precision53)
      WriteX87Control(static_cast<std::uint16_t>((control & ~0x0300) | 0x0200));
    std::fesetround(state.rounding);
    const double again = CalcCallPrice(start, duration, params, day, zone);
    std::fesetenv(&environment);
    WriteX87Control(control);
    ZP_FUZZ_CHECK(Bits(again) == Bits(cost),
                  "moves with the FPU's state (rounding " + std::to_string(state.rounding) +
                      ", 53-bit " + std::to_string(state.precision53) + "): " + what());
  }
  return 0;
}

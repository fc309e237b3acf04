// The integer emulation of the 80-bit format against this machine's x87, bit for
// bit: each operation on its own, then whole calls.
#include "tariff/extended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

#include "tariff/calc_call_price.h"
#include "tests/tariff/hardware_reference.h"

namespace zp {
namespace {

using tariff_test::Bits80;
using tariff_test::BitsOf;
using tariff_test::DoubleBits;
using tariff_test::FromBits;
using tariff_test::kHardwareExtended;
using tariff_test::RandomValues;
using ValueKind = Extended::ValueKind;

// The explicit leading bit of the 80-bit mantissa. Finite operands in these tests keep it set, so
// a value, Mantissa * 2^Exponent, lies between 2^(Exponent + 63) and 2^(Exponent + 64).
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// Sign and exponent first, then the mantissa: 1.0 prints as 3fff:8000000000000000.
std::string Hex(Bits80 bits) {
  char text[64];
  std::snprintf(text, sizeof text, "%04" PRIx16 ":%016" PRIx64, bits.SignExponent, bits.Mantissa);
  return text;
}

// The bit pattern comes first because the decimal form cannot tell one NaN payload from another.
std::string Hex(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%016" PRIx64 " (%.17g)", DoubleBits(value), value);
  return text;
}

// The exponent belongs to the mantissa's lowest bit, not its highest: 1.0 is Finite(false, -63,
// kTopBit), since 2^63 * 2^-63 = 1.
Extended Finite(bool negative, std::int32_t exponent, std::uint64_t mantissa) {
  return {ValueKind::kFinite, negative, exponent, mantissa};
}

// Goes through the encoded bytes, so no arithmetic touches the value on its way to the FPU. Where
// long double is another format FromBits returns 0, so the result means something only under
// kHardwareExtended.
long double Hardware(const Extended& value) { return FromBits(BitsOf(value)); }

// Random extended values of any mantissa, 2^low <= |value| < 2^(high + 1).
Extended RandomExtended(RandomValues& random, int low, int high) {
  // The drawn exponent is that of the leading bit; taking 63 off turns it into the exponent of the
  // lowest bit, which Finite expects.
  const auto exponent = static_cast<std::int32_t>(random.Between(low, high));
  return Finite(random.OneIn(2), exponent - 63, random.Bits() | kTopBit);
}

// Stops a random sweep after a few reported differences instead of thousands.
class Mismatches {
 public:
  // Records the failure without ending the test. The first nine calls return true and the tenth
  // false, on which the callers return from their sweep. They test for a difference first, so the
  // message is built only when there is one.
  bool Report(const std::string& what) {
    ADD_FAILURE() << what;
    return ++count_ < 10;
  }

 private:
  int count_ = 0;
};

// GoogleTest builds a new fixture for each test, so each one starts with the same random sequence
// and a zero mismatch count, whichever tests ran before it.
class ExtendedVersusHardware : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so the bodies may use long double as
  // the x87 format without asking again.
  void SetUp() override {
    if (!kHardwareExtended) GTEST_SKIP() << "long double is not the x87 80-bit format here";
  }
  RandomValues random_{20240517};
  Mismatches mismatches_;
};

// A double has 53 significant bits and these integers at most 64, so the 64-bit mantissa holds
// them all and no rounding is involved.
TEST_F(ExtendedVersusHardware, ConversionsFromDoubleAndIntegersAreExact) {
  for (int i = 0; i < 1000000; ++i) {
    // Random bit patterns practically never hit a zero or an infinity, so every fourth value comes
    // from the special list.
    const double value = i % 4 == 0 ? random_.Special() : random_.AnyDouble();
    const Bits80 expected = BitsOf(static_cast<long double>(value));
    const Bits80 actual = BitsOf(ExtendedFromDouble(value));
    if (actual != expected && !mismatches_.Report("from double " + Hex(value) + ": " + Hex(actual) +
                                                  " != " + Hex(expected)))
      return;
  }
  // INT64_MIN has a magnitude that no signed 64-bit integer holds, and 2^53 + 1 is the first whole
  // number a double cannot hold, so a conversion passing through double would show.
  const std::int64_t edges[] = {0,         1,         -1,        INT32_MAX,      INT32_MIN,
                                INT64_MAX, INT64_MIN, 1LL << 53, (1LL << 53) + 1};
  for (int i = 0; i < 1000000; ++i) {
    const std::int64_t value64 = i < static_cast<int>(std::size(edges))
                                     ? edges[i]
                                     : static_cast<std::int64_t>(random_.Bits());
    const Bits80 expected64 = BitsOf(static_cast<long double>(value64));
    const Bits80 actual64 = BitsOf(ExtendedFromInt64(value64));
    if (actual64 != expected64 &&
        !mismatches_.Report("from int64 " + std::to_string(value64) + ": " + Hex(actual64)))
      return;
    // Keeps the low 32 bits, so the edges change meaning here: INT64_MAX becomes -1 and INT64_MIN
    // becomes 0.
    const auto value32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(value64));
    const Bits80 expected32 = BitsOf(static_cast<long double>(value32));
    const Bits80 actual32 = BitsOf(ExtendedFromInt32(value32));
    if (actual32 != expected32 &&
        !mismatches_.Report("from int32 " + std::to_string(value32) + ": " + Hex(actual32)))
      return;
  }
}

// Two 53-bit mantissas give up to 106 bits, of which 64 stay, so this checks the rounding as well
// as the special operands.
TEST_F(ExtendedVersusHardware, ProductsOfDoublesRoundLikeTheFpu) {
  for (int i = 0; i < 2000000; ++i) {
    double a;
    double b;
    switch (i % 4) {
      case 0:
        a = random_.AnyDouble();
        b = random_.AnyDouble();
        break;
      case 1:
        a = random_.Special();
        b = random_.OneIn(2) ? random_.Special() : random_.AnyDouble();
        break;
      case 2:  // minutes times a price
        // Built as the reference pricing builds its minutes: divided in extended, then rounded to
        // double.
        a = static_cast<double>(static_cast<long double>(random_.AnyInt32()) / 60.0L);
        // With zero seconds, the rate near the end of the 64-bit range is computed for one minute.
        b = random_.Rate(0);
        break;
      default:
        // Even the smallest product here, near 2^-2148, is far inside the extended format's normal
        // range, so subnormal doubles must come out as normal extended values.
        a = random_.Finite(-1074, 1023);
        b = random_.Finite(-1074, 1023);
        break;
    }
    // Both loaded onto the stack first: multiplying by a double in memory would
    // keep a signalling NaN signalling, and which form the compiler picks is its
    // own affair.
    volatile long double wide_a = a;
    volatile long double wide_b = b;
    const Bits80 expected = BitsOf(wide_a * wide_b);
    const Bits80 actual = BitsOf(ExtendedMul(ExtendedFromDouble(a), ExtendedFromDouble(b)));
    if (actual != expected &&
        !mismatches_.Report(Hex(a) + " * " + Hex(b) + ": " + Hex(actual) + " != " + Hex(expected)))
      return;
  }
}

TEST_F(ExtendedVersusHardware, ProductsOfExtendedValuesRoundLikeTheFpu) {
  // The factor that turns a price into hundredths gets half of the cases.
  const Extended hundred = ExtendedFromInt32(100);
  for (int i = 0; i < 2000000; ++i) {
    // Products stay below 2^6002 and above 2^-6001, so this sweep never reaches the overflow or
    // underflow of the 80-bit format.
    const Extended a = RandomExtended(random_, -3000, 3000);
    const Extended b = i % 2 == 0 ? hundred : RandomExtended(random_, -3000, 3000);
    const Bits80 expected = BitsOf(Hardware(a) * Hardware(b));
    const Bits80 actual = BitsOf(ExtendedMul(a, b));
    if (actual != expected && !mismatches_.Report(Hex(BitsOf(a)) + " * " + Hex(BitsOf(b)) + ": " +
                                                  Hex(actual) + " != " + Hex(expected)))
      return;
  }
}

// With two NaN operands the result has to come from one of them, so each pair is tried in both
// orders, and a NaN with itself.
TEST_F(ExtendedVersusHardware, NaNsPassThroughProductsAsTheFpuChoosesThem) {
  // Bit 62 marks a quiet NaN; the entries with only kTopBit and a payload are signalling.
  static constexpr std::uint64_t kQuiet = kTopBit | (std::uint64_t{1} << 62);
  // The NaNs differ in sign, payload or quiet bit, the things a choice between two can turn on.
  // The last three entries are ordinary operands; infinity times zero makes a NaN although neither
  // operand is one.
  static const Extended kNaNs[] = {
      {ValueKind::kNaN, false, 0, kQuiet | 1},
      {ValueKind::kNaN, true, 0, kQuiet | 1},
      {ValueKind::kNaN, false, 0, kQuiet | 2},
      {ValueKind::kNaN, false, 0, kTopBit | 1},
      {ValueKind::kNaN, true, 0, kTopBit | 2},
      {ValueKind::kNaN, false, 0, kTopBit | 2},
      Finite(false, -63, kTopBit),
      {ValueKind::kInfinity, true, 0, 0},
      {ValueKind::kZero, false, 0, 0},
  };
  for (const Extended& a : kNaNs) {
    for (const Extended& b : kNaNs) {
      EXPECT_EQ(BitsOf(ExtendedMul(a, b)), BitsOf(Hardware(a) * Hardware(b)))
          << Hex(BitsOf(a)) << " * " << Hex(BitsOf(b));
    }
  }
}

// The divisor is a template argument because ExtendedDivSmall takes it so. The mismatch count is
// shared between the calls of one test: once ten are reported, each later call stops at its first
// difference.
template <std::uint32_t Divisor>
void CompareQuotients(RandomValues& random, Mismatches& mismatches, int count) {
  for (int i = 0; i < count; ++i) {
    Extended dividend;
    switch (i % 4) {
      case 0:
        dividend = ExtendedFromInt32(random.AnyInt32());
        break;
      case 1:
        // The shift spreads the magnitudes from full 64-bit numbers down to 0 and -1, which are
        // all that a shift by 63 leaves.
        dividend =
            ExtendedFromInt64(static_cast<std::int64_t>(random.Bits()) >> random.Between(0, 63));
        break;
      case 2:
        dividend = ExtendedFromDouble(random.Special());
        break;
      default:
        dividend = RandomExtended(random, -3000, 3000);
        break;
    }
    const Bits80 expected = BitsOf(Hardware(dividend) / static_cast<long double>(Divisor));
    const Bits80 actual = BitsOf(ExtendedDivSmall<Divisor>(dividend));
    if (actual != expected &&
        !mismatches.Report(Hex(BitsOf(dividend)) + " / " + std::to_string(Divisor) + ": " +
                           Hex(actual) + " != " + Hex(expected)))
      return;
  }
}

// 60 and 100 are the divisors of pricing, seconds to minutes and hundredths to price, and so get
// ten times the cases of the others.
TEST_F(ExtendedVersusHardware, QuotientsBySmallIntegersRoundLikeTheFpu) {
  CompareQuotients<60>(random_, mismatches_, 1000000);
  CompareQuotients<100>(random_, mismatches_, 1000000);
  // Others, for the long division itself: the extremes, a power of two, primes.
  CompareQuotients<1>(random_, mismatches_, 100000);
  CompareQuotients<3>(random_, mismatches_, 100000);
  CompareQuotients<64>(random_, mismatches_, 100000);
  CompareQuotients<641>(random_, mismatches_, 100000);
  CompareQuotients<65521>(random_, mismatches_, 100000);
  CompareQuotients<65535>(random_, mismatches_, 100000);
}

TEST_F(ExtendedVersusHardware, RoundingToDoubleMatchesTheFpu) {
  for (int i = 0; i < 2000000; ++i) {
    // Across the whole double range, beyond it on both ends, and with the bits
    // below the double's last place often on or next to the halfway point.
    Extended value = RandomExtended(random_, -1140, 1030);
    if (i % 2 == 0) {
      // A normal double keeps 53 of the 64 mantissa bits. The 11 dropped ones become 0x3FF, 0x400
      // or 0x401: just below half of the last place, exactly half, or just above.
      value.Mantissa = (value.Mantissa & ~std::uint64_t{0x7FF}) |
                       static_cast<std::uint64_t>(0x400 + random_.Between(-1, 1));
    }
    // Sets the 53 kept bits to ones and leaves the low 11 random. Rounding up then overflows the
    // mantissa and must raise the exponent. Only odd rounds come here, so the ties prepared above
    // survive.
    if (i % 8 == 1) value.Mantissa |= ~std::uint64_t{0x7FF};  // rounding up carries out
    // The volatile store forces a real 64-bit double; an x87 build could otherwise keep extra
    // precision in a register.
    const volatile double expected = static_cast<double>(Hardware(value));
    const double actual = ExtendedToDouble(value);
    if (DoubleBits(actual) != DoubleBits(expected) &&
        !mismatches_.Report(Hex(BitsOf(value)) + ": " + Hex(actual) + " != " + Hex(expected)))
      return;
    // ExtendedRoundToDouble must round to the same double but return it in extended form. Widening
    // the hardware's double is exact, so it serves as the expected value.
    const Bits80 expected_wide = BitsOf(static_cast<long double>(expected));
    const Bits80 actual_wide = BitsOf(ExtendedRoundToDouble(value));
    if (actual_wide != expected_wide &&
        !mismatches_.Report("staying wide, " + Hex(BitsOf(value)) + ": " + Hex(actual_wide) +
                            " != " + Hex(expected_wide)))
      return;
  }
}

TEST_F(ExtendedVersusHardware, RoundingToInt64MatchesTheFpu) {
  for (int i = 0; i < 2000000; ++i) {
    // From an eighth, which rounds to 0, to beyond 2^63, where no result fits.
    Extended value = RandomExtended(random_, -3, 64);
    if (i % 2 == 0) {  // exactly halfway between two integers, or next to it
      // The number of mantissa bits below the units place: with Exponent -60 there are 60, and a
      // half is 2^59. Values with Exponent 0 or more are whole; the minimum of 1 keeps the shift
      // below valid for them.
      const int fraction_bits = std::max(1, -value.Exponent);
      // From 64 bits on, the value is below 1 and the shifts would be undefined, so it stays
      // random.
      if (fraction_bits < 64) {
        const std::uint64_t half = std::uint64_t{1} << (fraction_bits - 1);
        value.Mantissa = ((value.Mantissa >> fraction_bits) << fraction_bits) | half;
        value.Mantissa += static_cast<std::uint64_t>(random_.Between(-1, 1));
        // Adding 1 to a mantissa of all ones wraps to 0; setting the bit again keeps the value
        // normalized.
        value.Mantissa |= kTopBit;
      }
    }
    const long double hardware = Hardware(value);
    const long double whole = std::nearbyint(hardware);
    std::optional<std::int64_t> expected;
    // llrint has no defined result out of range, so the rounded value is tested first: 2^63 - 0.5
    // is below the limit but rounds to 2^63. The lower end is included because INT64_MIN is
    // exactly -2^63.
    if (whole >= -0x1p63L && whole < 0x1p63L) expected = std::llrint(hardware);
    const std::optional<std::int64_t> actual = ExtendedToInt64(value);
    if (actual != expected &&
        !mismatches_.Report(Hex(BitsOf(value)) + ": " +
                            (actual ? std::to_string(*actual) : "out of range") +
                            " != " + (expected ? std::to_string(*expected) : "out of range")))
      return;
  }
}

TEST_F(ExtendedVersusHardware, WholeCallsMatchTheObviousLongDoubleCode) {
  for (int i = 0; i < 3000000; ++i) {
    const RandomValues::RandomCall call = random_.Call();
    const double expected = tariff_test::HardwareCalcCallPrice(
        call.StartTime, call.Duration, call.Params, call.Day, call.ZoneMark, call.Calendar);
    const double actual = CalcCallPrice(call.StartTime, call.Duration, call.Params, call.Day,
                                        call.ZoneMark, call.Calendar);
    // Compares bits, as NaN results would never compare equal and zeros of different sign would.
    if (DoubleBits(actual) != DoubleBits(expected) &&
        !mismatches_.Report(
            "call " + std::to_string(i) + " start " + std::to_string(call.StartTime) +
            " duration " + std::to_string(call.Duration) + " step " +
            std::to_string(call.Params.RoundPeriod) + " day " + Hex(call.Day) + " mark " +
            Hex(call.ZoneMark) + ": " + Hex(actual) + " != " + Hex(expected)))
      return;
  }
}

// The same rate for the weekend and all periods makes the cost independent of day and time, and a
// step of one second leaves the duration unrounded.
TTariffParams FlatRate(double rate) {
  TTariffParams params{};
  params.Area[0].MarkPrice = 1;
  params.Area[0].PriceWE = rate;
  for (double& price : params.Area[0].Price) price = rate;
  params.RoundPeriod = 1;
  return params;
}

// Minutes with a full 53-bit mantissa times a rate of 12 significant bits: when
// the 65-bit product is odd, the one bit that does not fit is exactly half.
TEST_F(ExtendedVersusHardware, ProductTiesAtTheExtendedRoundingGoToEven) {
  int ties = 0;
  for (std::int32_t seconds = 1; seconds <= 2000; ++seconds) {
    const double minutes = static_cast<double>(static_cast<long double>(seconds) / 60.0L);
    // The minutes' mantissa as a whole number, with the implicit leading bit of a normal double
    // put back.
    const std::uint64_t m =
        (DoubleBits(minutes) & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    for (std::uint64_t c = 2049; c < 4096; c += 2) {
      // c is odd by the loop's step, so an odd m gives an odd product. Above UINT64_MAX that
      // product has 65 bits, and the lowest, a 1, is the half that must be rounded.
      if ((m & 1) == 0 || m <= UINT64_MAX / c) continue;  // the product fits or is even
      ++ties;
      // Dividing by 4096 changes only the exponent, so the product keeps the mantissa m * c: 2049
      // becomes 0.500244140625.
      const double rate = std::ldexp(static_cast<double>(c), -12);
      const Extended product = ExtendedMul(ExtendedFromDouble(minutes), ExtendedFromDouble(rate));
      ASSERT_EQ(BitsOf(product), BitsOf(static_cast<long double>(minutes) * rate))
          << seconds << " s at " << Hex(rate);
      const TTariffParams params = FlatRate(rate);
      ASSERT_EQ(DoubleBits(CalcCallPrice(28800, seconds, params, 45000, 1)),
                DoubleBits(tariff_test::HardwareCalcCallPrice(28800, seconds, params, 45000, 1)))
          << seconds << " s at " << Hex(rate);
    }
  }
  // Without this the test would pass even if the search had compared nothing.
  EXPECT_GT(ties, 1000) << "the search no longer finds product ties";
}

// A quotient by 60 or 100 never ends exactly on a double's halfway point after
// its rounding to extended (the repeating binary fractions of 1/15 and 1/25 have
// no long enough runs), so pricing alone cannot show the second rounding. A
// divisor with a long period can: find quotients whose extended rounding lands on
// the tie and check that both roundings happen, as on the FPU.
TEST_F(ExtendedVersusHardware, QuotientsRoundTwiceOnTheWayToDouble) {
  int ties = 0;
  for (int i = 0; i < 200000; ++i) {
    const Extended dividend = RandomExtended(random_, -100, 100);
    const Extended quotient = ExtendedDivSmall<65521>(dividend);
    // Ends in exactly half of a double's last place after the first rounding. About one quotient
    // in 2048 does, so some 98 of the 200000 are expected, well above the 20 required below.
    if ((quotient.Mantissa & 0x7FF) != 0x400) continue;
    ++ties;
    const volatile long double hardware = Hardware(dividend) / 65521.0L;
    ASSERT_EQ(BitsOf(quotient), BitsOf(hardware)) << Hex(BitsOf(dividend));
    ASSERT_EQ(DoubleBits(ExtendedToDouble(quotient)), DoubleBits(static_cast<double>(hardware)))
        << Hex(BitsOf(dividend));
  }
  EXPECT_GT(ties, 20) << "the search no longer finds quotients on a tie";
}

// Expected is compared by its bits, so the sign of zero and a NaN's payload count. In the odd tie,
// 0xC00 is the last place, 0x800, plus half of it, 0x400; rounding to even carries 1 + 2^-52 up to
// 1 + 2^-51.
struct ToDoubleCase {
  const char* Name;
  Extended Value;
  double Expected;
};

// The low 11 bits decide the rounding to double; 0x400 alone is the tie.
const ToDoubleCase kToDoubleCases[] = {
    {"tie, even last place stays", Finite(false, -63, kTopBit | 0x400), 1.0},
    {"tie, odd last place rounds up", Finite(false, -63, kTopBit | 0xC00), 1 + 0x1p-51},
    {"just below the tie", Finite(false, -63, kTopBit | 0x3FF), 1.0},
    {"just above the tie", Finite(true, -63, kTopBit | 0x401), -(1 + 0x1p-52)},
    {"tie carrying into the exponent", Finite(false, 0, ~std::uint64_t{0x3FF}), 0x1p64},
    {"largest double stays", Finite(false, 1023 - 63, ~std::uint64_t{0x7FF}), DBL_MAX},
    {"tie above the largest double overflows", Finite(false, 1023 - 63, ~std::uint64_t{0x3FF}),
     HUGE_VAL},
    {"just below that tie stays finite", Finite(true, 1023 - 63, ~std::uint64_t{0x400}), -DBL_MAX},
    {"smallest normal", Finite(false, -1022 - 63, kTopBit), DBL_MIN},
    {"subnormal tie rounds to even", Finite(false, -1030 - 63, kTopBit | 0x40000), 0x1p-1030},
    {"subnormal just above the tie", Finite(false, -1030 - 63, kTopBit | 0x40001),
     0x1p-1030 + 0x1p-1074},
    {"rounds up to the smallest normal", Finite(false, -1023 - 63, ~std::uint64_t{0}), DBL_MIN},
    {"half the smallest subnormal is zero", Finite(false, -1075 - 63, kTopBit), 0.0},
    {"above half the smallest subnormal", Finite(true, -1075 - 63, kTopBit | 1), -0x1p-1074},
    {"far below the subnormals", Finite(false, -5000, kTopBit), 0.0},
    {"negative zero", {ValueKind::kZero, true, 0, 0}, -0.0},
    {"infinity", {ValueKind::kInfinity, true, 0, 0}, -HUGE_VAL},
    {"NaN keeps sign and payload",
     {ValueKind::kNaN, false, 0, kTopBit | (0x80000DEADBEEFull << 11) | 0x7FF},
     std::bit_cast<double>(0x7FF80000DEADBEEFull)},
};

// Needs no x87: the expected values are written out, and the hardware is asked only where it has
// the format.
TEST(ExtendedRoundingToDouble, HandPickedCases) {
  for (const ToDoubleCase& row : kToDoubleCases) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(DoubleBits(ExtendedToDouble(row.Value)), DoubleBits(row.Expected));
    // Compares in extended form, relying on ExtendedFromDouble being exact.
    EXPECT_EQ(ExtendedRoundToDouble(row.Value), ExtendedFromDouble(row.Expected));
    if (kHardwareExtended) {
      EXPECT_EQ(DoubleBits(ExtendedToDouble(row.Value)),
                DoubleBits(static_cast<double>(Hardware(row.Value))));
    }
  }
}

// An empty Expected means that no 64-bit integer can be returned: out of range after rounding,
// infinite or NaN.
struct ToInt64Case {
  const char* Name;
  Extended Value;
  std::optional<std::int64_t> Expected;
};

// Each value is the mantissa times 2^Exponent: 0x96 << 56 with -58 is 150 / 4 = 37.5, halfway
// between 37 and 38, and goes to the even 38.
const ToInt64Case kToInt64Cases[] = {
    {"12.5 to even 12", Finite(false, -60, 0xC8ull << 56), 12},
    {"37.5 to even 38", Finite(false, -58, 0x96ull << 56), 38},
    {"-12.5 to even -12", Finite(true, -60, 0xC8ull << 56), -12},
    {"0.5 to 0", Finite(false, -64, kTopBit), 0},
    {"just above 0.5 to 1", Finite(false, -64, kTopBit | 1), 1},
    {"1.5 to 2", Finite(false, -63, 0xC0ull << 56), 2},
    {"tiny to 0", Finite(true, -200, kTopBit), 0},
    {"2^63 - 1 fits", Finite(false, -1, ~std::uint64_t{0} - 1), INT64_MAX},
    {"2^63 - 0.5 rounds to 2^63: out", Finite(false, -1, ~std::uint64_t{0}), std::nullopt},
    {"2^63 out", Finite(false, 0, kTopBit), std::nullopt},
    {"-2^63 fits", Finite(true, 0, kTopBit), INT64_MIN},
    {"-(2^63 - 0.5) rounds to -2^63", Finite(true, -1, ~std::uint64_t{0}), INT64_MIN},
    {"-2^63 - 1 out", Finite(true, 0, kTopBit | 1), std::nullopt},
    {"2^100 out", Finite(false, 37, kTopBit), std::nullopt},
    {"infinity out", {ValueKind::kInfinity, false, 0, 0}, std::nullopt},
    {"NaN out", {ValueKind::kNaN, true, 0, kTopBit | (1ull << 62)}, std::nullopt},
    {"negative zero is 0", {ValueKind::kZero, true, 0, 0}, 0},
};

TEST(ExtendedToInt64, HandPickedRoundings) {
  for (const ToInt64Case& row : kToInt64Cases) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(ExtendedToInt64(row.Value), row.Expected);
    // Rows without an expected integer are left out, because llrint's result is unspecified for
    // them.
    if (kHardwareExtended && row.Expected) {
      EXPECT_EQ(std::llrint(Hardware(row.Value)), *row.Expected);
    }
  }
}

}  // namespace
}  // namespace zp

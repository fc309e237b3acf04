/*
 * Does the x87's extended-precision steps in integer arithmetic, so the state of the
 * floating-point unit cannot change a result. A finite value is Mantissa * 2^Exponent with the
 * mantissa's top bit set, and every function here relies on that form and keeps it. Values come in
 * through the ExtendedFrom functions, which are exact for finite input. ExtendedMul and
 * ExtendedDivSmall build a wider result and leave its rounding to RoundWide, while the conversions
 * out round through ShiftRightNearestEven; both break ties to even.
 */
#include "tariff/extended.h"

#include <bit>
#include <cstdint>
#include <optional>

namespace zp {
namespace {

using TKind = TExtended::TKind;

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;
constexpr std::uint64_t kDoubleSign = std::uint64_t{1} << 63;
constexpr std::uint64_t kDoubleFraction = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kDoubleInfinity = std::uint64_t{0x7FF} << 52;
constexpr int kDoubleBias = 1023;

// Does not normalize: the caller passes a mantissa whose top bit is already set.
TExtended Finite(bool negative, std::int32_t exponent, std::uint64_t mantissa) {
  return {TKind::kFinite, negative, exponent, mantissa};
}

TExtended Infinity(bool negative) { return {TKind::kInfinity, negative, 0, 0}; }

TExtended Zero(bool negative) { return {TKind::kZero, negative, 0, 0}; }

// The x87's "real indefinite", the answer to an invalid operation.
TExtended DefaultNaN() { return {TKind::kNaN, true, 0, kTopBit | kQuietBit}; }

// Shifts the leading one up to bit 63 and lowers the exponent to match: 60 has 58 leading zeros,
// so it becomes 60 * 2^58 with exponent -58. Zero has no leading one and goes apart, always as +0.
TExtended FromMagnitude(bool negative, std::uint64_t magnitude) {
  if (magnitude == 0) return Zero(false);
  const int shift = std::countl_zero(magnitude);
  return Finite(negative, -shift, magnitude << shift);
}

// value / 2^shift rounded to nearest, ties to even, for any shift >= 1.
std::uint64_t ShiftRightNearestEven(std::uint64_t value, int shift) {
  if (shift > 64) return 0;  // less than half of the smallest unit kept
  // A shift by the full 64 bits is undefined in C++, so that case is spelled out: nothing is kept
  // and everything is dropped.
  const std::uint64_t kept = shift == 64 ? 0 : value >> shift;
  const std::uint64_t dropped = shift == 64 ? value : value & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  // With a shift of 2, both 6 and 10 drop exactly half: 6 keeps an odd 1 and goes up to 2, 10
  // keeps an even 2 and stays.
  const bool round_up = dropped > half || (dropped == half && (kept & 1) != 0);
  return kept + (round_up ? 1 : 0);
}

// Rounds (high:low) * 2^exponent, not zero, plus a sticky bit for anything
// nonzero below low, to a 64-bit mantissa.
TExtended RoundWide(bool negative, std::int32_t exponent, std::uint64_t high, std::uint64_t low,
                    bool sticky) {
  // Moving the low word up multiplies by 2^64, which the exponent takes back. The leading one is
  // then in `high`, so the shift below stays under 64.
  if (high == 0) {
    high = low;
    low = 0;
    exponent -= 64;
  }
  const int shift = std::countl_zero(high);
  // Skipped at 0, where `low >> 64` would be undefined.
  if (shift != 0) {
    high = (high << shift) | (low >> (64 - shift));
    low <<= shift;
    exponent -= shift;
  }
  // Only the high word is kept from here on, and its unit is 2^64 times that of `low`.
  exponent += 64;
  const bool round_bit = (low & kTopBit) != 0;
  const bool below = sticky || (low << 1) != 0;
  if (round_bit && (below || (high & 1) != 0)) {
    ++high;
    if (high == 0) {  // carried out of the top: the mantissa is 2^64
      high = kTopBit;
      ++exponent;
    }
  }
  return Finite(negative, exponent, high);
}

// Which NaN an x87 passes on when at least one operand is a NaN.
TExtended PropagateNaN(const TExtended& a, const TExtended& b) {
  const bool a_nan = a.Kind == TKind::kNaN;
  const bool b_nan = b.Kind == TKind::kNaN;
  // A lone NaN is taken as it is. Of two, a quiet one wins over a signalling one, then the larger
  // mantissa, then the positive sign.
  const TExtended* chosen = a_nan ? &a : &b;
  if (a_nan && b_nan) {
    const bool a_quiet = (a.Mantissa & kQuietBit) != 0;
    const bool b_quiet = (b.Mantissa & kQuietBit) != 0;
    if (a_quiet != b_quiet) {
      chosen = a_quiet ? &a : &b;
    } else if (a.Mantissa != b.Mantissa) {
      chosen = a.Mantissa > b.Mantissa ? &a : &b;
    } else {
      chosen = a.Negative ? &b : &a;
    }
  }
  TExtended result = *chosen;
  result.Mantissa |= kQuietBit;
  return result;
}

}  // namespace

TExtended ExtendedFromInt32(std::int32_t Value) {
  const std::uint32_t bits = static_cast<std::uint32_t>(Value);
  // Negated as unsigned, because -2^31 has no positive counterpart in 32 signed bits.
  const std::uint32_t magnitude = Value < 0 ? 0u - bits : bits;
  return FromMagnitude(Value < 0, magnitude);
}

TExtended ExtendedFromInt64(std::int64_t Value) {
  const std::uint64_t bits = static_cast<std::uint64_t>(Value);
  const std::uint64_t magnitude = Value < 0 ? 0u - bits : bits;
  return FromMagnitude(Value < 0, magnitude);
}

TExtended ExtendedFromDouble(double Value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(Value);
  const bool negative = (bits & kDoubleSign) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & kDoubleFraction;
  if (biased == 0x7FF) {
    if (fraction == 0) return Infinity(negative);
    // The shift by 11 puts the fraction just below the top bit, so the payload survives; a
    // signalling NaN becomes quiet already here.
    return {TKind::kNaN, negative, 0, kTopBit | kQuietBit | (fraction << 11)};
  }
  if (biased == 0) {
    if (fraction == 0) return Zero(negative);
    // A subnormal is fraction * 2^-1074 with no implicit leading one, so it is normalized by its
    // own leading zeros.
    const int shift = std::countl_zero(fraction);
    return Finite(negative, -1074 - shift, fraction << shift);
  }
  // kDoubleFraction + 1 is the implicit bit 2^52, which lands on bit 63. For 1.0 the biased
  // exponent 1023 gives -63, and 2^63 * 2^-63 is 1.
  return Finite(negative, biased - kDoubleBias - 63, ((fraction | (kDoubleFraction + 1)) << 11));
}

TExtended ExtendedMul(const TExtended& A, const TExtended& B) {
  if (A.Kind == TKind::kNaN || B.Kind == TKind::kNaN) return PropagateNaN(A, B);
  const bool negative = A.Negative != B.Negative;
  if (A.Kind == TKind::kInfinity || B.Kind == TKind::kInfinity) {
    if (A.Kind == TKind::kZero || B.Kind == TKind::kZero) return DefaultNaN();
    return Infinity(negative);
  }
  if (A.Kind == TKind::kZero || B.Kind == TKind::kZero) return Zero(negative);

  // 64 x 64 -> 128 bits from 32-bit halves: some targets have no wider integer.
  const std::uint64_t a0 = A.Mantissa & kLow32;
  const std::uint64_t a1 = A.Mantissa >> 32;
  const std::uint64_t b0 = B.Mantissa & kLow32;
  const std::uint64_t b1 = B.Mantissa >> 32;
  const std::uint64_t p00 = a0 * b0;
  const std::uint64_t p01 = a0 * b1;
  const std::uint64_t p10 = a1 * b0;
  const std::uint64_t p11 = a1 * b1;
  // Three terms below 2^32 cannot overflow 64 bits; what exceeds the low half carries into `high`.
  const std::uint64_t middle = (p00 >> 32) + (p01 & kLow32) + (p10 & kLow32);
  const std::uint64_t low = (middle << 32) | (p00 & kLow32);
  const std::uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
  // The 128-bit product is exact, so there is nothing for a sticky bit to report.
  return RoundWide(negative, A.Exponent + B.Exponent, high, low, false);
}

TExtended ExtendedDivSmall(const TExtended& Dividend, std::uint32_t Divisor) {
  if (Divisor == 0 || Divisor > 0xFFFF) return DefaultNaN();
  // Passing the NaN as both operands returns it unchanged but made quiet.
  if (Dividend.Kind == TKind::kNaN) return PropagateNaN(Dividend, Dividend);
  if (Dividend.Kind != TKind::kFinite) return Dividend;
  // Mantissa * 2^32 / Divisor as a 96-bit quotient: with the mantissa's top bit
  // set and a divisor below 2^16 it has more than 80 significant bits, enough for
  // the 64 kept, the rounding bit and the remainder as sticky bit.
  const std::uint64_t upper = Dividend.Mantissa / Divisor;
  // Long division in steps of 32 bits: the remainder is below Divisor, so `lower` stays below 2^32
  // and fits under `upper` without overlap. The exponent's -32 undoes the scaling. Dividing 60 by
  // 60 gives upper 2^58 and lower 0, which rounds to exactly 1.
  const std::uint64_t carry = Dividend.Mantissa % Divisor;
  const std::uint64_t lower = (carry << 32) / Divisor;
  const bool sticky = (carry << 32) % Divisor != 0;
  return RoundWide(Dividend.Negative, Dividend.Exponent - 32, upper >> 32,
                   (upper << 32) | lower, sticky);
}

double ExtendedToDouble(const TExtended& Value) {
  const std::uint64_t sign = Value.Negative ? kDoubleSign : 0;
  switch (Value.Kind) {
    case TKind::kZero:
      return std::bit_cast<double>(sign);
    case TKind::kInfinity:
      return std::bit_cast<double>(sign | kDoubleInfinity);
    case TKind::kNaN:
      // The quiet bit lands on the top fraction bit, which keeps the pattern from reading as
      // infinity.
      return std::bit_cast<double>(sign | kDoubleInfinity | ((Value.Mantissa >> 11) & kDoubleFraction));
    case TKind::kFinite:
      break;
  }
  // The mantissa's leading one weighs 2^(Exponent + 63), which is the double's exponent before its
  // bias.
  const std::int64_t biased = std::int64_t{Value.Exponent} + 63 + kDoubleBias;
  if (biased <= 0) {
    // Subnormal: whole multiples of 2^-1074. Rounding up to 2^52 of them gives
    // the smallest normal number, which the same bit pattern encodes.
    const std::int64_t shift = -std::int64_t{Value.Exponent} - 1074;
    // The shift is at least 12 here, and is compared with 64 before it is narrowed to int.
    const std::uint64_t units =
        shift > 64 ? 0 : ShiftRightNearestEven(Value.Mantissa, static_cast<int>(shift));
    return std::bit_cast<double>(sign | units);
  }
  std::uint64_t mantissa = ShiftRightNearestEven(Value.Mantissa, 11);
  std::int64_t exponent = biased;
  // Rounding an all-ones mantissa up gives 2^53; halving it loses no bit.
  if (mantissa >> 53 != 0) {
    mantissa >>= 1;
    ++exponent;
  }
  // Tested after the carry, since rounding alone can push a value past the largest double.
  if (exponent >= 0x7FF) return std::bit_cast<double>(sign | kDoubleInfinity);
  // The mask drops the leading one, which a normal double implies.
  return std::bit_cast<double>(sign | (static_cast<std::uint64_t>(exponent) << 52) |
                               (mantissa & kDoubleFraction));
}

std::optional<std::int64_t> ExtendedToInt64(const TExtended& Value) {
  switch (Value.Kind) {
    case TKind::kZero:
      return 0;
    case TKind::kInfinity:
    case TKind::kNaN:
      return std::nullopt;
    case TKind::kFinite:
      break;
  }
  std::uint64_t magnitude;
  if (Value.Exponent >= 0) {
    // At least 2^63: only -2^63 itself fits.
    if (Value.Exponent > 0 || !Value.Negative || Value.Mantissa != kTopBit) return std::nullopt;
    magnitude = kTopBit;
  } else {
    magnitude = ShiftRightNearestEven(Value.Mantissa, -Value.Exponent);
    // Tested after rounding, which can itself reach 2^63: that fits only as a negative. Ties go to
    // even, so 2.5 gives 2 and 3.5 gives 4.
    if (magnitude > (Value.Negative ? kTopBit : kTopBit - 1)) return std::nullopt;
  }
  return static_cast<std::int64_t>(Value.Negative ? 0u - magnitude : magnitude);
}

}  // namespace zp

// Arithmetic of the 80-bit extended format (64-bit mantissa) done in integers.
//
// Costs must come out bit for bit the same on every build and whatever state the
// host left the FPU in (x87 precision control, rounding mode), and on compilers
// whose `long double` is not the 80-bit type. So the few extended-precision steps
// of pricing are carried out here, in 32- and 64-bit integer arithmetic only,
// always rounding to nearest with ties to even, exactly as an x87 in its default
// state would.
//
// Every function is pure, allocates nothing and may be called from any thread.
// They are defined at the end of this header and forced inline: pricing runs a
// chain of them for every call, and only inlined into one routine do constant
// operands and known kinds of value fold away (left to itself, the compiler
// keeps the larger ones out of line and the chain costs a third more).
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

namespace zp {

// One value of the extended format. Exponents are held without a limit: values
// built from doubles and 64-bit integers through the handful of operations below
// stay far inside the format's exponent range, so overflow and underflow of the
// extended format itself are never handled.
struct Extended {
  enum class ValueKind : std::uint8_t { kZero, kFinite, kInfinity, kNaN };

  ValueKind Kind = ValueKind::kZero;
  bool Negative = false;
  // kFinite: the value is Mantissa * 2^Exponent, with bit 63 of Mantissa set.
  std::int32_t Exponent = 0;
  // kFinite: as above. kNaN: the significand of the 80-bit NaN (bit 63 set, bit
  // 62 set when quiet, the payload below). kZero, kInfinity: 0.
  std::uint64_t Mantissa = 0;

  friend bool operator==(const Extended&, const Extended&) = default;
};

// Exact conversions. A signalling NaN comes out quiet, as loading it onto the
// x87 stack would leave it; every other double, subnormals included, is exact.
inline Extended ExtendedFromInt32(std::int32_t Value);
inline Extended ExtendedFromInt64(std::int64_t Value);
inline Extended ExtendedFromDouble(double Value);

// Product rounded to a 64-bit mantissa, to nearest with ties to even. Zero times
// infinity gives the x87's default NaN (negative, quiet, payload 0). A NaN
// operand is passed on quiet; of two NaNs, the quiet one, else the one with the
// larger significand, else the positive one, as the x87 chooses.
inline Extended ExtendedMul(const Extended& A, const Extended& B);

// Quotient by Divisor, 1 to 65535, rounded to a 64-bit mantissa, to nearest with
// ties to even. Infinity and zero pass through unchanged (sign kept), a NaN comes
// out quiet. The divisor is fixed at compile time so that the division becomes a
// multiplication.
template <std::uint32_t Divisor>
inline Extended ExtendedDivSmall(const Extended& Dividend);

// Rounded to double, to nearest with ties to even, from the extended value alone
// (so an inexact extended result is rounded twice, as an x87 storing it would).
// Too large gives infinity, tiny gives a subnormal or zero, a NaN keeps its sign
// and the top 52 bits of its payload.
inline double ExtendedToDouble(const Extended& Value);

// The same value as ExtendedFromDouble(ExtendedToDouble(Value)): rounded to
// double precision and range, staying in the extended format.
inline Extended ExtendedRoundToDouble(const Extended& Value);

// Rounded to the nearest integer, ties to even. Empty when the rounded value lies
// outside the signed 64-bit range, and for infinity and NaN.
inline std::optional<std::int64_t> ExtendedToInt64(const Extended& Value);

// Definitions ---------------------------------------------------------------

namespace extended_detail {

using ValueKind = Extended::ValueKind;

inline constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
inline constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;
inline constexpr std::uint64_t kDoubleSign = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kDoubleFraction = (std::uint64_t{1} << 52) - 1;
inline constexpr std::uint64_t kDoubleInfinity = std::uint64_t{0x7FF} << 52;
inline constexpr int kDoubleBias = 1023;

[[gnu::always_inline]] inline Extended Finite(bool negative, std::int32_t exponent,
                                              std::uint64_t mantissa) {
  return {ValueKind::kFinite, negative, exponent, mantissa};
}

// The x87's "real indefinite", the answer to an invalid operation.
inline Extended DefaultNaN() { return {ValueKind::kNaN, true, 0, kTopBit | kQuietBit}; }

[[gnu::always_inline]] inline Extended FromMagnitude(bool negative, std::uint64_t magnitude) {
  if (magnitude == 0) return {};
  const int shift = std::countl_zero(magnitude);
  return Finite(negative, -shift, magnitude << shift);
}

// value / 2^shift rounded to nearest, ties to even, for any shift >= 1.
[[gnu::always_inline]] inline std::uint64_t ShiftRightNearestEven(std::uint64_t value, int shift) {
  if (shift > 64) return 0;  // less than half of the smallest unit kept
  const std::uint64_t kept = shift == 64 ? 0 : value >> shift;
  const std::uint64_t dropped = shift == 64 ? value : value & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  const bool round_up = dropped > half || (dropped == half && (kept & 1) != 0);
  return kept + (round_up ? 1 : 0);
}

// Rounds (high:low) * 2^exponent to a 64-bit mantissa, where the top bit of high
// is set and sticky says whether anything nonzero lay below low.
[[gnu::always_inline]] inline Extended RoundNormalized(bool negative, std::int32_t exponent,
                                                       std::uint64_t high, std::uint64_t low,
                                                       bool sticky) {
  // Without branches: which way a rounding goes is as good as random, and a
  // mispredicted branch costs more than the arithmetic.
  const std::uint64_t round_bit = low >> 63;
  const std::uint64_t below = static_cast<std::uint64_t>(sticky || (low << 1) != 0);
  const std::uint64_t rounded = high + (round_bit & (below | high));
  const bool carried = rounded < high;  // all ones plus one: the mantissa is 2^64
  return Finite(negative, exponent + 64 + (carried ? 1 : 0), carried ? kTopBit : rounded);
}

// Which NaN an x87 passes on when at least one operand is a NaN.
inline Extended PropagateNaN(const Extended& a, const Extended& b) {
  const bool a_nan = a.Kind == ValueKind::kNaN;
  const bool b_nan = b.Kind == ValueKind::kNaN;
  const Extended* chosen = a_nan ? &a : &b;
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
  Extended result = *chosen;
  result.Mantissa |= kQuietBit;
  return result;
}

// Products where an operand is zero, infinite or NaN.
inline Extended MulNotFinite(const Extended& a, const Extended& b) {
  if (a.Kind == ValueKind::kNaN || b.Kind == ValueKind::kNaN) return PropagateNaN(a, b);
  const bool negative = a.Negative != b.Negative;
  if (a.Kind == ValueKind::kInfinity || b.Kind == ValueKind::kInfinity) {
    if (a.Kind == ValueKind::kZero || b.Kind == ValueKind::kZero) return DefaultNaN();
    return {ValueKind::kInfinity, negative, 0, 0};
  }
  return {ValueKind::kZero, negative, 0, 0};
}

}  // namespace extended_detail

[[gnu::always_inline]] inline Extended ExtendedFromInt32(std::int32_t Value) {
  const auto bits = static_cast<std::uint32_t>(Value);
  return extended_detail::FromMagnitude(Value < 0, Value < 0 ? 0u - bits : bits);
}

[[gnu::always_inline]] inline Extended ExtendedFromInt64(std::int64_t Value) {
  const auto bits = static_cast<std::uint64_t>(Value);
  return extended_detail::FromMagnitude(Value < 0, Value < 0 ? 0u - bits : bits);
}

[[gnu::always_inline]] inline Extended ExtendedFromDouble(double Value) {
  using namespace extended_detail;
  const auto bits = std::bit_cast<std::uint64_t>(Value);
  const bool negative = (bits & kDoubleSign) != 0;
  const auto biased = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & kDoubleFraction;
  if (biased == 0x7FF) {
    if (fraction == 0) return {ValueKind::kInfinity, negative, 0, 0};
    return {ValueKind::kNaN, negative, 0, kTopBit | kQuietBit | (fraction << 11)};
  }
  if (biased == 0) {
    if (fraction == 0) return {ValueKind::kZero, negative, 0, 0};
    const int shift = std::countl_zero(fraction);
    return Finite(negative, -1074 - shift, fraction << shift);
  }
  return Finite(negative, biased - kDoubleBias - 63, (fraction | (kDoubleFraction + 1)) << 11);
}

[[gnu::always_inline]] inline Extended ExtendedMul(const Extended& A, const Extended& B) {
  using namespace extended_detail;
  if (A.Kind != ValueKind::kFinite || B.Kind != ValueKind::kFinite) [[unlikely]] {
    return MulNotFinite(A, B);
  }
  // 64 x 64 -> 128 bits from 32-bit halves: some targets have no wider integer.
  const std::uint64_t a0 = A.Mantissa & kLow32;
  const std::uint64_t a1 = A.Mantissa >> 32;
  const std::uint64_t b0 = B.Mantissa & kLow32;
  const std::uint64_t b1 = B.Mantissa >> 32;
  const std::uint64_t p00 = a0 * b0;
  const std::uint64_t p01 = a0 * b1;
  const std::uint64_t p10 = a1 * b0;
  const std::uint64_t p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & kLow32) + (p10 & kLow32);
  std::uint64_t low = (middle << 32) | (p00 & kLow32);
  std::uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
  // Both mantissas are at least 2^63, so the product needs a shift of one bit at most.
  const auto shift = static_cast<int>(~high >> 63);
  high = (high << shift) | ((low >> 63) & static_cast<std::uint64_t>(shift));
  low <<= shift;
  return RoundNormalized(A.Negative != B.Negative, A.Exponent + B.Exponent - shift, high, low,
                         false);
}

template <std::uint32_t Divisor>
[[gnu::always_inline]] inline Extended ExtendedDivSmall(const Extended& Dividend) {
  using namespace extended_detail;
  static_assert(Divisor >= 1 && Divisor <= 0xFFFF);
  if (Dividend.Kind != ValueKind::kFinite) [[unlikely]] {
    return Dividend.Kind == ValueKind::kNaN ? PropagateNaN(Dividend, Dividend) : Dividend;
  }
  // Mantissa * 2^32 / Divisor as a 96-bit quotient: with the mantissa's top bit
  // set and a divisor below 2^16 it has more than 80 significant bits (more than
  // 15 of them in the top word), enough for the 64 kept and the rounding bit; the
  // remainder is the sticky bit.
  const std::uint64_t upper = Dividend.Mantissa / Divisor;
  const std::uint64_t carry = (Dividend.Mantissa % Divisor) << 32;
  const std::uint64_t lower = carry / Divisor;
  const bool sticky = carry % Divisor != 0;
  const std::uint64_t high = upper >> 32;
  const std::uint64_t low = (upper << 32) | lower;
  const int shift = std::countl_zero(high);  // 32 to 48
  return RoundNormalized(Dividend.Negative, Dividend.Exponent - 32 - shift,
                         (high << shift) | (low >> (64 - shift)), low << shift, sticky);
}

[[gnu::always_inline]] inline double ExtendedToDouble(const Extended& Value) {
  using namespace extended_detail;
  const std::uint64_t sign = Value.Negative ? kDoubleSign : 0;
  switch (Value.Kind) {
    case ValueKind::kZero:
      return std::bit_cast<double>(sign);
    case ValueKind::kInfinity:
      return std::bit_cast<double>(sign | kDoubleInfinity);
    case ValueKind::kNaN:
      return std::bit_cast<double>(sign | kDoubleInfinity |
                                   ((Value.Mantissa >> 11) & kDoubleFraction));
    case ValueKind::kFinite:
      break;
  }
  const std::int64_t biased = std::int64_t{Value.Exponent} + 63 + kDoubleBias;
  if (biased <= 0) {
    // Subnormal: whole multiples of 2^-1074. Rounding up to 2^52 of them gives
    // the smallest normal number, which the same bit pattern encodes.
    const std::int64_t shift = -std::int64_t{Value.Exponent} - 1074;
    const std::uint64_t units =
        shift > 64 ? 0 : ShiftRightNearestEven(Value.Mantissa, static_cast<int>(shift));
    return std::bit_cast<double>(sign | units);
  }
  std::uint64_t mantissa = ShiftRightNearestEven(Value.Mantissa, 11);
  std::int64_t exponent = biased;
  if (mantissa >> 53 != 0) {  // rounded up to 2^53
    mantissa >>= 1;
    ++exponent;
  }
  if (exponent >= 0x7FF) return std::bit_cast<double>(sign | kDoubleInfinity);
  return std::bit_cast<double>(sign | (static_cast<std::uint64_t>(exponent) << 52) |
                               (mantissa & kDoubleFraction));
}

[[gnu::always_inline]] inline Extended ExtendedRoundToDouble(const Extended& Value) {
  using namespace extended_detail;
  const std::int32_t leading = Value.Exponent + 63;
  if (Value.Kind != ValueKind::kFinite || leading < -1022 || leading > 1023) [[unlikely]] {
    return ExtendedFromDouble(ExtendedToDouble(Value));
  }
  const std::uint64_t kept = ShiftRightNearestEven(Value.Mantissa, 11);
  const auto carried = static_cast<int>(kept >> 53);  // rounded up to 2^53
  if (leading + carried > 1023) [[unlikely]]
    return {ValueKind::kInfinity, Value.Negative, 0, 0};
  return Finite(Value.Negative, Value.Exponent + carried, (kept >> carried) << 11);
}

[[gnu::always_inline]] inline std::optional<std::int64_t> ExtendedToInt64(const Extended& Value) {
  using namespace extended_detail;
  switch (Value.Kind) {
    case ValueKind::kZero:
      return 0;
    case ValueKind::kInfinity:
    case ValueKind::kNaN:
      return std::nullopt;
    case ValueKind::kFinite:
      break;
  }
  std::uint64_t magnitude;
  if (Value.Exponent >= 0) {
    // At least 2^63: only -2^63 itself fits.
    if (Value.Exponent > 0 || !Value.Negative || Value.Mantissa != kTopBit) return std::nullopt;
    magnitude = kTopBit;
  } else {
    magnitude = ShiftRightNearestEven(Value.Mantissa, -Value.Exponent);
    if (magnitude > (Value.Negative ? kTopBit : kTopBit - 1)) return std::nullopt;
  }
  return static_cast<std::int64_t>(Value.Negative ? 0u - magnitude : magnitude);
}

}  // namespace zp

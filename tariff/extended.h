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
#pragma once

#include <cstdint>
#include <optional>

namespace zp {

// One value of the extended format. Exponents are held without a limit: values
// built from doubles and 64-bit integers through the handful of operations below
// stay far inside the format's exponent range, so overflow and underflow of the
// extended format itself are never handled.
struct TExtended {
  enum class TKind : std::uint8_t { kZero, kFinite, kInfinity, kNaN };

  TKind Kind = TKind::kZero;
  bool Negative = false;
  // kFinite: the value is Mantissa * 2^Exponent, with bit 63 of Mantissa set.
  std::int32_t Exponent = 0;
  // kFinite: as above. kNaN: the significand of the 80-bit NaN (bits 63 and 62,
  // the quiet bit, set; the payload below). kZero, kInfinity: 0.
  std::uint64_t Mantissa = 0;

  friend bool operator==(const TExtended&, const TExtended&) = default;
};

// Exact conversions. A signalling NaN comes out quiet, as loading it onto the
// x87 stack would leave it; every other double, subnormals included, is exact.
TExtended ExtendedFromInt32(std::int32_t Value);
TExtended ExtendedFromInt64(std::int64_t Value);
TExtended ExtendedFromDouble(double Value);

// Product rounded to a 64-bit mantissa, to nearest with ties to even. Zero times
// infinity gives the x87's default NaN (negative, quiet, payload 0); a NaN operand
// is passed on quiet (of two, the quiet one, else the larger significand, else the
// positive one).
TExtended ExtendedMul(const TExtended& A, const TExtended& B);

// Quotient by Divisor, 1 to 65535, rounded to a 64-bit mantissa, to nearest with
// ties to even. Infinity and zero pass through unchanged (sign kept), a NaN comes
// out quiet. A divisor outside that range gives the default NaN.
TExtended ExtendedDivSmall(const TExtended& Dividend, std::uint32_t Divisor);

// Rounded to double, to nearest with ties to even, from the extended value alone
// (so an inexact extended result is rounded twice, as an x87 storing it would).
// Too large gives infinity, tiny gives a subnormal or zero, a NaN keeps its sign
// and the top 52 bits of its payload.
double ExtendedToDouble(const TExtended& Value);

// Rounded to the nearest integer, ties to even. Empty when the rounded value lies
// outside the signed 64-bit range, and for infinity and NaN.
std::optional<std::int64_t> ExtendedToInt64(const TExtended& Value);

}  // namespace zp

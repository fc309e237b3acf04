/*
 * Checks the conversion between the text of settings values and numbers, in both directions.
 * Tables of text and expected result fix the accepted integer and decimal notations and the exact
 * form in which decimals are written. Random values then go through the writer and back through
 * the reader, which ties the two together: what one writes, the other must accept. Refused input
 * is expected as an empty optional, so it stays distinct from a genuine zero.
 */
#include "settings/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace zp {
namespace {

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

struct IntegerCase {
  const char* text;
  std::optional<std::int32_t> expected;
};

// Leading spaces are allowed, trailing ones are not, and a tab counts as neither space nor digit.
// The hex prefixes $, 0x and x take no sign, because the digits give the 32-bit pattern itself:
// $FFFFFFFF is -1 and $80000000 is the minimum. Range is judged by value and not by length, so
// $000000001 is 1 while $100000000, which needs 33 bits, is refused.
const IntegerCase kIntegerCases[] = {
    {"0", 0},
    {"42", 42},
    {"+42", 42},
    {"-42", -42},
    {"-0", 0},
    {"007", 7},
    {"   7", 7},
    {"   -7", -7},
    {"2147483647", kMax32},
    {"-2147483648", kMin32},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"000000000000000000000000000012", 12},
    {"99999999999999999999999", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"+-1", std::nullopt},
    {"- 7", std::nullopt},
    {"7 ", std::nullopt},
    {"\t7", std::nullopt},
    {"7a", std::nullopt},
    {"1.0", std::nullopt},
    {"1e3", std::nullopt},
    {"0b1", std::nullopt},
    {"$1E", 30},
    {"0x08", 8},
    {"0X1f", 31},
    {"x10", 16},
    {"X10", 16},
    {"  $10", 16},
    {"$0", 0},
    {"$7FFFFFFF", kMax32},
    {"$80000000", kMin32},
    {"$FFFFFFFF", -1},
    {"$fffffffe", -2},
    {"$000000001", 1},
    {"0x00000000FFFFFFFF", -1},
    {"$100000000", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"x", std::nullopt},
    {"-$10", std::nullopt},
    {"+0x10", std::nullopt},
    {"$-1", std::nullopt},
    {"$+1", std::nullopt},
    {"$1G", std::nullopt},
    {"$ 10", std::nullopt},
    {"$10 ", std::nullopt},
    {"00x10", std::nullopt},
    {"0x0x1", std::nullopt},
};

TEST(ParseIniInteger, DecimalAndHexNotation) {
  for (const IntegerCase& c : kIntegerCases) {
    EXPECT_EQ(ParseIniInteger(c.text), c.expected) << "'" << c.text << "'";
  }
}

struct DecimalReadCase {
  const char* text;
  char separator;
  std::optional<double> expected;
};

// Unlike integers, decimals may also end in spaces. A lone separator counts as 0, and an exponent
// mark without digits is ignored, so "1.5E+" is 1.5; but some digit or separator must come before
// the E. Only the given separator is accepted. A value too small for a double becomes 0, whereas
// one too large is refused.
const DecimalReadCase kDecimalReadCases[] = {
    {"1.5", '.', 1.5},
    {"1,5", ',', 1.5},
    {"1,5", '.', std::nullopt},
    {"1.5", ',', std::nullopt},
    {"  1.5  ", '.', 1.5},
    {"+1.5", '.', 1.5},
    {"-1.5", '.', -1.5},
    {".5", '.', 0.5},
    {"-,5", ',', -0.5},
    {"5.", '.', 5},
    {".", '.', 0},
    {",", ',', 0},
    {"00001.5000", '.', 1.5},
    {"0.1", '.', 0.1},
    {"1.5E", '.', 1.5},
    {"1.5e2", '.', 150},
    {"1,5E+2", ',', 150},
    {"1.5E-2", '.', 0.015},
    {"1.5E+", '.', 1.5},
    {"1.5E-", '.', 1.5},
    {".E5", '.', 0},
    {"5E3  ", '.', 5000},
    {"4.9E-324", '.', 4.9E-324},
    {"1.7976931348623157E308", '.', 1.7976931348623157E308},
    {"1E-400", '.', 0},
    {"1E-99999999999999999999", '.', 0},
    {"", '.', std::nullopt},
    {"   ", '.', std::nullopt},
    {"+", '.', std::nullopt},
    {"-", '.', std::nullopt},
    {"E5", '.', std::nullopt},
    {"+-1", '.', std::nullopt},
    {"1..5", '.', std::nullopt},
    {"1.5.3", '.', std::nullopt},
    {"1,5,3", ',', std::nullopt},
    {"1 000", '.', std::nullopt},
    {"1.5 E2", '.', std::nullopt},
    {"1.5EE2", '.', std::nullopt},
    {"1e5e5", '.', std::nullopt},
    {"1.5E+-2", '.', std::nullopt},
    {"\t1.5", '.', std::nullopt},
    {"1.5\t", '.', std::nullopt},
    {"0x10", '.', std::nullopt},
    {"INF", '.', std::nullopt},
    {"NAN", '.', std::nullopt},
    {"1.8E308", '.', std::nullopt},
    {"1E400", '.', std::nullopt},
    {"-1E400", '.', std::nullopt},
    {"1E+99999999999999999999", '.', std::nullopt},
};

TEST(ParseIniDecimal, Grammar) {
  for (const DecimalReadCase& c : kDecimalReadCases) {
    EXPECT_EQ(ParseIniDecimal(c.text, c.separator), c.expected)
        << "'" << c.text << "' with '" << c.separator << "'";
  }
}

TEST(ParseIniDecimal, SignOfZeroKept) {
  // -0.0 == 0.0 holds, so an equality check could not see a lost sign; signbit can. The second
  // line gets its negative zero from underflow.
  EXPECT_TRUE(std::signbit(*ParseIniDecimal("-0", '.')));
  EXPECT_TRUE(std::signbit(*ParseIniDecimal("-1E-400", '.')));
  EXPECT_FALSE(std::signbit(*ParseIniDecimal("0", '.')));
}

TEST(ParseIniDecimal, LongMantissas) {
  // The place of the first significant digit decides between too large and
  // too small, however many digits surround it.
  const std::string zeros(400, '0');
  // A 1 with 400 zeros is 1E400, beyond any double on its own, yet E-400 brings it back to 1.
  // Applying the exponent only after converting the mantissa would overflow first.
  EXPECT_EQ(ParseIniDecimal("1" + zeros + "E-400", '.'), 1.0);
  // The 1 stands at the 401st decimal place, so the mantissa is 1.5E-401, and E401 makes it 1.5.
  EXPECT_EQ(ParseIniDecimal("0." + zeros + "15E401", '.'), 1.5);
  EXPECT_EQ(ParseIniDecimal("1" + zeros, '.'), std::nullopt);
  EXPECT_EQ(ParseIniDecimal("0." + zeros + "1", '.'), 0.0);
  // 5 << 20 is 5,242,880 digits: the reader must get through a text of that length and still
  // answer that it is too large.
  EXPECT_EQ(ParseIniDecimal(std::string(5 << 20, '7'), '.'), std::nullopt);
}

struct DecimalWriteCase {
  double value;
  const char* point;  // with '.'; the same text with ',' is expected for ','
};

// At most 15 significant digits are written, without trailing zeros. Magnitudes from 0.0001 to
// below 1E15 take the fixed form and others the E form, with no plus sign in the exponent. The
// choice depends on the rounded value: 999999999999999.5 becomes 1E15. Negative zero is written as
// plain 0.
const DecimalWriteCase kDecimalWriteCases[] = {
    {2, "2"},
    {1.5, "1.5"},
    {0.35, "0.35"},
    {100, "100"},
    {123.456, "123.456"},
    {0.0, "0"},
    {-0.0, "0"},
    {-1.5, "-1.5"},
    {0.1 + 0.2, "0.3"},
    {1.0 / 3, "0.333333333333333"},
    {2.0 / 3, "0.666666666666667"},
    {-2.0 / 3, "-0.666666666666667"},
    {2.675, "2.675"},
    {1.0000000000000002, "1"},
    {0.0001, "0.0001"},
    {0.000123, "0.000123"},
    {0.00009999999999999999, "0.0001"},  // rounds up into the fixed form
    {0.00001, "1E-5"},
    {1.5E-5, "1.5E-5"},
    {-1.5E-5, "-1.5E-5"},
    {1.23456789012345678E-7, "1.23456789012346E-7"},
    {1E14, "100000000000000"},
    {999999999999999, "999999999999999"},
    {999999999999999.5, "1E15"},  // rounds up to 16 whole digits
    {1E15, "1E15"},
    {1E20, "1E20"},
    {-1E20, "-1E20"},
    {123456789012344.5, "123456789012345"},  // half away from zero, not to even
    {-123456789012344.5, "-123456789012345"},
    {1234567890123445, "1.23456789012345E15"},
    {1.000000000000005, "1.00000000000001"},  // the 18-digit step makes it a tie
    {5E-324, "4.94065645841247E-324"},
    {std::numeric_limits<double>::infinity(), "INF"},
    {-std::numeric_limits<double>::infinity(), "-INF"},
    {std::numeric_limits<double>::quiet_NaN(), "NAN"},
};

TEST(FormatIniDecimal, FifteenDigitsWithEitherSeparator) {
  for (const DecimalWriteCase& c : kDecimalWriteCases) {
    std::string comma = c.point;
    for (char& ch : comma) {
      // Only the separator may differ between the two forms, so the comma text is derived from the
      // point text. Entries without a point, such as 1E20 or INF, stay the same.
      if (ch == '.') ch = ',';
    }
    EXPECT_EQ(FormatIniDecimal(c.value, '.'), c.point) << c.point;
    EXPECT_EQ(FormatIniDecimal(c.value, ','), comma) << c.point;
  }
}

// Random bits, unlike a uniform range, reach every magnitude, from subnormals up to the largest
// exponents. Infinities and NaNs are drawn again, since the caller compares by distance.
double RandomFiniteDouble(std::mt19937_64& rng) {
  for (;;) {
    const std::uint64_t bits = rng();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) return value;
  }
}

// Fifteen digits cannot hold every double, so writing and reading back is
// not exact; what must hold is that the text read back is the nearest
// double to the text, that the text is stable, and that values of fifteen
// significant digits survive unchanged.
TEST(FormatIniDecimal, WriteThenReadBack) {
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 rng(42);
  for (int i = 0; i < 20000; ++i) {
    const double value = RandomFiniteDouble(rng);
    const char separator = (i % 2) ? ',' : '.';
    const std::string text = FormatIniDecimal(value, separator);
    const std::optional<double> back = ParseIniDecimal(text, separator);
    ASSERT_TRUE(back.has_value()) << text;
    // Rounding to 15 digits moves a value by at most half a unit of the last digit. That weighs
    // most when the leading digits are near 1.0: 0.5E-14 against 1, or 5E-15 relative.
    EXPECT_LE(std::fabs(*back - value), std::fabs(value) * 5.01e-15) << text;
    EXPECT_EQ(FormatIniDecimal(*back, separator), text) << text;
    // This value came from a text of at most 15 digits, so a second trip must return it exactly,
    // with no tolerance.
    const double fifteen = *back;
    EXPECT_EQ(ParseIniDecimal(FormatIniDecimal(fifteen, separator), separator), fifteen) << text;
  }
  for (int i = 0; i < 20000; ++i) {
    // Typical tariff values: hundredths and thousandths.
    const double value =
        static_cast<double>(static_cast<std::int64_t>(rng() % 100000000)) / ((i % 2) ? 100 : 1000);
    // The numerator stays below 100,000,000, so these values have at most 8 significant digits.
    // That is well within 15, and exact equality is required.
    EXPECT_EQ(ParseIniDecimal(FormatIniDecimal(value, '.'), '.'), value) << value;
  }
}

}  // namespace
}  // namespace zp

namespace zp {
namespace {

// Near the largest double, rounding up at the 15th digit would write a
// number beyond any double, which loads back as 0: such values are cut.
TEST(FormatIniDecimal, TheLargestDoublesStillReadBack) {
  const double largest = std::numeric_limits<double>::max();  // 1.79769313486231570...E308
  struct Case {
    const char* name;
    double value;
    const char* text;
  };
  // The largest double continues ...48623157, so rounding at 15 digits would give
  // 1.79769313486232E308, which is above it. Cutting gives ...231 instead. The last row has only
  // 14 digits and needs neither.
  const Case kCases[] = {
      {"largest", largest, "1.79769313486231E308"},
      {"largest negative", -largest, "-1.79769313486231E308"},
      {"a step below", std::nextafter(largest, 0.0), "1.79769313486231E308"},
      {"far enough below rounds as usual", 1.7976931348623e308, "1.7976931348623E308"},
  };
  for (const Case& c : kCases) {
    const std::string text = FormatIniDecimal(c.value, '.');
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_TRUE(ParseIniDecimal(text, '.').has_value()) << c.name << ": " << text;
  }
}

}  // namespace
}  // namespace zp

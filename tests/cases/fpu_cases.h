// Settings whose decimals read as a neighbouring double when the number text
// follows a directed rounding mode or a shortened x87 precision, and the
// costs they must give all the same; shared by the Linux and the Windows
// end-to-end tests. Decimals use a point.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace zp::test {

struct TDecimalMarkCase {
  const char* Name;
  const char* MarkText;       // column 1's MarkPrice as written in the file
  double Mark;                // the double nearest to it
  const char* ShownMarkText;  // as the dialog shows it, with a point
  // As the file holds it after OK with the mark unedited: its own text,
  // which already reads as the mark (15 digits would not, for the last two).
  const char* SavedMarkText;
};

// Every call is in period 3 (no boundaries in the file) and costs 2.675 a
// minute: one minute costs 2.67, since the double nearest 2.675 lies below
// it; a rate read one unit higher would cost 2.68. The dialog shows the
// prices as 2.67, which is what OK stores: 2.67 a minute, the same cost.
inline constexpr TDecimalMarkCase kDecimalMarkCases[] = {
    {"0.1", "0.1", 0.1, "0.10", "0.1"},
    {"2.675", "2.675", 2.675, "2.67", "2.675"},
    {"123456.789", "123456.789", 123456.789, "123456.79", "123456.789"},
    {"pi to 15 digits", "3.14159265358979", 3.14159265358979, "3.14", "3.14159265358979"},
    {"large negative", "-6.603065842045882E32", -6.603065842045882E32, "-6.60306584204588195E32",
     "-6.603065842045882E32"},
    {"smallest subnormal", "5E-324", 5E-324, "0.00", "5E-324"},
};

// `text` with its point replaced by `separator`, the locale's.
inline std::string WithSeparator(const char* text, char separator) {
  std::string result = text;
  for (char& c : result) {
    if (c == '.') c = separator;
  }
  return result;
}

inline std::string DecimalMarkSettings(const TDecimalMarkCase& c, char separator = '.') {
  return WithSeparator(
      (std::string("[Parameters]\r\nRoundPeriod=60\r\n[Area1]\r\nMarkPrice=") + c.MarkText +
       "\r\nPriceWE=2.675\r\nPrice1=2.675\r\nPrice2=2.675\r\nPrice3=2.675\r\n")
          .c_str(),
      separator);
}

inline constexpr std::int32_t kDecimalMarkCallDay = 45000;  // a Wednesday
inline constexpr std::int32_t kDecimalMarkCallStart = 8 * 3600;
inline constexpr std::int32_t kDecimalMarkCallDuration = 60;
inline constexpr double kDecimalMarkCallCost = 2.67;

// A tariff whose hundredths overflow every integer and whose cost overflows
// a double: 1E308 a minute for a call of almost 2^31 seconds.
inline constexpr char kOverflowingIni[] =
    "[Parameters]\r\nRoundPeriod=60\r\n"
    "[Area1]\r\nMarkPrice=1.5\r\nPriceWE=1E308\r\nPrice1=1E308\r\nPrice2=1E308\r\nPrice3=1E308\r\n";
inline constexpr std::int32_t kOverflowingDuration = 2000000000;
inline constexpr double kOverflowingCost = std::numeric_limits<double>::infinity();

}  // namespace zp::test

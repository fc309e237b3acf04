// The decimal notation of the settings file, read and written.
//
// Reading: the whole input, with a point and with a comma as the separator,
// against the notation's grammar written out here and the C library's
// correctly rounded conversion (in a private "C" locale) for the value.
// Writing: the first eight bytes as a double; the text written must follow
// the written notation, read back within the rounding to 15 digits, and be
// written again unchanged.
#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/random_host_state.h"
#include "settings/number_text.h"

namespace zp::fuzz {
namespace {

// The value the text stands for, if it follows the notation: nullopt for
// any other text and for a value too large for a double.
std::optional<double> Reference(std::string_view t, char separator) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  std::string normal;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') normal += '-';
    ++i;
  }
  std::size_t digits = 0;
  std::string mantissa;
  while (i < t.size() && IsDigit(t[i])) mantissa += t[i++], ++digits;
  bool separated = false;
  if (i < t.size() && t[i] == separator) {
    separated = true;
    mantissa += '.';
    ++i;
    while (i < t.size() && IsDigit(t[i])) mantissa += t[i++], ++digits;
  }
  if (digits == 0 && !separated) return std::nullopt;
  normal += "0";  // a lone separator, or one with no digit before it
  normal += mantissa;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    std::string exponent = "e";
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) exponent += t[i++];
    std::size_t exponent_digits = 0;
    while (i < t.size() && IsDigit(t[i])) exponent += t[i++], ++exponent_digits;
    if (exponent_digits > 0) normal += exponent;
  }
  while (i < t.size() && t[i] == ' ') ++i;
  if (i != t.size()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double value = strtod_l(normal.c_str(), &end, CLocale());
  if (end != normal.c_str() + normal.size()) Fail(__FILE__, __LINE__, "reference", normal);
  if (errno == ERANGE && std::isinf(value)) return std::nullopt;
  return value;
}

void CheckRead(std::string_view text, char separator, const test::HostFpuState& host) {
  const auto got = ParseIniDecimal(text, separator);
  const auto under_host = UnderHostState(host, [&] { return ParseIniDecimal(text, separator); });
  ZP_FUZZ_CHECK(got.has_value() == under_host.has_value() && (!got || SameBits(*got, *under_host)),
                Printable(text) + " reads as " + Show(under_host) + " under a host state, as " +
                    Show(got) + " under the default");
  const auto expected = Reference(text, separator);
  ZP_FUZZ_CHECK(got.has_value() == expected.has_value() && (!got || SameBits(*got, *expected)),
                Printable(text) + " with '" + separator + "' reads as " + Show(got) +
                    ", expected " + Show(expected));
}

// The written notation: [-]d[sep ddd]E[-]n for the exponent form, else
// [-]ddd[sep ddd], at most 15 significant digits, no trailing zero after the
// separator; the exponent form exactly when the first significant digit is
// 10^15 or more, or below 10^-4.
void CheckWrittenForm(const std::string& s, char separator, double value) {
  const std::string what = Show(value) + " is written as " + Printable(s);
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  const std::size_t mantissa_begin = i;
  while (i < s.size() && (IsDigit(s[i]) || s[i] == separator)) ++i;
  const std::string mantissa = s.substr(mantissa_begin, i - mantissa_begin);
  const std::size_t sep = mantissa.find(separator);
  ZP_FUZZ_CHECK(!mantissa.empty() && (sep == std::string::npos ||
                                      mantissa.find(separator, sep + 1) == std::string::npos),
                what);
  ZP_FUZZ_CHECK(sep == std::string::npos || (sep + 1 < mantissa.size() && mantissa.back() != '0'),
                what + ": a separator without digits or with trailing zeros");
  const std::string whole = mantissa.substr(0, sep);
  const std::string fraction = sep == std::string::npos ? "" : mantissa.substr(sep + 1);
  const std::string all = whole + fraction;
  const std::size_t lead = all.find_first_not_of('0');
  if (lead == std::string::npos) {
    ZP_FUZZ_CHECK(s == "0", what + ": a zero must be written 0");
    return;
  }
  const std::size_t last = all.find_last_not_of('0');
  ZP_FUZZ_CHECK(last - lead + 1 <= 15, what + ": more than 15 significant digits");
  if (i == s.size()) {
    ZP_FUZZ_CHECK(whole.size() == 1 || whole[0] != '0', what + ": leading zero");
    const long first = static_cast<long>(whole.size()) - 1 - static_cast<long>(lead);
    ZP_FUZZ_CHECK(first >= -4 && first < 15, what + ": should take the exponent form");
    return;
  }
  ZP_FUZZ_CHECK(s[i] == 'E' && whole.size() == 1 && whole[0] != '0',
                what + ": malformed exponent form");
  ++i;
  const bool negative = i < s.size() && s[i] == '-';
  if (negative) ++i;
  ZP_FUZZ_CHECK(i < s.size() && s[i] != '0', what + ": exponent missing or with leading zero");
  long exponent = 0;
  for (; i < s.size(); ++i) {
    ZP_FUZZ_CHECK(IsDigit(s[i]), what + ": stray character after the exponent");
    exponent = exponent * 10 + (s[i] - '0');
  }
  if (negative) exponent = -exponent;
  ZP_FUZZ_CHECK(exponent < -4 || exponent >= 15, what + ": should take the plain form");
}

void CheckWrite(double value, char separator, const test::HostFpuState& host) {
  const std::string s = FormatIniDecimal(value, separator);
  const std::string under_host =
      UnderHostState(host, [&] { return FormatIniDecimal(value, separator); });
  ZP_FUZZ_CHECK(under_host == s, Show(value) + " is written as " + Printable(under_host) +
                                     " under a host state, as " + Printable(s) + " by default");
  if (!std::isfinite(value)) {
    const char* expected = std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF";
    ZP_FUZZ_CHECK(s == expected, Show(value) + " is written as " + Printable(s));
    ZP_FUZZ_CHECK(!ParseIniDecimal(s, separator), Printable(s) + " must not read as a number");
    return;
  }
  CheckWrittenForm(s, separator, value);
  const auto back = ParseIniDecimal(s, separator);
  ZP_FUZZ_CHECK(back.has_value(), Show(value) + " is written as unreadable " + Printable(s));
  // Rounding to 15 digits moves a value by at most half a unit of the 15th
  // (5e-15 of it), reading it back by half a unit of the double's last
  // place, and a subnormal by up to its own spacing. Within half a unit of
  // the 15th digit of the largest double the digits are cut instead, which
  // moves the value by up to a whole unit.
  const double error = std::fabs(*back - value);
  const double digits_error = std::fabs(value) > 1.797693134862315e308 ? 1e-14 : 5e-15;
  ZP_FUZZ_CHECK(error <= std::fabs(value) * (digits_error + 0x1p-52) + 0x1p-1074,
                Show(value) + " reads back as " + Show(back) + " from " + Printable(s));
  ZP_FUZZ_CHECK(FormatIniDecimal(*back, separator) == s,
                Printable(s) + " read back is written otherwise: " +
                    Printable(FormatIniDecimal(*back, separator)));
}

}  // namespace
}  // namespace zp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const zp::test::HostFpuState host = zp::fuzz::RandomHostState(data, size);
  for (const char separator : {'.', ','}) zp::fuzz::CheckRead(text, separator, host);
  if (size >= sizeof(double)) {
    double value;
    std::memcpy(&value, data, sizeof value);
    for (const char separator : {'.', ','}) zp::fuzz::CheckWrite(value, separator, host);
  }
  return 0;
}

// The dialog's cell texts: `CellToFloat` on the whole input, against the
// cell notation written out here and the C library's correctly rounded
// conversion; the value cell as the dialog reads it back (a retry without
// trailing blanks, the old value kept otherwise); the first eight bytes as a
// double through FormatCellValue and back; and the input as a column title
// through TitleToUtf8, from a file with a UTF-8 byte-order mark and from one
// without, which must always give valid UTF-8.
#include <locale.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/random_host_state.h"
#include "paramdlg/grid_model.h"
#include "settings/title_text.h"
#include "tariff/tariff_params.h"

namespace zp::fuzz {
namespace {

// The first ',' read as '.', then: leading spaces, a sign, digits with an
// optional point (a lone point is 0), an exponent with at least one digit,
// nothing after. Spaces only (or nothing) give 0.
std::optional<double> Reference(std::string_view cell) {
  std::string t(cell);
  if (const auto comma = t.find(','); comma != std::string::npos) t[comma] = '.';
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i == t.size()) return 0.0;
  std::string normal;
  if (t[i] == '+' || t[i] == '-') {
    if (t[i] == '-') normal += '-';
    ++i;
  }
  normal += '0';
  std::size_t digits = 0;
  bool point = false;
  while (i < t.size() && IsDigit(t[i])) normal += t[i++], ++digits;
  if (i < t.size() && t[i] == '.') {
    point = true;
    normal += t[i++];
    while (i < t.size() && IsDigit(t[i])) normal += t[i++], ++digits;
  }
  if (digits == 0 && !point) return std::nullopt;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    normal += t[i++];
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) normal += t[i++];
    std::size_t exponent_digits = 0;
    while (i < t.size() && IsDigit(t[i])) normal += t[i++], ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  errno = 0;
  const double value = strtod_l(normal.c_str(), nullptr, CLocale());
  if (errno == ERANGE && std::isinf(value)) return std::nullopt;
  return value;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

void CheckCell(std::string_view text, const test::HostFpuState& host) {
  const auto got = CellToFloat(text);
  const auto under_host = UnderHostState(host, [&] { return CellToFloat(text); });
  ZP_FUZZ_CHECK(got.has_value() == under_host.has_value() && (!got || SameBits(*got, *under_host)),
                Printable(text) + " reads as " + Show(under_host) + " under a host state, as " +
                    Show(got) + " under the default");
  const auto expected = Reference(text);
  ZP_FUZZ_CHECK(got.has_value() == expected.has_value() && (!got || SameBits(*got, *expected)),
                Printable(text) + " reads as " + Show(got) + ", expected " + Show(expected));

  // As the dialog reads a price cell back.
  ParamGrid grid;
  grid.SetCell(1, kFirstPriceRow, text);
  TTariffParams params{};
  params.Area[0].Price[0] = 12.34;
  ReadGridValues(grid, params);
  std::string_view trimmed = text;
  while (!trimmed.empty() &&
         std::string_view(" \t\n\v\f\r").find(trimmed.back()) != std::string_view::npos) {
    trimmed.remove_suffix(1);
  }
  const double stored = got ? *got : Reference(trimmed).value_or(12.34);
  ZP_FUZZ_CHECK(SameBits(params.Area[0].Price[0], stored), Printable(text) + " is stored as " +
                                                               Show(params.Area[0].Price[0]) +
                                                               ", expected " + Show(stored));
}

void CheckShown(double value, char separator, const test::HostFpuState& host) {
  const std::string shown = FormatCellValue(value, separator);
  const std::string under_host =
      UnderHostState(host, [&] { return FormatCellValue(value, separator); });
  ZP_FUZZ_CHECK(under_host == shown, Show(value) + " shows as " + Printable(under_host) +
                                         " under a host state, as " + Printable(shown) +
                                         " by default");
  const auto back = CellToFloat(shown);
  if (!std::isfinite(value)) {
    ZP_FUZZ_CHECK(!back, Show(value) + " shows as " + Printable(shown) + ", which reads");
    return;
  }
  ZP_FUZZ_CHECK(back.has_value(), Show(value) + " shows as unreadable " + Printable(shown));
  const double error = std::fabs(*back - value);
  ZP_FUZZ_CHECK(error <= 0.005000001 + std::fabs(value) * 1e-15,
                Show(value) + " shows as " + Printable(shown) + ", read back as " + Show(back));
  ZP_FUZZ_CHECK(FormatCellValue(*back, separator) == shown,
                Printable(shown) +
                    " read back shows otherwise: " + Printable(FormatCellValue(*back, separator)));
}

void CheckTitle(std::string_view bytes) {
  for (const bool utf8_file : {false, true}) {
    const std::string title = TitleToUtf8(bytes, utf8_file);
    ZP_FUZZ_CHECK(IsValidUtf8(title),
                  Printable(bytes) + " gives invalid UTF-8 " + Printable(title));
    if (IsValidUtf8(bytes)) {
      ZP_FUZZ_CHECK(title == bytes, "valid UTF-8 " + Printable(bytes) + " is changed");
    }
  }
}

}  // namespace
}  // namespace zp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const zp::test::HostFpuState host = zp::fuzz::RandomHostState(data, size);
  zp::fuzz::CheckCell(text, host);
  zp::fuzz::CheckTitle(text.substr(0, zp::kTitleMaxBytes));
  if (size >= sizeof(double)) {
    double value;
    std::memcpy(&value, data, sizeof value);
    for (const char separator : {'.', ','}) zp::fuzz::CheckShown(value, separator, host);
  }
  return 0;
}

// The integer notation of the settings file, against a reading of the same
// rules written out longhand here: leading spaces; decimal digits with an
// optional sign that must fit 32 bits; or "$", "0x", "0X", "x", "X" and at
// most 8 significant hexadecimal digits, the top half of the range standing
// for the negative numbers; nothing after the digits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "settings/number_text.h"

namespace zp::fuzz {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::int32_t> Reference(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  std::size_t prefix = 0;
  if (!t.empty() && (t[0] == '$' || t[0] == 'x' || t[0] == 'X')) {
    prefix = 1;
  } else if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    prefix = 2;
  }
  if (prefix > 0) {
    t.remove_prefix(prefix);
    if (t.empty()) return std::nullopt;
    std::uint64_t value = 0;
    int significant = 0;
    for (char c : t) {
      const int d = HexValue(c);
      if (d < 0) return std::nullopt;
      if (significant > 0 || d != 0) ++significant;
      if (significant > 8) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(d);
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > (std::int64_t{1} << 31)) return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string Show(const std::optional<std::int32_t>& v) {
  return v ? std::to_string(*v) : std::string("none");
}

}  // namespace
}  // namespace zp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto got = zp::ParseIniInteger(text);
  const auto expected = zp::fuzz::Reference(text);
  ZP_FUZZ_CHECK(got == expected, zp::fuzz::Printable(text) + " reads as " + zp::fuzz::Show(got) +
                                     ", expected " + zp::fuzz::Show(expected));
  if (got) {
    // Whatever reads, its plain decimal spelling reads the same.
    const std::string decimal = std::to_string(*got);
    ZP_FUZZ_CHECK(zp::ParseIniInteger(decimal) == got, decimal + " does not read back");
  }
  return 0;
}

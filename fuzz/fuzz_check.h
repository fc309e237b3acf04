// What the fuzz targets share: a property check that stops the run with the
// input kept, readable renderings of inputs and results for its message, and
// the pieces the independent reference parsers are built from.
#pragma once

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace zp::fuzz {

// Prints where and why, then aborts: libFuzzer saves the input as a crash.
[[noreturn]] inline void Fail(const char* file, int line, const char* condition,
                              const std::string& detail) {
  std::fprintf(stderr, "%s:%d: property violated: %s\n  %s\n", file, line, condition,
               detail.c_str());
  std::fflush(stderr);
  std::abort();
}

// Bytes as C-escaped text, cut after `limit` bytes so a long input stays legible.
inline std::string Printable(std::string_view bytes, std::size_t limit = 200) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  out += bytes.size() > limit ? "\"..." : "\"";
  return out;
}

inline std::string Show(const std::optional<double>& v) {
  if (!v) return "none";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g (%a)", *v, *v);
  return buf;
}

inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A private "C" locale: the references convert with strtod_l in it, whatever
// the process's locale.
inline locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

}  // namespace zp::fuzz

// `detail` is evaluated only when the check fails.
#define ZP_FUZZ_CHECK(condition, detail)                                          \
  do {                                                                            \
    if (!(condition)) ::zp::fuzz::Fail(__FILE__, __LINE__, #condition, (detail)); \
  } while (0)

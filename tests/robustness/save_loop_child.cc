// The process the kill test stops at random moments: it saves the column
// values of tariff B, then of tariff A, into one settings file, for ever (or
// SAVES times), and writes one byte to standard output after each completed
// save.
// Usage: robustness_save_loop FILE [SAVES]
// Exits 1, with the save's message on standard error, when a save fails.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "settings/tariff_file.h"
#include "tests/robustness/tariffs.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s FILE [SAVES]\n", argv[0]);
    return 2;
  }
  const std::string file = argv[1];
  const unsigned long count = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : ULONG_MAX;
  zp::TTariffParams tariffs[2];
  zp::LoadParamsFromText(zp::robustness::kTariffB, zp::platform::DecimalSeparator(), tariffs[0]);
  zp::LoadParamsFromText(zp::robustness::kTariffA, zp::platform::DecimalSeparator(), tariffs[1]);
  for (unsigned long saves = 0; saves < count; ++saves) {
    const zp::SaveResult result = zp::SaveParams(file, tariffs[saves % 2]);
    if (!result.ok) {
      std::fprintf(stderr, "save %lu: %s\n", saves, result.message.c_str());
      return 1;
    }
    if (::write(STDOUT_FILENO, "s", 1) != 1) return 1;
  }
  return 0;
}

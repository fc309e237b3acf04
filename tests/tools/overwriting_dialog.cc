// A stand-in for ZonePricerDialog.so for the host tool's edit: while it is
// "open", another program may write the settings file (ZP_TEST_OVERWRITE
// names a file whose bytes replace those of ZP_TEST_SETTINGS_FILE), then
// the operator cancels or, with ZP_TEST_DIALOG_PRICE1 set, confirms with
// column 1's period-1 price set to that value (read with a point).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "paramdlg/dialog_module.h"
#include "tariff/column_values.h"

#define ZP_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void OverwriteSettings() {
  const char* from = std::getenv("ZP_TEST_OVERWRITE");
  const char* to = std::getenv("ZP_TEST_SETTINGS_FILE");
  if (from == nullptr || to == nullptr) return;
  std::ifstream in(from, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  std::ofstream(to, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

ZP_TEST_EXPORT int ZpDialogVersion() { return zp::kDialogModuleVersion; }

ZP_TEST_EXPORT int ZpDialogEditParams(zp::TTariffParams* params, int params_size,
                                      char /*decimal_separator*/, int /*utf8_file*/,
                                      unsigned* edited_values) {
  if (params == nullptr || params_size != static_cast<int>(sizeof *params)) {
    return zp::kDialogUnavailable;
  }
  OverwriteSettings();
  const char* price = std::getenv("ZP_TEST_DIALOG_PRICE1");
  if (price == nullptr) return zp::kDialogCancelled;
  params->Area[0].Price[0] = std::strtod(price, nullptr);
  if (edited_values != nullptr) {
    *edited_values = 1u << zp::ColumnValueIndex(1, zp::TColumnField::kPrice1);
  }
  return zp::kDialogConfirmed;
}

ZP_TEST_EXPORT void ZpDialogShowMessage(const char* message) {
  if (message != nullptr) std::fprintf(stderr, "dialog message: %s\n", message);
}

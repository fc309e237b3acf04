// A stand-in for ZonePricerDialog.so that confirms at once, so that
// SetParams and its save can run in processes without a display, under any
// user. With ZP_TEST_DIALOG_PRICE1 set, column 1's period-1 price becomes
// that value (read with a point) before confirming; otherwise the tariff is
// confirmed as shown; with ZP_TEST_DIALOG_CANCEL set, it is cancelled. With
// ZP_TEST_OVERWRITE and ZP_TEST_SETTINGS_FILE set, the bytes of the first
// replace those of the second first, as another program writing the
// settings file while the dialog is open. A save error is written to
// standard error.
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
                                      const ZpUnreadValue* /*unread*/, unsigned* edited_values) {
  if (params == nullptr || params_size != static_cast<int>(sizeof *params)) {
    return zp::kDialogUnavailable;
  }
  OverwriteSettings();
  if (std::getenv("ZP_TEST_DIALOG_CANCEL") != nullptr) return zp::kDialogCancelled;
  unsigned edited = 0;
  if (const char* price = std::getenv("ZP_TEST_DIALOG_PRICE1")) {
    params->Area[0].Price[0] = std::strtod(price, nullptr);
    edited |= 1u << zp::ColumnValueIndex(1, zp::TColumnField::kPrice1);
  }
  if (edited_values != nullptr) *edited_values = edited;
  return zp::kDialogConfirmed;
}

ZP_TEST_EXPORT void ZpDialogShowMessage(const char* message) {
  if (message != nullptr) std::fprintf(stderr, "dialog message: %s\n", message);
}

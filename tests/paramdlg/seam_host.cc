// A stand-in for ZonePricer.so: a shared module that links the dialog seam and
// nothing else, so that the loader is tested as the plug-in uses it, finding
// the dialog module from its own folder.
#include "paramdlg/edit_params.h"

#define ZP_TEST_EXPORT extern "C" __attribute__((visibility("default")))

ZP_TEST_EXPORT int ZpTestEditParams(zp::TTariffParams* params) {
  zp::ColumnValueSet edited;
  return static_cast<int>(zp::EditParams(*params, false, {}, edited));
}

ZP_TEST_EXPORT void ZpTestShowSaveError(const char* message) { zp::ShowSaveError(message, {}); }

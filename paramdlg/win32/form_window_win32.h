// What the window procedures of the Win32 parameters form share: the scale
// from designed pixels to the screen's, and the guard that keeps exceptions
// out of user32.
#pragma once

#include <windows.h>

#include "paramdlg/form_layout.h"

namespace zp::win32 {

// Designed pixels (at 96 dpi) to the screen's pixels at `dpi`.
struct Scale {
  int dpi = kFormDesignDpi;
  int operator()(int pixels) const { return MulDiv(pixels, dpi, kFormDesignDpi); }
};

// The dialog's result when a control failed: neither IDOK nor IDCANCEL.
inline constexpr INT_PTR kFailedResult = 0x5A0F;

// Anything thrown inside a window procedure must stop there: the frames of
// user32 between it and the dialog's caller cannot be unwound. The dialog
// then ends as failed, with `*failed` set.
template <typename Body>
LRESULT Guarded(HWND dialog, bool* failed, Body body) {
  try {
    return body();
  } catch (...) {
    if (failed != nullptr) *failed = true;
    if (dialog != nullptr) EndDialog(dialog, kFailedResult);
    return 0;
  }
}

}  // namespace zp::win32

// The form's OK and Cancel buttons, drawn here (BS_OWNERDRAW) so that they
// carry their glyphs: a green tick on OK, a red cross on Cancel, left of the
// caption, as a standard 16 x 16 button glyph scaled for the screen.
#pragma once

#include <windows.h>

#include "paramdlg/win32/form_window_win32.h"

namespace zp::win32 {

// The pair of buttons one WM_DRAWITEM draws from.
struct GlyphButtons {
  HWND ok = nullptr;      // kOkButtonId, the tick
  HWND cancel = nullptr;  // kCancelButtonId, the cross
  HFONT font = nullptr;   // the captions' font; not owned
  Scale scale;
};

// Draws the button `item` names (OK or Cancel) in the state it gives:
// pressed, focused, and wearing the default frame, which is Cancel's while it
// has the focus (Enter then presses it) and OK's otherwise. When the focus
// moved, the other button is redrawn too, since the frame moved with it.
void DrawGlyphButton(const GlyphButtons& buttons, const DRAWITEMSTRUCT& item);

}  // namespace zp::win32

/*
 * Paints one owner-drawn push button per call, from the button background up to the focus
 * rectangle. DrawGlyphButton takes the button's identity and state from the DRAWITEMSTRUCT, fills
 * the face, frames the default button, then centres glyph and caption together as one group.
 * DrawGlyph adds the tick or cross with a pen of its own. Nothing is kept between calls: the
 * default frame follows from where the focus is at the time of drawing.
 */
#include "paramdlg/win32/glyph_button_win32.h"

#include <string>

#include "paramdlg/form_layout.h"
#include "paramdlg/win32/dlg_form_win32.h"
#include "paramdlg/win32/wide_text_win32.h"

namespace zp::win32 {
namespace {

constexpr int kGlyphSize = 16;  // the standard button glyph, a 16 x 16 picture
constexpr int kGlyphSpacing = 4;

void DrawGlyph(HDC dc, const RECT& box, bool tick, const Scale& scale) {
  // Never thinner than two pixels, even where the scale would round it down.
  const int width = scale(2) > 2 ? scale(2) : 2;
  HPEN pen = CreatePen(PS_SOLID, width, tick ? RGB(0, 128, 0) : RGB(192, 0, 0));
  const HGDIOBJ old_pen = SelectObject(dc, pen);
  const int size = box.right - box.left;
  // Maps a point of the 16 x 16 design into the box: in a 24 pixel box, (6, 12) lands 9 right of
  // and 18 below its corner.
  auto at = [&](int x, int y) {
    return POINT{box.left + MulDiv(x, size, kGlyphSize), box.top + MulDiv(y, size, kGlyphSize)};
  };
  if (tick) {
    const POINT points[] = {at(2, 8), at(6, 12), at(14, 3)};
    Polyline(dc, points, 3);
  } else {
    const POINT down[] = {at(3, 3), at(13, 13)};
    const POINT up[] = {at(13, 3), at(3, 13)};
    Polyline(dc, down, 2);
    Polyline(dc, up, 2);
  }
  // A pen still selected into a DC cannot be deleted, so the old one goes back first.
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

}  // namespace

void DrawGlyphButton(const GlyphButtons& buttons, const DRAWITEMSTRUCT& item) {
  const bool is_ok = item.CtlID == kOkButtonId;
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  // Enter presses OK unless Cancel has the focus: that one wears the frame.
  const bool cancel_focused = GetFocus() == buttons.cancel;
  const bool is_default = is_ok ? !cancel_focused : cancel_focused;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (is_default) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));

  const std::wstring caption = Utf8ToWide(is_ok ? kOkCaption : kCancelCaption);
  const HGDIOBJ old_font = SelectObject(dc, buttons.font);
  SIZE text{};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
  const int glyph = buttons.scale(kGlyphSize);
  const int spacing = buttons.scale(kGlyphSpacing);
  const int shift = pressed ? 1 : 0;
  // With r from 0 to 100, a glyph of 16, spacing 4 and text 40 wide, the group of 60 starts at 20.
  // A pressed button shifts it by one pixel right and down.
  const int left = (r.left + r.right - (glyph + spacing + text.cx)) / 2 + shift;
  const int middle = (r.top + r.bottom) / 2 + shift;
  const RECT glyph_box{left, middle - glyph / 2, left + glyph, middle - glyph / 2 + glyph};
  DrawGlyph(dc, glyph_box, is_ok, buttons.scale);
  RECT text_box{left + glyph + spacing, r.top + shift, r.right, r.bottom + shift};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text_box,
            DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  SelectObject(dc, old_font);
  if (item.itemState & ODS_FOCUS) {
    RECT focus = r;
    InflateRect(&focus, -buttons.scale(3), -buttons.scale(3));
    DrawFocusRect(dc, &focus);
  }
  if (item.itemAction & ODA_FOCUS) {
    InvalidateRect(is_ok ? buttons.cancel : buttons.ok, nullptr, FALSE);
  }
}

}  // namespace zp::win32

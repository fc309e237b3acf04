// The parameters dialog in the Unicode Win32 API: an in-memory dialog
// template, with the grid and the two buttons made as it opens.
#include "paramdlg/win32/dlg_form_win32.h"

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "paramdlg/dlg_form.h"
#include "paramdlg/form_layout.h"
#include "paramdlg/win32/form_window_win32.h"
#include "paramdlg/win32/glyph_button_win32.h"
#include "paramdlg/win32/string_grid_win32.h"
#include "paramdlg/win32/wide_text_win32.h"

namespace zp {

// What one run of the dialog works with; made afresh by every Execute.
struct TDlgForm::FormWidgets {
  win32::GridState grid;
  HFONT font = nullptr;  // not owned: Execute keeps it for the dialog's life
  win32::Scale scale;
  HWND ok = nullptr;
  HWND cancel = nullptr;
  WNDPROC button_proc = nullptr;  // the system's, under ButtonProc
  bool failed = false;
};

namespace {

using win32::DrawGlyphButton;
using win32::GlyphButtons;
using win32::Guarded;
using win32::kFailedResult;
using win32::Scale;
using win32::ScopedGridClass;

// The dialog font of every Windows since 2000 (Tahoma), which has Cyrillic;
// the form's own "MS Sans Serif" is a bitmap font without it on most systems.
constexpr wchar_t kFontFace[] = L"MS Shell Dlg 2";

// This library's module (ZonePricer.dll, or the test program it is linked
// into), which owns the form's windows and the grid's window class.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

HWND CreateChild(HWND dialog, const wchar_t* window_class, const wchar_t* text, DWORD style,
                 DWORD ex_style, const FormBox& box, int id, const Scale& s, void* param) {
  return CreateWindowExW(ex_style, window_class, text, WS_CHILD | WS_VISIBLE | style, s(box.x),
                         s(box.y), s(box.width), s(box.height), dialog,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisModule(), param);
}

// Sizes the window for the designed client area and puts it at its designed
// place, moved inside the work area of the owner's monitor when it would
// stick out.
void PlaceDialog(HWND dialog, const Scale& s) {
  RECT frame{0, 0, s(kFormClientWidth), s(kFormClientHeight)};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  HWND owner = GetWindow(dialog, GW_OWNER);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : dialog, MONITOR_DEFAULTTOPRIMARY),
                  &monitor);
  const RECT& work = monitor.rcWork;
  int x = s(kFormLeft);
  int y = s(kFormTop);
  if (x + width > work.right) x = work.right - width;
  if (y + height > work.bottom) y = work.bottom - height;
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Enter presses the focused button, as in every Windows dialog. The dialog
// manager presses the focused control only when it answers
// DLGC_DEFPUSHBUTTON, which an owner-drawn button does not, and would then
// press OK, the default, even on a focused Cancel. It would also restyle the
// buttons as they take the focus, which would end their owner drawing; they
// show which one Enter presses themselves (DrawGlyphButton).
LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND dialog = GetParent(button);
  auto* state = reinterpret_cast<TDlgForm::FormWidgets*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (state == nullptr || state->button_proc == nullptr) {
    return DefWindowProcW(button, message, wparam, lparam);
  }
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_BUTTON | (GetFocus() == button ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case BM_SETSTYLE:
      return 0;
    default:
      return CallWindowProcW(state->button_proc, button, message, wparam, lparam);
  }
}

BOOL InitDialog(HWND dialog, TDlgForm::FormWidgets& state) {
  SetWindowTextW(dialog, Utf8ToWide(kFormCaption).c_str());
  PlaceDialog(dialog, state.scale);
  const Scale& s = state.scale;
  // Tab order is creation order: the grid (its editor), OK, Cancel.
  // A border of kFormGridBorderWidth, one pixel at any dpi (WS_BORDER), so
  // that the client area holds every row with its line.
  HWND grid = CreateChild(dialog, kStringGridClass, Utf8ToWide(kStringGridName).c_str(),
                          WS_BORDER | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, kFormGridBox,
                          kStringGridId, s, &state.grid);
  state.ok = CreateChild(dialog, L"BUTTON", Utf8ToWide(kOkCaption).c_str(),
                         WS_TABSTOP | BS_OWNERDRAW, 0, kFormOkBox, kOkButtonId, s, nullptr);
  state.cancel =
      CreateChild(dialog, L"BUTTON", Utf8ToWide(kCancelCaption).c_str(), WS_TABSTOP | BS_OWNERDRAW,
                  0, kFormCancelBox, kCancelButtonId, s, nullptr);
  if (grid == nullptr || state.ok == nullptr || state.cancel == nullptr) {
    state.failed = true;
    EndDialog(dialog, kFailedResult);
    return FALSE;
  }
  for (HWND control : {grid, state.ok, state.cancel}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  }
  if (!state.grid.grid->Note().empty()) {
    // Not created at all without a note; the form works the same without it.
    if (HWND note = CreateChild(dialog, L"STATIC", Utf8ToWide(state.grid.grid->Note()).c_str(),
                                SS_LEFT | SS_NOPREFIX, 0, kFormNoteBox, kNoteId, s, nullptr)) {
      SendMessageW(note, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
    }
  }
  state.button_proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(state.ok, GWLP_WNDPROC));
  for (HWND button : {state.ok, state.cancel}) {
    SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ButtonProc));
  }
  SetFocus(state.grid.editor);
  return FALSE;  // the focus is set
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    auto* state = reinterpret_cast<TDlgForm::FormWidgets*>(lparam);
    return Guarded(dialog, &state->failed, [&]() -> LRESULT { return InitDialog(dialog, *state); });
  }
  auto* state = reinterpret_cast<TDlgForm::FormWidgets*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (state == nullptr) return FALSE;
  return Guarded(dialog, &state->failed, [&]() -> LRESULT {
    switch (message) {
      case WM_COMMAND:
        // Enter and the OK button give IDOK; Escape, Cancel and closing the
        // window give IDCANCEL.
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
          EndDialog(dialog, LOWORD(wparam));
          return TRUE;
        }
        return FALSE;
      case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        if (item->CtlType != ODT_BUTTON) return FALSE;
        DrawGlyphButton(GlyphButtons{state->ok, state->cancel, state->font, state->scale}, *item);
        return TRUE;
      }
      default:
        return FALSE;
    }
  });
}

// An in-memory template of an empty dialog: the controls are made in
// WM_INITDIALOG, in pixels, since dialog units would follow the font.
struct alignas(4) DialogTemplate {
  DLGTEMPLATE head;
  WORD menu;
  WORD window_class;
  WORD title;  // empty: the caption is set in WM_INITDIALOG
};

class ScopedFont {
 public:
  explicit ScopedFont(HFONT font) : font_(font) {}
  ~ScopedFont() {
    if (font_ != nullptr) DeleteObject(font_);
  }
  ScopedFont(const ScopedFont&) = delete;
  ScopedFont& operator=(const ScopedFont&) = delete;
  HFONT get() const { return font_; }

 private:
  HFONT font_;
};

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : kFormDesignDpi;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kFormDesignDpi;
}

}  // namespace

TDlgForm::TDlgForm(ParamGrid& grid) : grid_(grid), widgets_(std::make_unique<FormWidgets>()) {}

TDlgForm::~TDlgForm() = default;

TDlgForm::Result TDlgForm::Execute() {
  try {
    const HINSTANCE module = ThisModule();
    ScopedGridClass grid_class(module);
    if (!grid_class.registered()) return Result::kFailed;
    // The grid's tooltip class.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    FormWidgets& state = *widgets_;
    state = FormWidgets{};
    state.scale.dpi = SystemDpi();
    ScopedFont font(CreateFontW(-MulDiv(kFormFontPoints, state.scale.dpi, 72), 0, 0, 0, FW_NORMAL,
                                FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                                kFontFace));
    state.font =
        font.get() != nullptr ? font.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    state.grid.grid = &grid_;
    state.grid.scale = state.scale;
    state.grid.font = state.font;
    state.grid.failed = &state.failed;

    DialogTemplate dialog_template{};
    dialog_template.head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    dialog_template.head.dwExtendedStyle = WS_EX_DLGMODALFRAME;
    const INT_PTR result = DialogBoxIndirectParamW(module, &dialog_template.head, GetActiveWindow(),
                                                   &DialogProc, reinterpret_cast<LPARAM>(&state));
    if (result == -1 || result == 0 || result == kFailedResult || state.failed) {
      return Result::kFailed;
    }
    return result == IDOK ? Result::kOk : Result::kCancel;
  } catch (...) {
    return Result::kFailed;
  }
}

TDlgForm::FormWidgets& TDlgForm::Widgets() const { return *widgets_; }

}  // namespace zp

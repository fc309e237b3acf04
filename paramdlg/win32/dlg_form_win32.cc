#include "paramdlg/win32/dlg_form_win32.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

namespace zp {
namespace {

// The form as designed, in pixels at 96 dpi.
struct TBox {
  int x, y, width, height;
};
constexpr int kDesignDpi = 96;
constexpr int kClientWidth = 312;
constexpr int kClientHeight = 207;
constexpr int kFormLeft = 445;
constexpr int kFormTop = 339;
constexpr TBox kGridBox{2, 2, 307, 135};
constexpr TBox kOkBox{64, 160, 75, 25};
constexpr TBox kCancelBox{168, 160, 75, 25};
constexpr int kColumnWidths[kGridColumns] = {163, 70, 66};
constexpr int kRowHeight = 21;
constexpr int kFontPoints = 8;
constexpr int kGlyphSize = 16;  // the standard button glyph, a 16 x 16 picture
constexpr int kGlyphSpacing = 4;
constexpr int kCellTextIndent = 2;

constexpr wchar_t kCaption[] = L"Параметры";
// The dialog font of every Windows since 2000 (Tahoma), which has Cyrillic;
// the form's own "MS Sans Serif" is a bitmap font without it on most systems.
constexpr wchar_t kFontFace[] = L"MS Shell Dlg 2";

constexpr INT_PTR kFailedResult = 0x5A0F;

struct TScale {
  int dpi = kDesignDpi;
  int operator()(int pixels) const { return MulDiv(pixels, dpi, kDesignDpi); }
};

struct TGridState {
  TParamGrid* grid = nullptr;
  TScale scale;
  HFONT font = nullptr;
  HWND window = nullptr;
  HWND editor = nullptr;
  WNDPROC editor_proc = nullptr;
  int column = 1;
  int row = kMarkRow;
  bool loading_editor = false;  // SetWindowText of our own, not the operator's typing
  bool* failed = nullptr;
};

struct TDialogState {
  TGridState grid;
  HFONT font = nullptr;
  TScale scale;
  HWND ok = nullptr;
  HWND cancel = nullptr;
  bool failed = false;
};

// Anything thrown inside a window procedure must stop there: the frames of
// user32 between it and the dialog's caller cannot be unwound. The dialog
// then ends as failed.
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

int LineWidth(const TScale& scale) { return scale(1) > 0 ? scale(1) : 1; }

RECT CellRect(const TGridState& g, int column, int row) {
  const int line = LineWidth(g.scale);
  int left = 0;
  for (int c = 0; c < column; ++c) left += g.scale(kColumnWidths[c]) + line;
  const int top = row * (g.scale(kRowHeight) + line);
  return {left, top, left + g.scale(kColumnWidths[column]), top + g.scale(kRowHeight)};
}

std::wstring CellText(const TGridState& g, int column, int row) {
  return Utf8ToWide(g.grid->Cell(column, row));
}

void PaintGrid(const TGridState& g, HDC dc) {
  RECT client;
  GetClientRect(g.window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  const int line = LineWidth(g.scale);
  const HGDIOBJ old_font = SelectObject(dc, g.font);
  SetBkMode(dc, TRANSPARENT);
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      RECT cell = CellRect(g, column, row);
      // The line to the right of and below every cell, title cells included.
      RECT right{cell.right, cell.top, cell.right + line, cell.bottom + line};
      RECT below{cell.left, cell.bottom, cell.right + line, cell.bottom + line};
      FillRect(dc, &right, GetSysColorBrush(COLOR_BTNSHADOW));
      FillRect(dc, &below, GetSysColorBrush(COLOR_BTNSHADOW));
      const bool fixed = row == 0 || column == 0;
      if (fixed) {
        FillRect(dc, &cell, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &cell, BDR_RAISEDINNER, BF_RECT);
      } else {
        FillRect(dc, &cell, GetSysColorBrush(COLOR_WINDOW));
      }
      SetTextColor(dc, GetSysColor(fixed ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
      const std::wstring text = CellText(g, column, row);
      RECT inner = cell;
      inner.left += g.scale(kCellTextIndent);
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
  }
  SelectObject(dc, old_font);
}

void PlaceEditor(const TGridState& g) {
  const RECT cell = CellRect(g, g.column, g.row);
  HDC dc = GetDC(g.editor);
  const HGDIOBJ old_font = SelectObject(dc, g.font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old_font);
  ReleaseDC(g.editor, dc);
  const int cell_height = cell.bottom - cell.top;
  int height = metrics.tmHeight + 2;
  if (height > cell_height) height = cell_height;
  MoveWindow(g.editor, cell.left + g.scale(kCellTextIndent) - 1,
             cell.top + (cell_height - height) / 2,
             cell.right - cell.left - g.scale(kCellTextIndent), height, TRUE);
}

void LoadEditor(TGridState& g) {
  g.loading_editor = true;
  SetWindowTextW(g.editor, Utf8ToWide(g.grid->Cell(g.column, g.row)).c_str());
  g.loading_editor = false;
  SendMessageW(g.editor, EM_SETSEL, 0, -1);
}

void MoveTo(TGridState& g, int column, int row) {
  if (!IsValueCell(column, row) || (column == g.column && row == g.row)) return;
  RECT old_cell = CellRect(g, g.column, g.row);
  InvalidateRect(g.window, &old_cell, FALSE);
  g.column = column;
  g.row = row;
  PlaceEditor(g);
  LoadEditor(g);
}

// Left and Right belong to the caret until it reaches the end of the text;
// with the whole text selected, as on entering a cell, they move at once.
bool CaretAtEdge(HWND editor, bool right) {
  DWORD start = 0, end = 0;
  SendMessageW(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const DWORD length = static_cast<DWORD>(GetWindowTextLengthW(editor));
  if (start == 0 && end == length) return true;
  return start == end && start == (right ? length : 0);
}

TGridState* GridOf(HWND window) {
  return reinterpret_cast<TGridState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK EditorProc(HWND editor, UINT message, WPARAM wparam, LPARAM lparam) {
  TGridState* g = GridOf(GetParent(editor));
  return Guarded(GetParent(g->window), g->failed, [&]() -> LRESULT {
    if (message == WM_KEYDOWN) {
      const bool modifiers = GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0;
      switch (wparam) {
        case VK_UP:
          MoveTo(*g, g->column, g->row - 1);
          return 0;
        case VK_DOWN:
          MoveTo(*g, g->column, g->row + 1);
          return 0;
        case VK_LEFT:
          if (!modifiers && CaretAtEdge(editor, false)) {
            MoveTo(*g, g->column - 1, g->row);
            return 0;
          }
          break;
        case VK_RIGHT:
          if (!modifiers && CaretAtEdge(editor, true)) {
            MoveTo(*g, g->column + 1, g->row);
            return 0;
          }
          break;
        default:
          break;
      }
    }
    return CallWindowProcW(g->editor_proc, editor, message, wparam, lparam);
  });
}

LRESULT CALLBACK GridProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wparam, lparam);
  }
  TGridState* g = GridOf(window);
  if (g == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return Guarded(GetParent(window), g->failed, [&]() -> LRESULT {
    switch (message) {
      case WM_CREATE: {
        g->window = window;
        g->editor = CreateWindowExW(
            0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0,
            window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCellEditorId)),
            reinterpret_cast<CREATESTRUCTW*>(lparam)->hInstance, nullptr);
        if (g->editor == nullptr) return -1;
        SendMessageW(g->editor, WM_SETFONT, reinterpret_cast<WPARAM>(g->font), FALSE);
        SendMessageW(g->editor, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
        g->editor_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(g->editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditorProc)));
        // Sized before it gets its text: an editor of no width would scroll
        // the text out of sight and keep it there.
        PlaceEditor(*g);
        LoadEditor(*g);
        return 0;
      }
      case WM_COMMAND:
        if (LOWORD(wparam) == kCellEditorId && HIWORD(wparam) == EN_CHANGE && !g->loading_editor) {
          const int length = GetWindowTextLengthW(g->editor);
          std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
          text.resize(static_cast<std::size_t>(GetWindowTextW(g->editor, text.data(), length + 1)));
          g->grid->SetCell(g->column, g->row, WideToUtf8(text));
        }
        return 0;
      case WM_SETFOCUS:
        SetFocus(g->editor);
        return 0;
      case WM_LBUTTONDOWN: {
        const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        for (int row = 1; row < kGridRows; ++row) {
          for (int column = 1; column < kGridColumns; ++column) {
            const RECT cell = CellRect(*g, column, row);
            if (PtInRect(&cell, at)) MoveTo(*g, column, row);
          }
        }
        SetFocus(g->editor);
        return 0;
      }
      case kGetCurrentCellMessage:
        return MAKELONG(g->column, g->row);
      case kGetCellTextMessage: {
        const std::wstring text = CellText(*g, LOWORD(wparam), HIWORD(wparam));
        auto* buffer = reinterpret_cast<wchar_t*>(lparam);
        if (buffer == nullptr) return 0;
        const std::size_t n = std::min<std::size_t>(text.size(), kCellTextMaxUnits - 1);
        text.copy(buffer, n);
        buffer[n] = L'\0';
        return static_cast<LRESULT>(n);
      }
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        PaintGrid(*g, dc);
        EndPaint(window, &paint);
        return 0;
      }
      case WM_PRINTCLIENT:
        PaintGrid(*g, reinterpret_cast<HDC>(wparam));
        return 0;
      default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
  });
}

HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&GridProc), &module);
  return module;
}

void DrawGlyph(HDC dc, const RECT& box, bool tick, const TScale& scale) {
  const int width = scale(2) > 2 ? scale(2) : 2;
  HPEN pen = CreatePen(PS_SOLID, width, tick ? RGB(0, 128, 0) : RGB(192, 0, 0));
  const HGDIOBJ old_pen = SelectObject(dc, pen);
  const int size = box.right - box.left;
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
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

void DrawButton(const TDialogState& state, const DRAWITEMSTRUCT& item) {
  const bool is_ok = item.CtlID == kOkButtonId;
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  // Enter presses OK unless Cancel has the focus: that one wears the frame.
  const bool cancel_focused = GetFocus() == state.cancel;
  const bool is_default = is_ok ? !cancel_focused : cancel_focused;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (is_default) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));

  const wchar_t* caption = is_ok ? L"OK" : L"Cancel";
  const HGDIOBJ old_font = SelectObject(dc, state.font);
  SIZE text{};
  GetTextExtentPoint32W(dc, caption, lstrlenW(caption), &text);
  const int glyph = state.scale(kGlyphSize);
  const int spacing = state.scale(kGlyphSpacing);
  const int shift = pressed ? 1 : 0;
  const int left = (r.left + r.right - (glyph + spacing + text.cx)) / 2 + shift;
  const int middle = (r.top + r.bottom) / 2 + shift;
  const RECT glyph_box{left, middle - glyph / 2, left + glyph, middle - glyph / 2 + glyph};
  DrawGlyph(dc, glyph_box, is_ok, state.scale);
  RECT text_box{left + glyph + spacing, r.top + shift, r.right, r.bottom + shift};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextW(dc, caption, -1, &text_box, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  SelectObject(dc, old_font);
  if (item.itemState & ODS_FOCUS) {
    RECT focus = r;
    InflateRect(&focus, -state.scale(3), -state.scale(3));
    DrawFocusRect(dc, &focus);
  }
  if (item.itemAction & ODA_FOCUS) {
    InvalidateRect(is_ok ? state.cancel : state.ok, nullptr, FALSE);
  }
}

HWND CreateChild(HWND dialog, const wchar_t* window_class, const wchar_t* text, DWORD style,
                 DWORD ex_style, const TBox& box, int id, const TScale& s, void* param) {
  return CreateWindowExW(ex_style, window_class, text, WS_CHILD | WS_VISIBLE | style, s(box.x),
                         s(box.y), s(box.width), s(box.height), dialog,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisModule(), param);
}

// Sizes the window for the designed client area and puts it at its designed
// place, moved inside the work area of the owner's monitor when it would
// stick out.
void PlaceDialog(HWND dialog, const TScale& s) {
  RECT frame{0, 0, s(kClientWidth), s(kClientHeight)};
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

BOOL InitDialog(HWND dialog, TDialogState& state) {
  SetWindowTextW(dialog, kCaption);
  PlaceDialog(dialog, state.scale);
  const TScale& s = state.scale;
  // Tab order is creation order: the grid (its editor), OK, Cancel.
  HWND grid =
      CreateChild(dialog, kStringGridClass, L"StringGrid1", 0,
                  WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT, kGridBox, kStringGridId, s, &state.grid);
  state.ok = CreateChild(dialog, L"BUTTON", L"OK", WS_TABSTOP | BS_OWNERDRAW, 0, kOkBox,
                         kOkButtonId, s, nullptr);
  state.cancel = CreateChild(dialog, L"BUTTON", L"Cancel", WS_TABSTOP | BS_OWNERDRAW, 0, kCancelBox,
                             kCancelButtonId, s, nullptr);
  if (grid == nullptr || state.ok == nullptr || state.cancel == nullptr) {
    state.failed = true;
    EndDialog(dialog, kFailedResult);
    return FALSE;
  }
  for (HWND control : {grid, state.ok, state.cancel}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  }
  SetFocus(state.grid.editor);
  return FALSE;  // the focus is set
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    auto* state = reinterpret_cast<TDialogState*>(lparam);
    return Guarded(dialog, &state->failed, [&]() -> LRESULT { return InitDialog(dialog, *state); });
  }
  auto* state = reinterpret_cast<TDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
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
        DrawButton(*state, *item);
        return TRUE;
      }
      default:
        return FALSE;
    }
  });
}

// An in-memory template of an empty dialog: the controls are made in
// WM_INITDIALOG, in pixels, since dialog units would follow the font.
struct alignas(4) TDialogTemplate {
  DLGTEMPLATE head;
  WORD menu;
  WORD window_class;
  WORD title;  // empty: the caption is set in WM_INITDIALOG
};

class TScopedFont {
 public:
  explicit TScopedFont(HFONT font) : font_(font) {}
  ~TScopedFont() {
    if (font_ != nullptr) DeleteObject(font_);
  }
  TScopedFont(const TScopedFont&) = delete;
  TScopedFont& operator=(const TScopedFont&) = delete;
  HFONT get() const { return font_; }

 private:
  HFONT font_;
};

// The grid's class lives only while a dialog runs: a class left registered
// would point at this module's code after the host unloads the library.
class TScopedGridClass {
 public:
  explicit TScopedGridClass(HINSTANCE module) : module_(module) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &GridProc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.lpszClassName = kStringGridClass;
    registered_ = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  ~TScopedGridClass() { UnregisterClassW(kStringGridClass, module_); }
  TScopedGridClass(const TScopedGridClass&) = delete;
  TScopedGridClass& operator=(const TScopedGridClass&) = delete;
  bool registered() const { return registered_; }

 private:
  HINSTANCE module_;
  bool registered_ = false;
};

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : kDesignDpi;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

std::wstring Convert(UINT code_page, std::string_view text) {
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                      length);
  return wide;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text) { return Convert(CP_UTF8, text); }

std::wstring AnsiToWide(std::string_view text) { return Convert(CP_ACP, text); }

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length,
                      nullptr, nullptr);
  return bytes;
}

TDlgForm::TDlgForm(TParamGrid& grid) : grid_(grid) {}

TDlgForm::TResult TDlgForm::Execute(HWND owner) {
  try {
    const HINSTANCE module = ThisModule();
    TScopedGridClass grid_class(module);
    if (!grid_class.registered()) return TResult::kFailed;

    TDialogState state;
    state.scale.dpi = SystemDpi();
    TScopedFont font(CreateFontW(-MulDiv(kFontPoints, state.scale.dpi, 72), 0, 0, 0, FW_NORMAL,
                                 FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                                 kFontFace));
    state.font =
        font.get() != nullptr ? font.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    state.grid.grid = &grid_;
    state.grid.scale = state.scale;
    state.grid.font = state.font;
    state.grid.failed = &state.failed;

    TDialogTemplate dialog_template{};
    dialog_template.head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    dialog_template.head.dwExtendedStyle = WS_EX_DLGMODALFRAME;
    const INT_PTR result = DialogBoxIndirectParamW(module, &dialog_template.head, owner,
                                                   &DialogProc, reinterpret_cast<LPARAM>(&state));
    if (result == -1 || result == 0 || result == kFailedResult || state.failed) {
      return TResult::kFailed;
    }
    return result == IDOK ? TResult::kOk : TResult::kCancel;
  } catch (...) {
    return TResult::kFailed;
  }
}

}  // namespace zp

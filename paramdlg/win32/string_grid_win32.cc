#include "paramdlg/win32/string_grid_win32.h"

#include <algorithm>
#include <string>

#include "paramdlg/form_layout.h"
#include "paramdlg/win32/dlg_form_win32.h"
#include "paramdlg/win32/wide_text_win32.h"

namespace zp::win32 {
namespace {

constexpr int kCellTextIndent = 2;

int LineWidth(const TScale& scale) { return scale(1) > 0 ? scale(1) : 1; }

RECT CellRect(const TGridState& g, int column, int row) {
  const int line = LineWidth(g.scale);
  int left = 0;
  for (int c = 0; c < column; ++c) left += g.scale(kFormColumnWidths[c]) + line;
  const int top = row * (g.scale(kFormRowHeight) + line);
  return {left, top, left + g.scale(kFormColumnWidths[column]), top + g.scale(kFormRowHeight)};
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

}  // namespace

TScopedGridClass::TScopedGridClass(HINSTANCE module) : module_(module) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &GridProc;
  wc.hInstance = module;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.lpszClassName = kStringGridClass;
  registered_ = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

TScopedGridClass::~TScopedGridClass() { UnregisterClassW(kStringGridClass, module_); }

}  // namespace zp::win32

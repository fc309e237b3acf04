/*
 * Runs the string grid as a window with one edit control that moves from cell to cell. GridProc
 * handles the mouse, painting, tooltip and query messages; EditorProc sees the keys first and
 * hands what it does not use to the edit control's own procedure. Both work on the GridState
 * stored in the grid window's user data at WM_NCCREATE. Typing comes back as EN_CHANGE and is
 * stored in the model at once, while a pasted block goes to the model first and is then loaded
 * into the editor. The class must be registered before a grid window is created.
 */
#include "paramdlg/win32/string_grid_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "paramdlg/cell_block.h"
#include "paramdlg/form_layout.h"
#include "paramdlg/win32/clipboard_win32.h"
#include "paramdlg/win32/dlg_form_win32.h"
#include "paramdlg/win32/grid_paint_win32.h"
#include "paramdlg/win32/wide_text_win32.h"

namespace zp::win32 {
namespace {

constexpr int kTooltipWidth = 320;  // designed pixels; longer lines wrap
// Rows end as on Windows when a block goes to the clipboard.
constexpr char kClipboardLineEnd[] = "\r\n";

constexpr int kLine = kFormGridLineWidth;

// Fits the editor to the font rather than the cell and centres it: a text height of 16 gives 18,
// which in a cell 22 high leaves 2 pixels above and below. It starts one pixel left of the text
// indent and ends one pixel before the cell's right edge. Call it whenever the current cell
// changes, since it reads g.column and g.row.
void PlaceEditor(const GridState& g) {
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

// SetWindowTextW sends EN_CHANGE before it returns; the flag keeps WM_COMMAND from storing the
// text back into the model as if it had been typed. The whole text is then selected, so that
// typing replaces it.
void LoadEditor(GridState& g) {
  g.loading_editor = true;
  SetWindowTextW(g.editor, Utf8ToWide(g.grid->Cell(g.column, g.row)).c_str());
  g.loading_editor = false;
  SendMessageW(g.editor, EM_SETSEL, 0, -1);
}

// Repaints only when a corner really changed: dragging within one cell calls this for each mouse
// move.
void SelectBlock(GridState& g, const CellBlock& block) {
  const bool changed = block.column1 != g.block.column1 || block.row1 != g.block.row1 ||
                       block.column2 != g.block.column2 || block.row2 != g.block.row2;
  g.block = block;
  if (changed) InvalidateRect(g.window, nullptr, FALSE);
}

// A target that is not a value cell is refused, so callers can pass a step beyond the edge
// unchecked. The new position must be set before PlaceEditor and LoadEditor, which both read it.
// Moving to the cell that is already current leaves the editor's text and caret alone but still
// shrinks the block to that cell.
void MoveTo(GridState& g, int column, int row) {
  if (!IsValueCell(column, row)) return;
  if (column != g.column || row != g.row) {
    RECT old_cell = CellRect(g, g.column, g.row);
    InvalidateRect(g.window, &old_cell, FALSE);
    g.column = column;
    g.row = row;
    PlaceEditor(g);
    LoadEditor(g);
  }
  SelectBlock(g, {g.column, g.row, g.column, g.row});
}

// Moves the block's far corner, over the titles too (to copy them).
void Extend(GridState& g, int column_step, int row_step) {
  // Steps from the far corner, not from the current cell, which stays the anchor. From (2, 3),
  // Shift+Down twice gives a block to (2, 4) and then to (2, 5), with the editor still at (2, 3).
  const int column = g.block.column2 + column_step;
  const int row = g.block.row2 + row_step;
  if (column < 0 || column >= kGridColumns || row < 0 || row >= kGridRows) return;
  SelectBlock(g, {g.column, g.row, column, row});
}

// The editor's text into the current cell, its mark shown at once.
void StoreEditorText(GridState& g) {
  const int length = GetWindowTextLengthW(g.editor);
  // One unit more for the terminator GetWindowTextW writes; the resize then cuts to the units
  // copied. "abc" needs a buffer of 4 and ends as 3.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(g.editor, text.data(), length + 1)));
  // Read before SetCell, since the new text may set or clear the mark. The cell and the editor
  // over it are repainted only when it flipped.
  const bool was_marked = IsMarked(g, g.column, g.row);
  g.grid->SetCell(g.column, g.row, WideToUtf8(text));
  if (was_marked != IsMarked(g, g.column, g.row)) {
    RECT cell = CellRect(g, g.column, g.row);
    InvalidateRect(g.window, &cell, FALSE);
    InvalidateRect(g.editor, nullptr, TRUE);
  }
}

// Copies the selected block; false when it is a single cell, whose editor
// copies its own selected text.
bool CopyBlock(GridState& g) {
  if (g.block.IsSingleCell()) return false;
  const std::wstring text = Utf8ToWide(CopyBlockText(*g.grid, g.block, kClipboardLineEnd));
  SetClipboardUnicodeText(g.window, text);
  return true;
}

// A single value goes into the editor as typing does; a block fills the
// value cells from the current one.
void Paste(GridState& g) {
  const std::vector<std::vector<std::string>> rows =
      ParseClipboardBlock(WideToUtf8(ClipboardUnicodeText(g.window)));
  if (rows.empty()) return;
  if (rows.size() == 1 && rows[0].size() == 1) {
    const std::wstring value = Utf8ToWide(rows[0][0]);
    // The edit control answers with EN_CHANGE, which stores the new text through StoreEditorText,
    // so the model is not written here.
    SendMessageW(g.editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(value.c_str()));
    return;
  }
  // This path writes the model directly, so the editor has to be reloaded or it would go on
  // showing the current cell's old text. The pasted range becomes the selection, and the repaint
  // is unconditional because texts can change while the block stays the same.
  const CellBlock written = PasteBlock(*g.grid, g.column, g.row, rows);
  LoadEditor(g);
  g.block = {g.column, g.row, written.Right(), written.Bottom()};
  InvalidateRect(g.window, nullptr, FALSE);
  InvalidateRect(g.editor, nullptr, TRUE);
}

// The tooltip's tools: each value cell, and the editor over the current one.
void AddTooltipTools(GridState& g) {
  TTTOOLINFOW tool{};
  // The size without the structure's last field, which common controls before version 6 also
  // accept.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = g.window;
  // The text is asked for with TTN_GETDISPINFOW when a tip is due, so the tools need no update
  // when marks change.
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  tool.uFlags = TTF_SUBCLASS;
  for (int row = 1; row < kGridRows; ++row) {
    for (int column = 1; column < kGridColumns; ++column) {
      // Column and row packed into one number, which ToolCell takes apart again: with 10 rows,
      // cell (3, 4) would be 34. The row is always below kGridRows, so no two cells share a
      // number.
      tool.uId = static_cast<UINT_PTR>(column * kGridRows + row);
      tool.rect = CellRect(g, column, row);
      SendMessageW(g.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
  }
  // The editor lies over its cell and gets the mouse there instead of the grid, so it needs a tool
  // of its own. Identified by its window handle, the tool follows the editor as it moves.
  tool.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
  tool.uId = reinterpret_cast<UINT_PTR>(g.editor);
  SendMessageW(g.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(g.tooltip, TTM_SETMAXTIPWIDTH, 0, g.scale(kTooltipWidth));
  // Long enough to read three lines.
  SendMessageW(g.tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
}

// The cell a tooltip tool stands for.
POINT ToolCell(const GridState& g, UINT_PTR id) {
  // The handle is tested first, because dividing it as a packed cell number would give a
  // meaningless cell.
  if (id == reinterpret_cast<UINT_PTR>(g.editor)) return {g.column, g.row};
  return {static_cast<LONG>(id / kGridRows), static_cast<LONG>(id % kGridRows)};
}

// The buffer behind lparam must hold kCellTextMaxUnits units. Longer text is cut to leave room for
// the terminator, and the result is the count without it; a null buffer gets 0.
LRESULT CopyText(const std::wstring& text, LPARAM lparam) {
  auto* buffer = reinterpret_cast<wchar_t*>(lparam);
  if (buffer == nullptr) return 0;
  const std::size_t n = std::min<std::size_t>(text.size(), kCellTextMaxUnits - 1);
  text.copy(buffer, n);
  buffer[n] = L'\0';
  return static_cast<LRESULT>(n);
}

// Left and Right belong to the caret until it reaches the end of the text;
// with the whole text selected, as on entering a cell, they move at once.
bool CaretAtEdge(HWND editor, bool right) {
  // In "abc" a bare caret at 3 is at the right edge and one at 0 at the left; a selection of "bc"
  // is at neither. An empty text is at both edges, so the arrows leave an empty cell at once.
  DWORD start = 0, end = 0;
  SendMessageW(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const DWORD length = static_cast<DWORD>(GetWindowTextLengthW(editor));
  if (start == 0 && end == length) return true;
  return start == end && start == (right ? length : 0);
}

// Null until WM_NCCREATE has stored the pointer.
GridState* GridOf(HWND window) {
  return reinterpret_cast<GridState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Installed over the edit control's own procedure in WM_CREATE. The state is found through the
// parent, the grid window, and a failure ends the dialog, which is the grid's parent in turn.
// Returning 0 means the key is used up; anything else has to reach editor_proc, or the control
// would stop editing.
LRESULT CALLBACK EditorProc(HWND editor, UINT message, WPARAM wparam, LPARAM lparam) {
  GridState* g = GridOf(GetParent(editor));
  return Guarded(GetParent(g->window), g->failed, [&]() -> LRESULT {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    // Enter presses OK only without modifier keys: the dialog manager would
    // press it whatever is held, so the editor takes Enter with modifiers
    // for itself and ignores it, and the characters it makes.
    if (message == WM_GETDLGCODE && lparam != 0) {
      const auto* msg = reinterpret_cast<const MSG*>(lparam);
      if ((msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
          (msg->wParam == VK_RETURN || msg->wParam == L'\n') && (shift || control || alt)) {
        return CallWindowProcW(g->editor_proc, editor, message, wparam, lparam) | DLGC_WANTMESSAGE;
      }
    }
    if ((message == WM_KEYDOWN && wparam == VK_RETURN) ||
        (message == WM_CHAR && (wparam == L'\r' || wparam == L'\n'))) {
      return 0;
    }
    if (message == WM_KEYDOWN) {
      const bool modifiers = shift || control;
      switch (wparam) {
        case VK_UP:
        case VK_DOWN: {
          const int step = wparam == VK_UP ? -1 : 1;
          // Only Shift without Ctrl extends the block; Up and Down with any other modifiers move
          // the current cell.
          if (shift && !control) {
            Extend(*g, 0, step);
          } else {
            MoveTo(*g, g->column, g->row + step);
          }
          return 0;
        }
        case VK_LEFT:
        case VK_RIGHT: {
          const bool right = wparam == VK_RIGHT;
          // With Shift the same edge rule holds: inside the text Shift+Right selects characters,
          // and with a bare caret at the end it extends the block. Ctrl+Left and Ctrl+Right are
          // left to the edit control.
          if ((!modifiers || (shift && !control)) && CaretAtEdge(editor, right)) {
            if (shift) {
              Extend(*g, right ? 1 : -1, 0);
            } else {
              MoveTo(*g, g->column + (right ? 1 : -1), g->row);
            }
            return 0;
          }
          break;
        }
        case VK_INSERT:
          // For a single cell CopyBlock returns false, and the key goes on to the edit control,
          // which copies its selected characters.
          if (control && !shift && CopyBlock(*g)) return 0;
          if (shift && !control) {
            Paste(*g);
            return 0;
          }
          break;
        default:
          break;
      }
    }
    // Ctrl+C and Ctrl+V arrive as characters; the edit control would copy
    // and paste its own text.
    if (message == WM_CHAR && wparam == 0x03 && CopyBlock(*g)) return 0;
    if (message == WM_CHAR && wparam == 0x16) {
      Paste(*g);
      return 0;
    }
    return CallWindowProcW(g->editor_proc, editor, message, wparam, lparam);
  });
}

// WM_NCCREATE brings the GridState as the creation parameter and ties it to the window; any
// message before that gets default handling. From then on each message runs inside Guarded, with
// the grid's parent as the dialog to end.
LRESULT CALLBACK GridProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wparam, lparam);
  }
  GridState* g = GridOf(window);
  if (g == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return Guarded(GetParent(window), g->failed, [&]() -> LRESULT {
    switch (message) {
      case WM_CREATE: {
        // Set here because CreateWindowEx has not returned yet, while the helpers called below
        // already need the handle.
        g->window = window;
        RECT client;
        // The client height sets the limit for the rows: with 10 rows, a line of 1 and a height of
        // 205, (205 - 10) / 10 leaves 19, which replaces a scaled height of 20.
        GetClientRect(window, &client);
        // At a dpi whose rounding leaves no room for every row and its line,
        // the rows get shorter, never the last line cut.
        g->row_height = std::min(g->scale(kFormRowHeight),
                                 (static_cast<int>(client.bottom) - kGridRows * kLine) / kGridRows);
        g->mark_brush = CreateSolidBrush(MarkColour());
        g->editor = CreateWindowExW(
            0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0,
            window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCellEditorId)),
            reinterpret_cast<CREATESTRUCTW*>(lparam)->hInstance, nullptr);
        // Returning -1 from WM_CREATE destroys the window and makes its creator get a null handle.
        if (g->editor == nullptr) return -1;
        SendMessageW(g->editor, WM_SETFONT, reinterpret_cast<WPARAM>(g->font), FALSE);
        // Without margins the text starts where PlaceEditor puts the editor, close to where
        // PaintGrid draws the cell's text.
        SendMessageW(g->editor, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
        g->editor_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(g->editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditorProc)));
        // Sized before it gets its text: an editor of no width would scroll
        // the text out of sight and keep it there.
        PlaceEditor(*g);
        LoadEditor(*g);
        // Without a tooltip the marks still show; only their words are missing.
        g->tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                     WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                     reinterpret_cast<CREATESTRUCTW*>(lparam)->hInstance, nullptr);
        if (g->tooltip != nullptr) {
          SendMessageW(g->tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(g->font), FALSE);
          // Needs the row height and the editor, since the tools are made from the cell rectangles
          // and the editor's handle.
          AddTooltipTools(*g);
        }
        return 0;
      }
      case WM_DESTROY:
        // Handles are cleared once released, so the null checks here and in WM_CTLCOLOREDIT hold
        // for later messages. The font stays, as it is not owned.
        if (g->tooltip != nullptr) DestroyWindow(g->tooltip);
        g->tooltip = nullptr;
        if (g->mark_brush != nullptr) DeleteObject(g->mark_brush);
        g->mark_brush = nullptr;
        return 0;
      case WM_COMMAND:
        if (LOWORD(wparam) == kCellEditorId && HIWORD(wparam) == EN_CHANGE && !g->loading_editor) {
          StoreEditorText(*g);
        }
        return 0;
      case WM_CTLCOLOREDIT: {
        // The editor covers its cell, so it wears the cell's mark itself.
        if (!IsMarked(*g, g->column, g->row) || g->mark_brush == nullptr) {
          return DefWindowProcW(window, message, wparam, lparam);
        }
        const auto dc = reinterpret_cast<HDC>(wparam);
        // The DC's background colour fills behind the characters and the returned brush the rest
        // of the editor; both have to match.
        SetBkColor(dc, MarkColour());
        SetTextColor(dc, MarkTextColour());
        return reinterpret_cast<LRESULT>(g->mark_brush);
      }
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header->hwndFrom != g->tooltip || header->code != TTN_GETDISPINFOW) return 0;
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lparam);
        const POINT cell = ToolCell(*g, header->idFrom);
        // Kept in the state because the tooltip reads the pointer after this handler has returned;
        // a local string would be gone by then.
        g->tooltip_text = Utf8ToWide(CellMarkText(*g->grid, cell.x, cell.y));
        info->lpszText = g->tooltip_text.data();
        return 0;
      }
      case WM_SETFOCUS:
        // The grid itself takes no keys, so the focus goes straight on to the editor.
        SetFocus(g->editor);
        return 0;
      case WM_LBUTTONDOWN: {
        // The casts keep the sign: with the mouse captured, coordinates left of or above the
        // window are negative.
        const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        const POINT cell = CellAt(*g, at, false);
        // Shift+click stretches the block from the current cell to any cell, titles included. A
        // plain click moves only to a value cell; on a title it just gives the editor the focus.
        if ((wparam & MK_SHIFT) != 0 && cell.x >= 0) {
          SelectBlock(*g, {g->column, g->row, cell.x, cell.y});
          g->dragging = true;
        } else if (IsValueCell(cell.x, cell.y)) {
          MoveTo(*g, cell.x, cell.y);
          g->dragging = true;
        }
        // With the capture, moves and the button's release still arrive when the mouse leaves the
        // window.
        if (g->dragging) SetCapture(window);
        SetFocus(g->editor);
        return 0;
      }
      case WM_MOUSEMOVE:
        if (g->dragging && (wparam & MK_LBUTTON) != 0) {
          const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
          // Asks for the nearest cell, so a drag outside the grid selects up to its edge.
          const POINT cell = CellAt(*g, at, true);
          SelectBlock(*g, {g->column, g->row, cell.x, cell.y});
        }
        return 0;
      case WM_LBUTTONUP:
        if (g->dragging) ReleaseCapture();
        g->dragging = false;
        return 0;
      case WM_CAPTURECHANGED:
        // Another window may take the capture in mid-drag, and then no WM_LBUTTONUP comes here to
        // end it.
        g->dragging = false;
        return 0;
      case kGetCurrentCellMessage:
        return MAKELONG(g->column, g->row);
      case kGetSelectionMessage:
        // One byte for each edge, from the lowest: left, top, right, bottom. A block from (1, 2)
        // to (3, 4) comes back as 0x04030201.
        return MAKELONG(MAKEWORD(g->block.Left(), g->block.Top()),
                        MAKEWORD(g->block.Right(), g->block.Bottom()));
      case kGetCellTextMessage:
        // The low word of wparam is the column and the high word the row; lparam is the buffer
        // CopyText fills.
        return CopyText(CellText(*g, LOWORD(wparam), HIWORD(wparam)), lparam);
      case kGetCellMarkMessage:
        return CopyText(Utf8ToWide(CellMarkText(*g->grid, LOWORD(wparam), HIWORD(wparam))), lparam);
      case WM_ERASEBKGND:
        // Claims the background as erased: PaintGrid fills the whole client area itself, and
        // erasing first would flicker.
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        PaintGrid(*g, dc);
        EndPaint(window, &paint);
        return 0;
      }
      case WM_PRINTCLIENT:
        // Draws into the caller's DC, so BeginPaint and EndPaint have no place here.
        PaintGrid(*g, reinterpret_cast<HDC>(wparam));
        return 0;
      default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
  });
}

}  // namespace

ScopedGridClass::ScopedGridClass(HINSTANCE module) : module_(module) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &GridProc;
  wc.hInstance = module;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.lpszClassName = kStringGridClass;
  // A class that already exists under this name and module counts as registered.
  registered_ = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Windows refuses to unregister a class while a window of it exists, so the grids must be
// destroyed before this object.
ScopedGridClass::~ScopedGridClass() { UnregisterClassW(kStringGridClass, module_); }

}  // namespace zp::win32

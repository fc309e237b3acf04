// The parameters dialog of the Windows build: the Win32 form over the grid
// model, run inside the plug-in on the host's thread.
#include <windows.h>

#include <string_view>

#include "paramdlg/dlg_form.h"
#include "paramdlg/edit_params.h"
#include "paramdlg/grid_model.h"
#include "paramdlg/system_error_words.h"
#include "paramdlg/win32/wide_text_win32.h"
#include "platform/platform.h"

namespace zp {
namespace {

// The host window the last dialog was modal to: the save error that may
// follow belongs to the same window. Only the host's calling thread runs
// SetParams, so nothing else touches it.
HWND LastOwner = nullptr;

// The message is UTF-8, but the settings path in it comes from the host in
// the system's code page, which need not be valid UTF-8.
std::wstring MessageText(const std::string& message) {
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, message.data(),
                          static_cast<int>(message.size()), nullptr, 0) > 0) {
    return Utf8ToWide(message);
  }
  return AnsiToWide(message);
}

}  // namespace

EditOutcome EditParams(TTariffParams& params, bool utf8_file, const TUnreadValues& unread,
                       ColumnValueSet& edited) {
  try {
    TParamGrid grid;
    FillGridTitles(grid, params, utf8_file);
    FillGridValues(grid, params, platform::DecimalSeparator());
    NoteUnreadValues(grid, unread, utf8_file);
    TDlgForm form(grid);
    // The window the form will be modal to.
    LastOwner = GetActiveWindow();
    switch (form.Execute()) {
      case TDlgForm::TResult::kOk: {
        TTariffParams read = params;
        ReadGridValues(grid, read);
        const ColumnValueSet changed = EditedValues(grid);
        params = read;
        edited = changed;
        return EditOutcome::kConfirmed;
      }
      case TDlgForm::TResult::kCancel:
        return EditOutcome::kCancelled;
      case TDlgForm::TResult::kFailed:
        break;
    }
  } catch (...) {
    // Out of memory before anything changed.
  }
  return EditOutcome::kUnavailable;
}

void ShowSaveError(const std::string& message, std::error_code cause) {
  try {
    HWND owner = IsWindow(LastOwner) ? LastOwner : nullptr;
    // The first line as it is, in whichever encoding its path came; the
    // cause's line is UTF-8.
    std::wstring text = MessageText(message);
    const std::string words = cause ? CauseInUserLanguage(cause) : std::string();
    if (!words.empty()) text += Utf8ToWide(SaveErrorText("", words));
    MessageBoxW(owner, text.c_str(), L"ZonePricer",
                MB_OK | MB_ICONERROR | (owner == nullptr ? MB_TASKMODAL : 0));
  } catch (...) {
    // Without memory for the text there is nothing left to show.
  }
}

}  // namespace zp

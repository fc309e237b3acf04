// What the plug-in asks of the parameters dialog. Each platform build links
// one implementation; the plug-in never sees the toolkit behind it. On Linux
// that is dialog_loader_posix.cc, which loads the Qt dialog module
// ZonePricerDialog.so from the plug-in's own folder on first use; builds
// without a dialog link edit_params_none.cc.
//
// Both functions block the calling thread while their window is open. They
// never throw. Any thread may call them, any number of times: on Linux the
// window opens in the host's QApplication when called from its thread, and
// in a process of its own (dialog_process.h) everywhere else.
#pragma once

#include <string>
#include <system_error>

#include "paramdlg/grid_model.h"
#include "tariff/column_values.h"
#include "tariff/tariff_params.h"

namespace zp {

enum class EditOutcome {
  kConfirmed,    // OK: `params` holds the edited zone marks and prices
  kCancelled,    // Cancel, Escape or the window closed: `params` is untouched
  kUnavailable,  // no dialog could be shown (no display, module missing): untouched
};

// Shows the modal parameters dialog for `params` on the calling thread and
// waits for the operator. The titles are decoded by TitleToUtf8, with
// `utf8_file` saying whether the settings file started with a UTF-8
// byte-order mark. The cells of `unread`, values whose text in the file did
// not read, are marked for the operator until edited. Only the ten column
// values can change, and `params` is written, all at once, only on
// kConfirmed; so is `edited`, which then holds the values whose cells the
// operator changed (EditedValues).
EditOutcome EditParams(TTariffParams& params, bool utf8_file, const TUnreadValues& unread,
                       ColumnValueSet& edited);

// Tells the operator, who just confirmed the dialog, that the settings could
// not be saved: `message` (UTF-8 text) in a modal error box, and on the line
// after it «Причина: » and `cause` as the system words it in the user's
// language; returns once the box is closed. Does nothing where no dialog can
// be shown. Leaves the calling thread's system error (errno, GetLastError)
// as it may have changed: a caller that reports one sets it afterwards.
void ShowSaveError(const std::string& message, std::error_code cause);

// The box's text: `message`, then the cause's line, when there are words for it.
inline std::string SaveErrorText(const std::string& message, const std::string& cause_words) {
  return cause_words.empty() ? message : message + "\nПричина: " + cause_words;
}

}  // namespace zp

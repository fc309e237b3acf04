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
// byte-order mark. Only the ten column values can change, and `params` is
// written, all at once, only on kConfirmed; so is `edited`, which then holds
// the values whose cells the operator changed (EditedValues).
EditOutcome EditParams(TTariffParams& params, bool utf8_file, ColumnValueSet& edited);

// Tells the operator, who just confirmed the dialog, that the settings could
// not be saved: `message` (UTF-8 text) in a modal error box, returning once
// it is closed. Does nothing where no dialog can be shown.
void ShowSaveError(const std::string& message);

}  // namespace zp

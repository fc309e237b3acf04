// What the plug-in asks of the parameters dialog. Each platform build links
// one implementation; the plug-in never sees the toolkit behind it.
#pragma once

#include <string>

#include "tariff/tariff_params.h"

namespace zp {

enum class EditOutcome {
  kConfirmed,    // OK: `params` holds the edited zone marks and prices
  kCancelled,    // Cancel, Escape or the window closed: `params` is untouched
  kUnavailable,  // no dialog could be shown (no display, module missing): untouched
};

// Shows the modal parameters dialog for `params` on the calling thread and
// waits for the operator. Only the ten column values can change.
EditOutcome EditParams(TTariffParams& params);

// Tells the operator, who just confirmed the dialog, that the settings could
// not be saved. Does nothing where no dialog can be shown.
void ShowSaveError(const std::string& message);

}  // namespace zp

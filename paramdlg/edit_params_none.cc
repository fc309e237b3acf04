// Builds without a dialog: the tariff can only be changed in the settings file.
#include "paramdlg/edit_params.h"

namespace zp {

EditOutcome EditParams(TTariffParams&, bool, const TUnreadValues&, ColumnValueSet&) {
  return EditOutcome::kUnavailable;
}

void ShowSaveError(const std::string&, std::error_code) {}

}  // namespace zp

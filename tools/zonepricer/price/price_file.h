// The price command once its input is open: the header, the rows, the summary.
#pragma once

#include <cstdio>

#include "tariff/tariff_params.h"
#include "tools/zonepricer/exit_status.h"
#include "tools/zonepricer/host/plugin_library.h"

namespace zp::tool {

// Reads a call file from `in` (its dialect from its first bytes, then its
// header), prices every row through `calc_price` on `threads` threads (0: one
// per core) and writes the priced file to standard output; bad rows are
// reported on standard error, then the summary, which tells the columns apart
// by the zone marks of `params` and names them by its titles (decoded as
// UTF-8 when `utf8_file`, the settings file having a byte-order mark). With `show_progress`, "priced N calls..."
// on standard error as it goes. Returns the exit status RunPrice documents.
ExitStatus PriceCallFile(std::FILE* in, CalcPriceFn calc_price, const TTariffParams& params,
                  bool utf8_file, int threads, bool show_progress);

}  // namespace zp::tool

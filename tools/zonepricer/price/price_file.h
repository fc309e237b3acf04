// The price command once its input is open: the header, the rows, the summary.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "tariff/tariff_params.h"
#include "tools/zonepricer/callfile/call_csv.h"
#include "tools/zonepricer/callfile/csv_reader.h"
#include "tools/zonepricer/exit_status.h"
#include "tools/zonepricer/host/plugin_library.h"

namespace zp::tool {

// The start of a call file as its pipeline begins with it.
struct CallFileHead {
  std::string bytes;  // the first bytes read; the views below point into it
  CsvDialect dialect;
  CallColumns columns;
  std::string_view header;   // the header record's content
  std::string_view rest;     // the bytes read after the header: the first rows
  long long first_line = 1;  // the line the rows begin on
  char decimal_mark = '.';   // of the file's zone prices, which its costs take
};

// The pricing threads for `-j asked` (0: one per core), at most
// kMostPricingThreads; saying so on standard error when more were asked.
int PricingThreads(int asked);

// Reads the first bytes of `in`, its dialect and its header into `head`.
// False after saying why on standard error (a read error, UTF-16 text, no
// header, a bad or overlong one): nothing can be priced.
bool ReadCallFileHead(std::FILE* in, CallFileHead& head);

// Reads a call file from `in` (its dialect from its first bytes, then its
// header), prices every row through `calc_price` on `threads` threads (0: one
// per core) and writes the priced file to standard output; bad rows are
// reported on standard error, then the summary, which tells the columns apart
// by the zone marks of `params` and names them by its titles (decoded as
// UTF-8 when `utf8_file`, the settings file having a byte-order mark). With `show_progress`,
// "priced N calls..." on standard error as it goes. Returns the exit status RunPrice documents.
ExitStatus PriceCallFile(std::FILE* in, CalcPriceFn calc_price, const TTariffParams& params,
                         bool utf8_file, int threads, bool show_progress);

}  // namespace zp::tool

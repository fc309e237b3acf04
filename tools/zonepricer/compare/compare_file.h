// The compare command once its input and plug-ins are open: the header, the
// rows through the price pipeline with the compare stages, the reports.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/zonepricer/callfile/call_csv.h"
#include "tools/zonepricer/compare/compare_result.h"
#include "tools/zonepricer/exit_status.h"
#include "tools/zonepricer/host/plugin_library.h"

namespace zp::tool {

enum class CompareFormat { kText, kJson };

struct CompareOptions {
  CalcPriceFn first = nullptr;          // the first tariff's export
  CalcPriceFn second = nullptr;         // the second's; null to compare with a billed column
  CompareSide first_side, second_side;  // second_side.name: the billed column's, with one
  std::int64_t tolerance = 0;           // hundredths
  int threads = 0;                      // 0: one per core
  bool show_progress = false;
  CompareFormat format = CompareFormat::kText;
  std::string differences_path;  // UTF-8; empty: none
  std::string html_path;         // UTF-8; empty: none
};

// Reads a call file from `in` and prices each row under both tariffs (or
// against the billed column), reports on standard output (text in the
// user's language and decimal mark, or JSON), and writes the rows that
// differ beyond the tolerance to the differences file and the HTML report
// when asked. Bad rows and unreadable billed cells are reported on standard
// error. Returns 0 when no call differs, 1 when some do or rows were not
// compared, 2 when nothing could be compared (unreadable input, a bad header,
// no such billed column), 3 when an output could not be written.
ExitStatus CompareCallFile(std::FILE* in, const CompareOptions& options);

// The names the differences file gives its added columns: English, or
// Russian (in the header's own encoding, UTF-8 or Windows-1251) when the
// header names a column it reads in Russian, as the price command names its
// cost column (CostColumnName).
struct AddedNames {
  std::string cost, cost_with, difference;
};
AddedNames AddedColumnNames(const CallColumns& columns);

}  // namespace zp::tool

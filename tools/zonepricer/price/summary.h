// What the price command counts as it goes: calls, calls by column and their
// costs, bad rows; summed per block by the pricers, over the blocks by the
// writer, shown as a progress line while pricing and (price_file.cc) as the
// summary at the end.
#pragma once

#include <cstdint>

#include "tariff/tariff_params.h"
#include "tools/zonepricer/callfile/call_csv.h"

namespace zp::tool {

struct PriceTotals {
  long long calls = 0;
  long long unmatched = 0;
  long long bad_rows = 0;
  long long per_column_calls[kColumnCount] = {};
  // Sums of costs in hundredths, exact; they wrap only beyond 9 * 10^16.
  std::uint64_t per_column_hundredths[kColumnCount] = {};
};

// Adds the counts of `part` to `sum`.
void AddTotals(PriceTotals& sum, const PriceTotals& part);

// A block's rows and costs by column, 0 for none.
struct ColumnTally {
  long long calls[kColumnCount + 1];
  std::uint64_t hundredths[kColumnCount + 1];

  // Adds the tally to `totals`: its calls, those that matched no column, and
  // each column's calls and costs.
  void AddTo(PriceTotals& totals) const;
};

// "priced N calls..." on standard error, each time another million is done.
class ProgressLine {
 public:
  // `calls`: the calls priced so far.
  void Update(long long calls);
  // Ends the line, if one was shown.
  void Finish();

 private:
  long long shown_ = 0;
};

}  // namespace zp::tool

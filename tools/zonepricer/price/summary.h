// What the price command counts as it goes: calls, calls by column and their
// costs, bad rows; summed per block by the pricers, over the blocks by the
// writer, shown as a progress line while pricing and (price_file.cc) as the
// summary at the end.
#pragma once

#include <cstdint>

#include "tariff/tariff_params.h"
#include "tools/zonepricer/callfile/call_csv.h"
#include "tools/zonepricer/callfile/cost_text.h"

namespace zp::tool {

struct PriceTotals {
  long long rows = 0;             // rows read: calls + bad_rows
  long long multiline_rows = 0;   // rows read whose quotes held a line break
  long long first_multiline = 0;  // the line the first of them starts on (0: none)
  long long calls = 0;            // rows priced
  long long unmatched = 0;
  long long bad_rows = 0;  // rows skipped
  long long wrapped = 0;   // rows priced whose charged steps wrap (StepsWrap)
  long long per_column_calls[kColumnCount] = {};
  // Sums of the costs written, in hundredths, exact.
  HundredthsSum per_column_hundredths[kColumnCount];
};

// Adds the counts of `part`, whose lines start at line `part_first_line` of
// the input, to `sum`; its `first_multiline`, counted within the part, is
// taken as the input's line when `sum` has none yet.
void AddTotals(PriceTotals& sum, const PriceTotals& part, long long part_first_line);

// A block's rows and costs by column, 0 for none.
struct ColumnTally {
  long long calls[kColumnCount + 1];
  HundredthsSum hundredths[kColumnCount + 1];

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

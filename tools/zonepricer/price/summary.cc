/*
 * Adds up counts at two levels, a block's column tally into its totals and those into the run's,
 * and shows the calls done while pricing. Parts must be added in input order, since the first
 * multi-line row found is the one kept.
 */
#include "tools/zonepricer/price/summary.h"

#include <string>

#include "tools/zonepricer/system/messages.h"
#include "tools/zonepricer/system/tool_platform.h"

namespace zp::tool {

void AddTotals(PriceTotals& sum, const PriceTotals& part, long long part_first_line) {
  if (sum.first_multiline == 0 && part.first_multiline != 0) {
    sum.first_multiline = part_first_line + part.first_multiline - 1;
  }
  sum.rows += part.rows;
  sum.multiline_rows += part.multiline_rows;
  sum.calls += part.calls;
  sum.unmatched += part.unmatched;
  sum.bad_rows += part.bad_rows;
  sum.wrapped += part.wrapped;
  for (int c = 0; c < kColumnCount; ++c) {
    sum.per_column_calls[c] += part.per_column_calls[c];
    sum.per_column_hundredths[c].Add(part.per_column_hundredths[c]);
  }
}

// Slot 0 holds the rows that matched no column: they count as calls too, but their costs enter no
// column's sum.
void ColumnTally::AddTo(PriceTotals& t) const {
  t.unmatched += calls[0];
  for (int c = 0; c < kColumnCount; ++c) {
    t.calls += calls[c + 1];
    t.per_column_calls[c] += calls[c + 1];
    t.per_column_hundredths[c].Add(hundredths[c + 1]);
  }
  t.calls += calls[0];
}

void ProgressLine::Update(long long calls) {
  // Compares whole millions: going from 1,900,000 to 2,100,000 calls shows 2000000, and a jump
  // over several millions shows one update.
  if (calls / 1000000 > shown_ / 1000000) {
    shown_ = calls;
    const long long shown = calls / 1000000 * 1000000;
    WriteText(Stream::kErr,
              "\r" + FormatMessageText(TrN("priced {1} call...", "priced {1} calls...",
                                           static_cast<unsigned long long>(shown)),
                                       {std::to_string(shown)}));
    // The text ends without a line break, so that the next "\r" can overwrite it; the flush makes
    // it appear now.
    FlushStream(Stream::kErr);
  }
}

void ProgressLine::Finish() {
  if (shown_ >= 1000000) WriteText(Stream::kErr, "\n");
}

}  // namespace zp::tool

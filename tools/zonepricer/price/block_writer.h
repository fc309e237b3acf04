// Writing priced blocks: in input order, each with its problems reported
// under the input's own line numbers, the totals summed as they go.
#pragma once

#include <vector>

#include "tools/zonepricer/price/block.h"
#include "tools/zonepricer/price/price_pipeline.h"
#include "tools/zonepricer/price/summary.h"
#include "tools/zonepricer/system/output_sink.h"

namespace zp::tool {

// Says what `problem` is on standard error, under its line in the input (the
// block's first line is `first_line`); true when it ends the run.
bool ReportProblem(const Problem& problem, long long first_line);

// Writes priced blocks in order and keeps the totals and the progress line.
// Used by one thread at a time; `job`, `out` and `totals` must outlive it.
// Without `out` the blocks' output is dropped (their problems, totals and
// progress still count).
class BlockWriter {
 public:
  BlockWriter(const PriceJob& job, OutputSink* out, PriceTotals& totals)
      : job_(job), out_(out), totals_(totals), line_(job.first_line) {}

  // False once the output has failed or the input was refused. `more` are
  // problems a stage kept apart from the block's own (lines within the
  // block); both are reported together in line order.
  bool Write(const Block& block, const std::vector<Problem>& more = {});

  // The input's line number of the next block's first line.
  long long line() const { return line_; }

  // Ends the progress line, if one was shown.
  void Finish() { progress_.Finish(); }

 private:
  const PriceJob& job_;
  OutputSink* out_;
  PriceTotals& totals_;
  long long line_;
  ProgressLine progress_;
  bool stopped_ = false;
};

}  // namespace zp::tool

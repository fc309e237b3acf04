// The compare command's stages of the price pipeline: a pricing thread's
// stage (CompareStage) prices each parsed row under the first tariff and
// under the second one (or reads the billed cost), tallies it and formats
// the rows that differ; the writer (CompareWriter) adds the tallies up in
// input order and writes those rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tariff/holiday_calendar.h"
#include "tools/zonepricer/compare/compare_tally.h"
#include "tools/zonepricer/price/block.h"
#include "tools/zonepricer/price/block_pricer.h"
#include "tools/zonepricer/price/block_writer.h"
#include "tools/zonepricer/price/price_pipeline.h"
#include "tools/zonepricer/price/summary.h"
#include "tools/zonepricer/system/output_sink.h"

namespace zp::tool {

struct CompareJob {
  // The file, the threads and the first tariff: its export in calc_price and
  // its settings in params, by which calls are grouped into columns and
  // periods and their minutes charged.
  PriceJob price;
  // The second tariff's export; null when the file's billed column is the
  // other side.
  CalcPriceFn calc_with = nullptr;
  std::size_t billed = CallColumns::kNoColumn;
  // The first tariff's weekend days (its office calendar, compiled); must
  // outlive the run.
  const CalendarBits* weekends = nullptr;
  // Calls differ when their costs are further apart than this (hundredths).
  std::int64_t tolerance = 0;
  // Whether the rows that differ are formatted for the differences file.
  bool write_differences = false;
};

// The group period of a call under `params`: 0, 1, 2 for periods 1 to 3 on a
// weekday, kWeekendGroup on a weekend day of `weekends` (Saturdays, Sundays
// and the calendar's holidays, less its moved workdays), as the tariff
// charges it.
int GroupPeriod(const TTariffParams& params, const CalendarBits& weekends, std::int32_t day,
                std::int32_t start);

// Prices, tallies and formats the rows of blocks; one per thread. `job`
// must outlive it.
class CompareStage final : public BlockStage {
 public:
  explicit CompareStage(const CompareJob& job);

  // Replaces the block's results: its tally (in block.notes), the rows that
  // differ (block.output, when the job writes them), the problems of bad
  // rows and of unreadable billed cells, and block.totals.calls (for the
  // progress line) and bad_rows.
  void Price(Block& block) override;

 private:
  void Compare(const ParsedRow& row, std::int64_t first, double first_cost, Block& block);

  const CompareJob& job_;
  RowParser rows_;
  std::int64_t first_[RowParser::kBatchRows] = {};
  double first_cost_[RowParser::kBatchRows] = {};
  std::string scratch_;
};

// What a block's stage leaves for the writer.
struct CompareNotes : BlockNotes {
  CompareTally tally;
  std::vector<Problem> billed_problems;  // cells not compared, lines within the block
};

// Takes compared blocks in input order: reports their problems under the
// input's line numbers, adds their tallies, writes their rows that differ to
// `out` (when not null). One thread at a time; the references must outlive it.
class CompareWriter {
 public:
  CompareWriter(const CompareJob& job, OutputSink* out, CompareTally& tally, PriceTotals& totals)
      : tally_(tally), writer_(job.price, out, totals) {}

  // False once the output has failed or the input was refused.
  bool Write(const Block& block);
  void Finish() { writer_.Finish(); }

 private:
  CompareTally& tally_;
  BlockWriter writer_;
};

}  // namespace zp::tool

// Pricing the rows of a call file: read in large blocks, parsed, priced and
// formatted on several threads, written in input order as they are done.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>

#include "tariff/tariff_params.h"
#include "tools/zonepricer/callfile/call_csv.h"
#include "tools/zonepricer/callfile/csv_reader.h"
#include "tools/zonepricer/host/plugin_library.h"
#include "tools/zonepricer/price/summary.h"
#include "tools/zonepricer/system/output_sink.h"

namespace zp::tool {

// Pricing threads at most: each keeps two blocks of input and their output
// in flight, so that this bounds the memory of a run whatever is asked.
constexpr int kMostPricingThreads = 32;

struct PriceJob {
  CsvDialect dialect;
  CallColumns columns;
  char decimal_mark = '.';           // of the costs written
  CalcPriceFn calc_price = nullptr;  // the plug-in's export; called from every thread
  TTariffParams params{};            // only to tell the columns apart in the totals
  int threads = 1;             // 1: everything on the calling thread; at most kMostPricingThreads
  bool show_progress = false;  // "priced N calls..." on standard error
  long long first_line = 1;    // the line number the rows begin on
};

struct Block;

// What a pricing thread does to each block it takes: fills the block's
// results from its text. One per thread, used by that thread only.
class BlockStage {
 public:
  virtual ~BlockStage() = default;
  virtual void Price(Block& block) = 0;
};

// The two ends of a run over the blocks of a call file.
struct BlockStages {
  // Makes a pricing thread's stage, on that thread.
  std::function<std::unique_ptr<BlockStage>()> make_stage;
  // Takes each priced block, in input order, on one thread at a time;
  // false stops the run.
  std::function<bool(const Block&)> write;
};

enum class PriceOutcome {
  kDone,         // the whole input was read
  kReadFailed,   // reading the input failed
  kWriteFailed,  // `out` failed (its cause is in `out`)
  kNotText,      // NUL bytes in an overlong line: the input is no text file
};

// Prices every row of a call file whose header has been read: first the bytes
// of `pending` (the rest of what was read with the header), then the rest of
// `in`. Each row goes to `out` with its cost, in the job's dialect, rows in
// input order; the output does not depend on the number of threads. Blank
// lines are dropped; a bad row (and a line longer than kMaxRecordBytes, which
// is passed over in memory that does not grow with it) is reported on
// standard error with its line number and skipped. Rows are read as
// CsvScanner::NextRow reads them: a row that a quote would run on past its
// shape, or past kMaxRecordBytes, is a bad row of its first line alone, and
// reading goes on at the next line. A row whose charged steps wrap the
// plug-in's arithmetic is priced as the plug-in prices it, with a warning.
// Memory stays bounded whatever the input's size. Fills `totals` with what
// was written.
PriceOutcome PriceRows(const PriceJob& job, std::string_view pending, std::FILE* in,
                       OutputSink& out, PriceTotals& totals);

// The pipeline under PriceRows, for any stages: the rows of `pending`, then
// of the rest of `in`, cut into blocks, priced by `stages.make_stage`'s
// stages on `job.threads` threads and handed to `stages.write` in input
// order. Memory stays bounded whatever the input's size. kWriteFailed when
// `write` stopped the run.
PriceOutcome RunBlocks(const PriceJob& job, std::string_view pending, std::FILE* in,
                       const BlockStages& stages);

}  // namespace zp::tool

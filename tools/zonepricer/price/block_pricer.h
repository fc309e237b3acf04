// Pricing a block: its rows parsed, priced through the plug-in's export and
// formatted with their costs into the block's output text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/call_record.h"
#include "tools/zonepricer/callfile/call_csv.h"
#include "tools/zonepricer/callfile/csv_reader.h"
#include "tools/zonepricer/price/block.h"
#include "tools/zonepricer/price/price_pipeline.h"
#include "tools/zonepricer/price/summary.h"

namespace zp::tool {

// Parses, prices and formats the rows of blocks; one per thread, used by that
// thread only (it keeps its buffers from block to block). `job` must outlive it.
class BlockPricer {
 public:
  explicit BlockPricer(const PriceJob& job);

  // Replaces the block's results with those of its text: the output rows,
  // the problems (bad rows, and the overlong record before it) with their
  // lines within the block, the number of lines, the totals.
  void Price(Block& block);

 private:
  static constexpr std::size_t kBatchRows = 64;

  // A parsed row waiting for its cost.
  struct Row {
    std::string_view content;
    std::size_t cost_at = 0, cost_size = 0;  // the old cost field's bytes in content
    double zone = 0;
    // Its warning in the block's problems, when its charged steps wrap; it
    // is written once the cost is known. -1: none.
    std::ptrdiff_t wrap_warning = -1;
    std::int32_t duration = 0;
    unsigned char record[kRecordBytes] = {};
  };

  bool ParseRecord(const CsvRecord& record, long long line, Block& block, Row& row);
  void WriteRow(const Row& row, Block& block);
  void Reject(Block& block, long long line, std::string text);

  const PriceJob& job_;
  const std::int64_t first_wrapping_;
  CsvScanner scanner_;
  std::unique_ptr<bool[]> wanted_;
  std::vector<std::string_view> spans_;
  std::string scratch_[4];
  std::string error_;
  ZoneMemo zone_memo_;
  std::unique_ptr<Row[]> batch_;
  ColumnTally by_column_ = {};
};

}  // namespace zp::tool

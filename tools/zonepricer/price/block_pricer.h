// Pricing a block: its rows parsed (RowParser, which other stages over the
// same rows reuse), priced through the plug-in's export and formatted with
// their costs into the block's output text (BlockPricer).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// A parsed row waiting for its cost: the host's record filled in but for the
// cost, which the plug-in writes.
struct ParsedRow {
  std::string_view content;
  std::size_t cost_at = 0, cost_size = 0;  // the old cost field's bytes in content
  std::string_view extra;                  // the raw field of RowParser's extra column
  long long line = 0;                      // within its block, from 1
  double zone = 0;
  // Its warning in the block's problems, when its charged steps wrap; it
  // is written once the cost is known. -1: none.
  std::ptrdiff_t wrap_warning = -1;
  std::int32_t duration = 0;
  unsigned char record[kRecordBytes] = {};
};

// The cost the plug-in wrote into a row's record. One move where the machine
// is little-endian, as the host's record is.
inline double RecordCost(const ParsedRow& row) {
  const unsigned char* at = row.record + TCallRecord::kCallCost;
  if constexpr (std::endian::native == std::endian::little) {
    double value;
    std::memcpy(&value, at, sizeof value);
    return value;
  } else {
    return ReadDoubleLE(at);
  }
}

// Cuts a block into rows and parses them into batches of records for the
// plug-in; bad rows become the block's problems. One per thread, used by that
// thread only (it keeps its buffers from block to block). `job` must outlive it.
class RowParser {
 public:
  static constexpr std::size_t kBatchRows = 64;

  // `extra`: a column whose raw field each row carries along (kNoColumn: none).
  explicit RowParser(const PriceJob& job, std::size_t extra = CallColumns::kNoColumn);

  // Clears the block's results, then hands its good rows to
  // `batch(ParsedRow* rows, std::size_t count)` in input order, at most
  // kBatchRows at a time (the rows live until the next call; the plug-in
  // writes its cost into their records); the problems
  // (bad rows, and the overlong record before the block) go to the block
  // with their lines within it, and the block's number of lines is set.
  template <class OnBatch>
  void Parse(Block& block, OnBatch&& batch);

 private:
  // The problem of an overlong record just before the block; returns the
  // block's first line.
  long long Start(Block& block);
  bool ParseRecord(const CsvRecord& record, long long line, Block& block, ParsedRow& row);
  void Reject(Block& block, long long line, std::string text);

  const PriceJob& job_;
  std::size_t extra_;
  const std::int64_t first_wrapping_;
  CsvScanner scanner_;
  std::unique_ptr<bool[]> wanted_;
  std::vector<std::string_view> spans_;
  std::string scratch_[4];
  std::string error_;
  ZoneMemo zone_memo_;
  std::unique_ptr<ParsedRow[]> batch_;
};

// Parses, prices and formats the rows of blocks, as the price command
// writes them; one per thread. `job` must outlive it.
class BlockPricer final : public BlockStage {
 public:
  explicit BlockPricer(const PriceJob& job) : job_(job), rows_(job) {}

  // Replaces the block's results with those of its text: the output rows,
  // the problems (bad rows, and the overlong record before it) with their
  // lines within the block, the number of lines, the totals.
  void Price(Block& block) override;

 private:
  void WriteRow(const ParsedRow& row, Block& block);

  const PriceJob& job_;
  RowParser rows_;
  ColumnTally by_column_ = {};
};

template <class OnBatch>
void RowParser::Parse(Block& block, OnBatch&& batch) {
  block.ClearResults();
  long long line = Start(block);
  CsvRecords records(scanner_, block.text(), wanted_.get(), spans_.size(), spans_.data(),
                     job_.columns.count);
  CsvRecord record;
  for (bool more = true; more;) {
    std::size_t rows = 0;
    while (rows < kBatchRows && (more = records.Next(record))) {
      const long long at = line;
      line += static_cast<long long>(record.line_breaks) + 1;
      if (record.content.empty() && record.cut == RecordCut::kNone) continue;
      ++block.totals.rows;
      if (record.line_breaks != 0) {
        if (block.totals.multiline_rows++ == 0) block.totals.first_multiline = at;
      }
      if (ParseRecord(record, at, block, batch_[rows])) ++rows;
    }
    batch(batch_.get(), rows);
  }
  block.lines = line - 1;
}

}  // namespace zp::tool

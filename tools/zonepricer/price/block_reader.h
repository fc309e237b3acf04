// Reading a call file's rows as blocks of whole records: views of the file
// where it is mapped, copies read into a block's own input otherwise.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>

#include "tools/zonepricer/callfile/csv_reader.h"
#include "tools/zonepricer/price/block.h"
#include "tools/zonepricer/price/price_pipeline.h"

namespace zp::tool {

// Cuts the input into blocks of whole records. `acquire` hands out an empty
// block (null: stop); `dispatch` takes a filled one (false: stop).
class BlockReader {
 public:
  // With `mapped` set (its data() not null), `in` is a file that holds those
  // bytes, and `mapped_at` the offset of the pending bytes in them: they are
  // handed out as views wherever the over-read contract of block.h allows,
  // which reads nothing past mapped's last byte. Rows have `row_fields`
  // fields. `scanner`, `in` and the mapped bytes must outlive the reader.
  BlockReader(const CsvScanner& scanner, std::FILE* in, std::string_view mapped,
              std::uint64_t mapped_at, std::size_t row_fields)
      : scanner_(scanner),
        in_(in),
        mapped_(mapped),
        mapped_at_(mapped_at),
        row_fields_(row_fields) {}

  // Hands out the whole input, `pending` first, as blocks cut where rows end
  // (CsvScanner::LastRowEnd); of a record longer than kMaxRecordBytes the
  // first line is passed over and marked on the block after it, which
  // begins on the next line.
  // kDone at the end of the input; kReadFailed, kNotText (an overlong record
  // holding NUL bytes), or kWriteFailed when `acquire` or `dispatch` stops it.
  PriceOutcome Run(std::string_view pending, const std::function<Block*()>& acquire,
                   const std::function<bool(Block*)>& dispatch);

 private:
  // Reads up to kReadBytes more, as many as the block has room for.
  void FormatMessageText(Block& block);
  bool Skip(Block& block);

  const CsvScanner& scanner_;
  std::FILE* in_;
  std::string_view mapped_;
  std::uint64_t mapped_at_;
  std::size_t row_fields_;
  bool eof_ = false;
  bool failed_ = false;
};

}  // namespace zp::tool

// The unit the price pipeline hands between its stages: a block of whole
// records of the input, and once priced, its output text, problems and
// totals. The reader fills blocks (block_reader.h), pricers turn them into
// text (block_pricer.h), the writer puts them out in input order
// (block_writer.h); price_pipeline.cc moves them between threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zonepricer/callfile/call_csv.h"
#include "tools/zonepricer/callfile/csv_reader.h"
#include "tools/zonepricer/price/summary.h"

namespace zp::tool {

// Each read takes this much; a block holds it plus the unfinished record
// carried over from the block before, which is never longer than a record
// may be.
constexpr std::size_t kReadBytes = std::size_t{1} << 20;
constexpr std::size_t kBlockBytes = kReadBytes + kMaxRecordBytes;

// The over-read contract, stated once for every stage. A run of bytes no
// longer than kShortCopy is copied as one run of exactly kShortCopy bytes (a
// copy of a size known when compiling is a few moves, not a call), and a
// short number is read by the machine word that ends it (kValueMargin). So:
// - a block's own input has Block::kMargin readable bytes before and after it;
// - a block that is a view of a mapped file ends at least kShortCopy bytes
//   before the file does, and starts at least kValueMargin bytes after it
//   begins;
// - the output reserves kShortCopy bytes beyond what a row writes, which may
//   be written over.
constexpr std::size_t kShortCopy = 64;

// Copies `count` bytes from `from` to `out` and returns the end of the copy;
// reads and writes up to kShortCopy bytes whatever `count` is (see above).
inline char* CopyBytes(char* out, const char* from, std::size_t count) {
  if (count <= kShortCopy) {
    std::memcpy(out, from, kShortCopy);
  } else {
    std::memcpy(out, from, count);
  }
  return out + count;
}

// The text of a block's priced rows, written in place: one capacity check
// a row, and a buffer that grows only when a block needs more than any before.
class RowText {
 public:
  // Room for `bytes` more; write there, then Commit the end of what was written.
  char* Reserve(std::size_t bytes) {
    if (size_ + bytes > capacity_) Grow(size_ + bytes);
    return data_.get() + size_;
  }
  void Commit(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  void Clear() { size_ = 0; }
  std::string_view view() const { return std::string_view(data_.get(), size_); }

 private:
  void Grow(std::size_t need) {
    const std::size_t capacity = std::max({need, capacity_ * 2, kReadBytes + kReadBytes / 2});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

enum class ProblemKind {
  kSkipped,  // the row is skipped
  kWarning,  // the row is priced all the same
  kFatal,    // ends the run: no row is skipped, the input is refused
};

struct Problem {
  long long line = 0;  // within its block, from 1
  std::string text;
  ProblemKind kind = ProblemKind::kSkipped;
};

// What a stage other than price's own keeps of a block's rows beside its
// totals (the compare command's tallies).
struct BlockNotes {
  virtual ~BlockNotes() = default;
};

// A block of whole records and, once priced, what it gives.
struct Block {
  // Before and after the input's bytes, margins that may be read: short
  // numbers are read by the word that ends them, short rows copied by
  // kShortCopy bytes.
  static constexpr std::size_t kMargin = std::max(kShortCopy, kValueMargin);

  Block() {
    std::memset(storage.get(), 0, kMargin);
    std::memset(storage.get() + kMargin + kBlockBytes, 0, kMargin);
  }

  char* input() { return storage.get() + kMargin; }

  std::unique_ptr<char[]> storage =
      std::make_unique_for_overwrite<char[]>(kMargin + kBlockBytes + kMargin);
  // Set when the block is bytes of a mapped input instead of its own, which
  // end at this offset of the input.
  const char* view = nullptr;
  std::uint64_t view_end = 0;
  std::size_t size = 0;
  // A line too long to be read came just before this block's bytes, which
  // begin on the line after it.
  bool after_skipped = false;
  bool skipped_not_text = false;
  std::uint64_t sequence = 0;

  RowText output;
  std::vector<Problem> problems;
  long long lines = 0;
  PriceTotals totals;
  // Made by the stage that first prices into the block, kept with it; each
  // stage clears it for each block it prices.
  std::unique_ptr<BlockNotes> notes;

  std::string_view text() const {
    return std::string_view(view != nullptr ? view : storage.get() + kMargin, size);
  }
  // Back to an empty block of its own.
  void Recycle() {
    after_skipped = skipped_not_text = false;
    view = nullptr;
  }
  void ClearResults() {
    output.Clear();
    problems.clear();
    lines = 0;
    totals = PriceTotals{};
  }
};

}  // namespace zp::tool

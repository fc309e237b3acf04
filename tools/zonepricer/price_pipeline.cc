// The price pipeline's stages: a reader cutting the input into blocks of
// whole records, pricers turning a block into its output text, a writer
// putting blocks out in input order, and the hand-over between them. Longer
// than most files here on purpose: the stages share the Block and its rules
// for skipped records and line numbers, and each is checked against the
// others, so they stay side by side.
#include "tools/zonepricer/price_pipeline.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugin/call_record.h"
#include "tools/zonepricer/cost_text.h"
#include "tools/zonepricer/messages.h"

namespace zp::tool {
namespace {

// Each read takes this much; a block holds it plus the unfinished record
// carried over from the block before, which is never longer than a record
// may be.
constexpr std::size_t kReadBytes = std::size_t{1} << 20;
constexpr std::size_t kBlockBytes = kReadBytes + kMaxRecordBytes;

// As a host's record: room beyond the fields the plug-in knows.
constexpr std::size_t kRecordBytes = 256;

// A run of bytes this short is copied as one block of this size: a copy of a
// size known when compiling is a few moves, not a call. The bytes after the
// run may be read (a block's own input has a margin for it, and a mapped
// block ends at least this far before the file does) and written over (the
// output reserves room for it).
constexpr std::size_t kShortCopy = 64;

// The record's fields, as the host stores them: little-endian, at odd
// offsets. One move each where the machine is little-endian.
void StoreInt32(unsigned char* at, std::int32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, sizeof value);
  } else {
    WriteInt32LE(at, value);
  }
}

double LoadDouble(const unsigned char* at) {
  if constexpr (std::endian::native == std::endian::little) {
    double value;
    std::memcpy(&value, at, sizeof value);
    return value;
  } else {
    return ReadDoubleLE(at);
  }
}

char* CopyBytes(char* out, const char* from, std::size_t count) {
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

// Which column the plug-in priced a call by (0: none), for the totals only;
// the plug-in itself gives just the cost. Without branches: a file's zone
// prices come in no order a predictor could learn.
int ColumnOf(const TTariffParams& params, double zone) {
  const int second = zone == params.Area[1].MarkPrice;
  const int first = zone == params.Area[0].MarkPrice;
  const int marked = zone != 0;
  return marked * (2 * second + (first & (1 - second)));
}

std::string TooLongText() {
  return Fill(Tr("the line is longer than {1} bytes"), {std::to_string(kMaxRecordBytes)});
}

// Why a row was read as its first line alone.
std::string CutText(const CsvRecord& record, std::size_t row_fields) {
  if (record.cut == RecordCut::kLength) return TooLongText();
  const std::string lines = std::to_string(record.whole_lines);
  if (record.unclosed) {
    return Fill(Tr("a quote opened on this line is never closed: it would take in the {1} lines to "
                   "the end of the input, so the line is read alone"),
                {lines});
  }
  return Fill(Tr("a quote opened on this line is not closed on it: read to its closing quote, the "
                 "row would take in {1} lines and have {2} fields instead of {3}, so the line is "
                 "read alone"),
              {lines, std::to_string(record.whole_fields), std::to_string(row_fields)});
}

// Parses, prices and formats the rows of blocks; one per thread. Rows go
// through in batches, each stage over the whole batch: the plug-in's
// arithmetic is a chain of slow x87 steps, and calls that follow one another
// overlap where calls between parsing and formatting could not.
class BlockPricer {
 public:
  explicit BlockPricer(const PriceJob& job)
      : job_(job),
        first_wrapping_(FirstWrappingDuration(job.params.RoundPeriod)),
        scanner_(job.dialect),
        wanted_(std::make_unique<bool[]>(job.columns.count)),
        spans_(job.columns.count),
        batch_(std::make_unique<Row[]>(kBatchRows)) {
    const CallColumns& c = job.columns;
    for (std::size_t i : {c.date, c.start, c.duration, c.zone, c.cost}) {
      if (i < c.count) wanted_[i] = true;
    }
  }

  void Price(Block& block) {
    block.ClearResults();
    long long line = 1;
    if (block.after_skipped) {
      if (block.skipped_not_text) {
        block.problems.push_back(
            {line,
             Fill(Tr("the line is longer than {1} bytes and holds NUL bytes: this is not a text "
                     "file"),
                  {std::to_string(kMaxRecordBytes)}),
             ProblemKind::kFatal});
      } else {
        block.problems.push_back({line, TooLongText(), ProblemKind::kSkipped});
        ++block.totals.bad_rows;
        ++block.totals.rows;
      }
      ++line;
    }
    by_column_ = {};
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
      for (std::size_t i = 0; i < rows; ++i) job_.calc_price(batch_[i].record, &batch_[i].zone);
      for (std::size_t i = 0; i < rows; ++i) WriteRow(batch_[i], block);
    }
    block.lines = line - 1;
    PriceTotals& t = block.totals;
    t.unmatched += by_column_.calls[0];
    for (int c = 0; c < kColumnCount; ++c) {
      t.calls += by_column_.calls[c + 1];
      t.per_column_calls[c] += by_column_.calls[c + 1];
      t.per_column_hundredths[c].Add(by_column_.hundredths[c + 1]);
    }
    t.calls += by_column_.calls[0];
  }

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

  bool ParseRecord(const CsvRecord& record, long long line, Block& block, Row& row) {
    const CallColumns& c = job_.columns;
    if (record.cut != RecordCut::kNone) {
      Reject(block, line, CutText(record, c.count));
      return false;
    }
    if (record.content.size() > kMaxRecordBytes) {
      Reject(block, line, TooLongText());
      return false;
    }
    if (record.fields != c.count) {
      Reject(block, line,
             Fill(TrN("expected {1} field, found {2}", "expected {1} fields, found {2}", c.count),
                  {std::to_string(c.count), std::to_string(record.fields)}));
      return false;
    }
    const std::size_t at[4] = {c.date, c.start, c.duration, c.zone};
    std::string_view values[4];
    // Most rows have neither quotes nor blanks around their values: one test
    // for all four, and the values are the raw fields.
    bool plain = !record.quoted;
    for (int i = 0; i < 4; ++i) {
      values[i] = spans_[at[i]];
      plain &= values[i].empty() ||
               (static_cast<unsigned char>(values[i].front()) > ' ' &&
                static_cast<unsigned char>(values[i].back()) > ' ');
    }
    if (!plain) {
      for (int i = 0; i < 4; ++i) {
        const std::string_view raw = spans_[at[i]];
        if (!record.quoted || !FieldValue(raw, scratch_[i], values[i])) {
          values[i] = TrimBlanks(raw);
        }
      }
    }
    // Unquoted, every value lies in the block, inside its margins.
    CallFields call;
    if (!ReadCallValues(values, job_.dialect.delimiter != ',', zone_memo_, error_,
                        record.quoted ? ValueBytes::kExact : ValueBytes::kMargins, call)) {
      Reject(block, line, error_);
      return false;
    }
    row.content = record.content;
    if (c.cost < c.count) {
      const std::string_view old = spans_[c.cost];
      row.cost_at = static_cast<std::size_t>(old.data() - record.content.data());
      row.cost_size = old.size();
    }
    row.zone = call.zone;
    row.wrap_warning = -1;
    if (call.duration >= first_wrapping_ && ColumnOf(job_.params, call.zone) != 0) [[unlikely]] {
      // Taken now, so that the block's problems stay in the order of their lines.
      row.wrap_warning = static_cast<std::ptrdiff_t>(block.problems.size());
      row.duration = call.duration;
      block.problems.push_back({line, {}, ProblemKind::kWarning});
    }
    StoreInt32(row.record + TCallRecord::kCallDay, call.day);
    StoreInt32(row.record + TCallRecord::kCallDuration, call.duration);
    StoreInt32(row.record + TCallRecord::kCallStartTime, call.start);
    return true;
  }

  void WriteRow(const Row& row, Block& block) {
    const double cost = LoadDouble(row.record + TCallRecord::kCallCost);
    std::int64_t hundredths = 0;
    const bool whole = CostHundredths(cost, hundredths);
    const int column = ColumnOf(job_.params, row.zone);
    auto write_cost = [&](char* out) {
      if (whole) return out + WriteHundredths(hundredths, job_.decimal_mark, out);
      // A cost of 10^13 or more is rare: its total is taken from its text.
      const std::size_t size = WriteCost(cost, job_.decimal_mark, out);
      by_column_.hundredths[column].AddText(std::string_view(out, size));
      return out + size;
    };

    const std::string_view content = row.content;
    const std::string_view line_end = job_.dialect.line_end_text();
    char* out = block.output.Reserve(content.size() + 1 + kCostTextBytes + line_end.size() +
                                     kShortCopy);
    if (job_.columns.cost < job_.columns.count) {
      out = CopyBytes(out, content.data(), row.cost_at);
      out = write_cost(out);
      const std::string_view after = content.substr(row.cost_at + row.cost_size);
      out = CopyBytes(out, after.data(), after.size());
    } else {
      out = CopyBytes(out, content.data(), content.size());
      *out++ = job_.dialect.delimiter;
      out = write_cost(out);
    }
    // Both bytes of the text, or the one and its terminating NUL; the size says.
    std::memcpy(out, line_end.data(), 2);
    block.output.Commit(out + line_end.size());

    ++by_column_.calls[column];
    by_column_.hundredths[column].Add(whole ? hundredths : 0);
    if (row.wrap_warning >= 0) [[unlikely]] {
      block.problems[static_cast<std::size_t>(row.wrap_warning)].text =
          WrappedStepsText(row.duration, FormatCost(cost));
      ++block.totals.wrapped;
    }
  }

  void Reject(Block& block, long long line, std::string text) {
    block.problems.push_back({line, std::move(text), ProblemKind::kSkipped});
    ++block.totals.bad_rows;
  }

  const PriceJob& job_;
  const std::int64_t first_wrapping_;
  CsvScanner scanner_;
  std::unique_ptr<bool[]> wanted_;
  std::vector<std::string_view> spans_;
  std::string scratch_[4];
  std::string error_;
  ZoneMemo zone_memo_;
  std::unique_ptr<Row[]> batch_;
  // The block's rows and costs by column, 0 for none.
  struct {
    long long calls[kColumnCount + 1];
    HundredthsSum hundredths[kColumnCount + 1];
  } by_column_ = {};
};

// Cuts the input into blocks of whole records. `acquire` hands out an empty
// block (null: stop); `dispatch` takes a filled one (false: stop).
class BlockReader {
 public:
  // With `mapped` set, `in` is that file and `mapped_at` the offset of the
  // pending bytes in it. Rows have `row_fields` fields.
  BlockReader(const CsvScanner& scanner, std::FILE* in, const MappedFile* mapped,
              std::uint64_t mapped_at, std::size_t row_fields)
      : scanner_(scanner),
        in_(in),
        mapped_(mapped),
        mapped_at_(mapped_at),
        row_fields_(row_fields) {}

  PriceEnd Run(std::string_view pending, const std::function<Block*()>& acquire,
               const std::function<bool(Block*)>& dispatch) {
    if (mapped_ != nullptr) {
      // Blocks that are views of the file, as long as a whole block and the
      // kShortCopy bytes its last rows are copied with lie ahead; the rest,
      // and a record longer than a block, are read.
      std::uint64_t at = mapped_at_;
      const std::uint64_t size = mapped_->size();
      while (size - at >= kReadBytes + kShortCopy) {
        const std::string_view chunk(mapped_->data() + at, kReadBytes);
        const std::size_t end = scanner_.LastRowEnd(chunk, row_fields_);
        if (end == std::string_view::npos) break;
        Block* block = acquire();
        if (block == nullptr) return PriceEnd::kWriteFailed;
        block->view = chunk.data();
        block->size = end;
        at += end;
        block->view_end = at;
        if (!dispatch(block)) return PriceEnd::kWriteFailed;
      }
      if (at != mapped_at_) {
        pending = {};
        if (!SeekTo(in_, at)) return PriceEnd::kReadFailed;
      }
    }
    Block* block = acquire();
    if (block == nullptr) return PriceEnd::kWriteFailed;
    if (!pending.empty()) std::memcpy(block->input(), pending.data(), pending.size());
    block->size = pending.size();
    for (;;) {
      if (!eof_) Fill(*block);
      if (block->size == 0 && !block->after_skipped) {
        return failed_ ? PriceEnd::kReadFailed : PriceEnd::kDone;
      }
      const std::string_view text = block->text();
      std::size_t end = eof_ ? text.size() : scanner_.LastRowEnd(text, row_fields_);
      if (end == std::string_view::npos) end = 0;
      const std::size_t tail = text.size() - end;
      if (tail > kMaxRecordBytes) {
        // A record too long to be read: its first line is skipped, and
        // reading goes on at the next, which may be in the bytes at hand.
        const std::size_t line_end = text.find(scanner_.dialect().terminator(), end);
        block->size = end;
        Block* scratch = block;
        if (end > 0 || block->after_skipped) {
          if (!dispatch(block)) return PriceEnd::kWriteFailed;
          scratch = acquire();
          if (scratch == nullptr) return PriceEnd::kWriteFailed;
        }
        bool not_text = false;
        if (line_end != std::string_view::npos) {
          // The bytes are still where they were: a dispatched block is only
          // read, and one handed back is not written before it is acquired.
          std::memmove(scratch->input(), text.data() + line_end + 1, text.size() - line_end - 1);
          scratch->size = text.size() - line_end - 1;
        } else {
          not_text = !Skip(*scratch);
        }
        scratch->after_skipped = true;
        scratch->skipped_not_text = not_text;
        if (not_text) {
          dispatch(scratch);
          return PriceEnd::kNotText;
        }
        block = scratch;
        continue;
      }
      Block* next = acquire();
      if (next == nullptr) return PriceEnd::kWriteFailed;
      std::memcpy(next->input(), text.data() + end, tail);
      next->size = tail;
      block->size = end;
      if (!dispatch(block)) return PriceEnd::kWriteFailed;
      block = next;
    }
  }

 private:
  // Reads up to kReadBytes more, as many as the block has room for.
  void Fill(Block& block) {
    const std::size_t want = std::min(kReadBytes, kBlockBytes - block.size);
    if (want == 0) return;
    const std::size_t got = std::fread(block.input() + block.size, 1, want, in_);
    block.size += got;
    if (got < want) {
      eof_ = true;
      failed_ = std::ferror(in_) != 0;
    }
  }

  // Reads on past the end of an overlong line, into `block` as scratch,
  // and leaves what follows the line in it. False when the line holds NUL
  // bytes: a text file has none, and /dev/zero would never end.
  bool Skip(Block& block) {
    const char terminator = scanner_.dialect().terminator();
    block.size = 0;
    while (!eof_) {
      Fill(block);
      const std::string_view text = block.text();
      if (std::memchr(text.data(), '\0', text.size()) != nullptr) {
        block.size = 0;
        return false;
      }
      const std::size_t end = text.find(terminator);
      if (end != std::string_view::npos) {
        std::memmove(block.input(), text.data() + end + 1, text.size() - end - 1);
        block.size = text.size() - end - 1;
        return true;
      }
      block.size = 0;
    }
    return true;
  }

  const CsvScanner& scanner_;
  std::FILE* in_;
  const MappedFile* mapped_;
  std::uint64_t mapped_at_;
  std::size_t row_fields_;
  bool eof_ = false;
  bool failed_ = false;
};

// Writes priced blocks in order and keeps the totals and the progress line.
class BlockWriter {
 public:
  BlockWriter(const PriceJob& job, OutputSink& out, PriceTotals& totals, MappedFile* mapped)
      : job_(job), out_(out), totals_(totals), mapped_(mapped), line_(job.first_line) {}

  // False once the output has failed or the input was refused.
  bool Write(const Block& block) {
    for (const Problem& p : block.problems) {
      const std::string line = std::to_string(line_ + p.line - 1);
      switch (p.kind) {
        case ProblemKind::kSkipped:
          Complain(Fill(Tr("line {1}: {2}; row skipped"), {line, p.text}));
          break;
        case ProblemKind::kWarning:
          Complain(Fill(Tr("line {1}: {2}"), {line, Tr("warning: ") + p.text}));
          break;
        case ProblemKind::kFatal:
          Complain(Fill(Tr("line {1}: {2}"), {line, p.text}));
          stopped_ = true;
          break;
      }
    }
    if (totals_.first_multiline == 0 && block.totals.first_multiline != 0) {
      totals_.first_multiline = line_ + block.totals.first_multiline - 1;
    }
    line_ += block.lines;
    if (!out_.Write(block.output.view())) stopped_ = true;
    // Blocks are written in order: all of the input before this one's end is done.
    if (block.view != nullptr) mapped_->LetGo(block.view_end);
    const PriceTotals& t = block.totals;
    totals_.rows += t.rows;
    totals_.multiline_rows += t.multiline_rows;
    totals_.wrapped += t.wrapped;
    totals_.calls += t.calls;
    totals_.unmatched += t.unmatched;
    totals_.bad_rows += t.bad_rows;
    for (int c = 0; c < kColumnCount; ++c) {
      totals_.per_column_calls[c] += t.per_column_calls[c];
      totals_.per_column_hundredths[c].Add(t.per_column_hundredths[c]);
    }
    if (job_.show_progress && totals_.calls / 1000000 > shown_ / 1000000) {
      shown_ = totals_.calls;
      const long long shown = totals_.calls / 1000000 * 1000000;
      WriteText(Stream::kErr,
                "\r" + Fill(TrN("priced {1} call...", "priced {1} calls...",
                                 static_cast<unsigned long long>(shown)),
                             {std::to_string(shown)}));
      FlushStream(Stream::kErr);
    }
    return !stopped_;
  }

  void Finish() {
    if (shown_ >= 1000000) WriteText(Stream::kErr, "\n");
  }

 private:
  const PriceJob& job_;
  OutputSink& out_;
  PriceTotals& totals_;
  MappedFile* mapped_;
  long long line_;
  long long shown_ = 0;
  bool stopped_ = false;
};

PriceEnd RunOnOneThread(const PriceJob& job, BlockReader& reader, std::string_view pending,
                        BlockWriter& writer) {
  // One block being filled, one carrying its unfinished record.
  Block blocks[2];
  std::vector<Block*> free = {&blocks[0], &blocks[1]};
  BlockPricer pricer(job);
  return reader.Run(
      pending,
      [&]() -> Block* {
        Block* b = free.back();
        free.pop_back();
        return b;
      },
      [&](Block* b) {
        pricer.Price(*b);
        const bool ok = writer.Write(*b);
        b->Recycle();
        free.push_back(b);
        return ok;
      });
}

// The reader runs on the calling thread, `job.threads` pricers and one
// writer on their own. Blocks circulate: free, filled, priced, written, free;
// their number bounds the memory. Two per pricer, so that one that is slow
// to be scheduled does not starve the others while the writer waits for it.
PriceEnd RunOnThreads(const PriceJob& job, BlockReader& reader, std::string_view pending,
                      BlockWriter& writer) {
  const std::size_t count = static_cast<std::size_t>(job.threads) * 2 + 4;
  std::vector<std::unique_ptr<Block>> blocks;
  std::mutex mutex;
  std::condition_variable freed, filled, priced;
  std::vector<Block*> free;
  std::deque<Block*> to_price;
  std::vector<Block*> done(count, nullptr);  // by sequence modulo count
  std::uint64_t dispatched = 0, written = 0;
  bool reading = true;
  std::atomic<bool> stopped = false;
  for (std::size_t i = 0; i < count; ++i) {
    blocks.push_back(std::make_unique<Block>());
    free.push_back(blocks.back().get());
  }

  std::vector<std::thread> pricers;
  for (int t = 0; t < job.threads; ++t) {
    pricers.emplace_back([&] {
      BlockPricer pricer(job);
      for (;;) {
        Block* b = nullptr;
        {
          std::unique_lock lock(mutex);
          filled.wait(lock, [&] { return !to_price.empty() || !reading; });
          if (to_price.empty()) return;
          b = to_price.front();
          to_price.pop_front();
        }
        if (!stopped) pricer.Price(*b);
        {
          std::lock_guard lock(mutex);
          done[b->sequence % count] = b;
        }
        priced.notify_all();
      }
    });
  }
  std::thread writing([&] {
    for (;;) {
      Block* b = nullptr;
      {
        std::unique_lock lock(mutex);
        priced.wait(lock, [&] {
          return done[written % count] != nullptr || (!reading && written == dispatched);
        });
        b = done[written % count];
        if (b == nullptr) return;
        done[written % count] = nullptr;
      }
      const bool ok = !stopped && writer.Write(*b);
      {
        std::lock_guard lock(mutex);
        if (!ok) stopped = true;
        ++written;
        b->Recycle();
        free.push_back(b);
      }
      freed.notify_all();
    }
  });

  const PriceEnd end = reader.Run(
      pending,
      [&]() -> Block* {
        std::unique_lock lock(mutex);
        freed.wait(lock, [&] { return !free.empty() || stopped; });
        if (stopped) return nullptr;
        Block* b = free.back();
        free.pop_back();
        return b;
      },
      [&](Block* b) {
        {
          std::lock_guard lock(mutex);
          if (stopped) {
            free.push_back(b);
            return false;
          }
          b->sequence = dispatched++;
          to_price.push_back(b);
        }
        filled.notify_one();
        return true;
      });
  {
    std::lock_guard lock(mutex);
    reading = false;
  }
  filled.notify_all();
  priced.notify_all();
  for (auto& t : pricers) t.join();
  writing.join();
  return end;
}

}  // namespace

PriceEnd PriceRows(const PriceJob& job, std::string_view pending, std::FILE* in, OutputSink& out,
                   PriceTotals& totals) {
  const CsvScanner scanner(job.dialect);
  // A regular file is mapped where its pending bytes can be found in it, past
  // the kValueMargin bytes its first field may be read back into.
  MappedFile mapped(in);
  const std::int64_t offset = ReadOffset(in);
  const std::uint64_t mapped_at =
      offset < 0 ? 0 : static_cast<std::uint64_t>(offset) - pending.size();
  const bool use_mapping = mapped.data() != nullptr && offset >= 0 &&
                           static_cast<std::uint64_t>(offset) >= pending.size() &&
                           mapped_at >= kValueMargin &&
                           static_cast<std::uint64_t>(offset) <= mapped.size() &&
                           std::string_view(mapped.data() + mapped_at, pending.size()) == pending;
  BlockReader reader(scanner, in, use_mapping ? &mapped : nullptr, mapped_at, job.columns.count);
  BlockWriter writer(job, out, totals, &mapped);
  PriceEnd end = job.threads <= 1 ? RunOnOneThread(job, reader, pending, writer)
                                  : RunOnThreads(job, reader, pending, writer);
  writer.Finish();
  if (out.failed()) end = PriceEnd::kWriteFailed;
  return end;
}

}  // namespace zp::tool

// The price pipeline's threads: a reader cutting the input into blocks
// (block_reader.h), pricers turning a block into its output text
// (block_pricer.h), a writer putting blocks out in input order
// (block_writer.h), and the hand-over of blocks between them.
#include "tools/zonepricer/price/price_pipeline.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/zonepricer/price/block.h"
#include "tools/zonepricer/price/block_pricer.h"
#include "tools/zonepricer/price/block_reader.h"
#include "tools/zonepricer/price/block_writer.h"
#include "tools/zonepricer/system/tool_platform.h"

namespace zp::tool {
namespace {

// Blocks are written in order: once one is, all of the input before its end
// is done with.
bool WriteAndLetGo(const BlockStages& stages, MappedFile& mapped, const Block& b) {
  const bool ok = stages.write(b);
  if (b.view != nullptr) mapped.ReleasePagesBefore(b.view_end);
  return ok;
}

PriceOutcome RunOnOneThread(BlockReader& reader, std::string_view pending,
                            const BlockStages& stages, MappedFile& mapped) {
  // One block being filled, one carrying its unfinished record.
  Block blocks[2];
  std::vector<Block*> free = {&blocks[0], &blocks[1]};
  const std::unique_ptr<BlockStage> pricer = stages.make_stage();
  return reader.Run(
      pending,
      [&]() -> Block* {
        Block* b = free.back();
        free.pop_back();
        return b;
      },
      [&](Block* b) {
        pricer->Price(*b);
        const bool ok = WriteAndLetGo(stages, mapped, *b);
        b->Recycle();
        free.push_back(b);
        return ok;
      });
}

// The reader runs on the calling thread, `job.threads` pricers and one
// writer on their own. Blocks circulate: free, filled, priced, written, free;
// their number bounds the memory. Two per pricer, so that one that is slow
// to be scheduled does not starve the others while the writer waits for it.
PriceOutcome RunOnThreads(const PriceJob& job, BlockReader& reader, std::string_view pending,
                          const BlockStages& stages, MappedFile& mapped) {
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
      const std::unique_ptr<BlockStage> pricer = stages.make_stage();
      for (;;) {
        Block* b = nullptr;
        {
          std::unique_lock lock(mutex);
          filled.wait(lock, [&] { return !to_price.empty() || !reading; });
          if (to_price.empty()) return;
          b = to_price.front();
          to_price.pop_front();
        }
        if (!stopped) pricer->Price(*b);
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
      const bool ok = !stopped && WriteAndLetGo(stages, mapped, *b);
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

  const PriceOutcome end = reader.Run(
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

PriceOutcome RunBlocks(const PriceJob& job, std::string_view pending, std::FILE* in,
                       const BlockStages& stages) {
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
  BlockReader reader(
      scanner, in,
      use_mapping ? std::string_view(mapped.data(), mapped.size()) : std::string_view(), mapped_at,
      job.columns.count);
  return job.threads <= 1 ? RunOnOneThread(reader, pending, stages, mapped)
                          : RunOnThreads(job, reader, pending, stages, mapped);
}

PriceOutcome PriceRows(const PriceJob& job, std::string_view pending, std::FILE* in,
                       OutputSink& out, PriceTotals& totals) {
  BlockWriter writer(job, &out, totals);
  const BlockStages stages{[&job] { return std::make_unique<BlockPricer>(job); },
                           [&writer](const Block& b) { return writer.Write(b); }};
  PriceOutcome end = RunBlocks(job, pending, in, stages);
  writer.Finish();
  if (out.failed()) end = PriceOutcome::kWriteFailed;
  return end;
}

}  // namespace zp::tool

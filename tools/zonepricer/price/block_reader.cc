#include "tools/zonepricer/price/block_reader.h"

#include <algorithm>
#include <cstring>

#include "tools/zonepricer/system/tool_platform.h"

namespace zp::tool {

PriceOutcome BlockReader::Run(std::string_view pending, const std::function<Block*()>& acquire,
                              const std::function<bool(Block*)>& dispatch) {
  if (mapped_.data() != nullptr) {
    // Blocks that are views of the file, as long as a whole block and the
    // kShortCopy bytes its last rows are copied with lie ahead; the rest,
    // and a record longer than a block, are read.
    std::uint64_t at = mapped_at_;
    const std::uint64_t size = mapped_.size();
    while (size - at >= kReadBytes + kShortCopy) {
      const std::string_view chunk = mapped_.substr(static_cast<std::size_t>(at), kReadBytes);
      const std::size_t end = scanner_.LastRowEnd(chunk, row_fields_);
      if (end == std::string_view::npos) break;
      Block* block = acquire();
      if (block == nullptr) return PriceOutcome::kWriteFailed;
      block->view = chunk.data();
      block->size = end;
      at += end;
      block->view_end = at;
      if (!dispatch(block)) return PriceOutcome::kWriteFailed;
    }
    if (at != mapped_at_) {
      pending = {};
      if (!SeekTo(in_, at)) return PriceOutcome::kReadFailed;
    }
  }
  Block* block = acquire();
  if (block == nullptr) return PriceOutcome::kWriteFailed;
  if (!pending.empty()) std::memcpy(block->input(), pending.data(), pending.size());
  block->size = pending.size();
  for (;;) {
    if (!eof_) FormatMessageText(*block);
    if (block->size == 0 && !block->after_skipped) {
      return failed_ ? PriceOutcome::kReadFailed : PriceOutcome::kDone;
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
        if (!dispatch(block)) return PriceOutcome::kWriteFailed;
        scratch = acquire();
        if (scratch == nullptr) return PriceOutcome::kWriteFailed;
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
        return PriceOutcome::kNotText;
      }
      block = scratch;
      continue;
    }
    Block* next = acquire();
    if (next == nullptr) return PriceOutcome::kWriteFailed;
    std::memcpy(next->input(), text.data() + end, tail);
    next->size = tail;
    block->size = end;
    if (!dispatch(block)) return PriceOutcome::kWriteFailed;
    block = next;
  }
}

void BlockReader::FormatMessageText(Block& block) {
  const std::size_t want = std::min(kReadBytes, kBlockBytes - block.size);
  if (want == 0) return;
  const std::size_t got = std::fread(block.input() + block.size, 1, want, in_);
  block.size += got;
  if (got < want) {
    eof_ = true;
    failed_ = std::ferror(in_) != 0;
  }
}

// Reads on past the end of an overlong line, into `block` as scratch, and
// leaves what follows the line in it. False when the line holds NUL bytes:
// a text file has none, and /dev/zero would never end.
bool BlockReader::Skip(Block& block) {
  const char terminator = scanner_.dialect().terminator();
  block.size = 0;
  while (!eof_) {
    FormatMessageText(block);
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

}  // namespace zp::tool

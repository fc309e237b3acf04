#include "plugin/tariff_store.h"

#include <cstring>
#include <thread>

namespace zp {

// The record travels as 32-bit atomic words: every access is then a plain,
// lock-free load or store on every target, including 32-bit x86, and the
// copying is free of data races by construction.
void TariffStore::ReadWords(std::uint32_t* out, std::size_t first, std::size_t count) const {
  for (int spins = 0;; ++spins) {
    const std::uint32_t before = sequence_.load(std::memory_order_acquire);
    if ((before & 1) == 0) {
      for (std::size_t i = 0; i < count; ++i) {
        out[i] = words_[first + i].load(std::memory_order_acquire);
      }
      // Acquire loads above keep this load after them: if any word came from
      // a writer that started after `before`, the count has moved on.
      if (sequence_.load(std::memory_order_relaxed) == before) return;
    }
    if (spins > 64) std::this_thread::yield();
  }
}

TTariffParams TariffStore::Read() const {
  std::uint32_t words[kWords];
  ReadWords(words, 0, kWords);
  TTariffParams params;
  std::memcpy(&params, words, sizeof params);
  return params;
}

TTariffParams TariffStore::ReadForPricing() const {
  // Pricing runs for every call: copy only the numbers, and make the titles
  // empty strings instead of clearing their 512 bytes.
  constexpr std::size_t kCount = kWords - kNumbersFirstWord;
  std::uint32_t words[kCount];
  ReadWords(words, kNumbersFirstWord, kCount);
  TTariffParams params;
  params.Col1label[0] = '\0';
  params.Col2label[0] = '\0';
  std::memcpy(reinterpret_cast<unsigned char*>(&params) + kNumbersFirstWord * 4, words,
              sizeof params - kNumbersFirstWord * 4);
  return params;
}

void TariffStore::Publish(const TTariffParams& params) {
  std::lock_guard<std::mutex> lock(writer_);
  PublishLocked(params);
}

void TariffStore::PublishLocked(const TTariffParams& params) {
  std::uint32_t words[kWords] = {};
  std::memcpy(words, &params, sizeof params);
  const std::uint32_t sequence = sequence_.load(std::memory_order_relaxed);
  sequence_.store(sequence + 1, std::memory_order_relaxed);
  // Release stores: a reader that sees any new word also sees the odd count.
  for (std::size_t i = 0; i < kWords; ++i) {
    words_[i].store(words[i], std::memory_order_release);
  }
  sequence_.store(sequence + 2, std::memory_order_release);
}

}  // namespace zp

#include "plugin/tariff_store.h"

#include <cstring>
#include <thread>

namespace zp {

// The record travels as atomic machine words: every access is then a plain,
// lock-free load or store on every target, including 32-bit x86, and the
// copying is free of data races by construction. The words are stored into
// the copy whole, so that pricing loads each double of it from a single
// store (on 64-bit targets), which the processor forwards at once.
template <std::size_t kCount, typename TAlso>
auto TariffStore::ReadWords(unsigned char* out, std::size_t first, TAlso also) const {
  for (int spins = 0;; ++spins) {
    const std::uint32_t before = sequence_.load(std::memory_order_acquire);
    if ((before & 1) == 0) {
      // Unrolled: pricing copies for every call, and the loop's own
      // instructions would cost as much as the copying.
#pragma GCC unroll 32
      for (std::size_t i = 0; i < kCount; ++i) {
        const TWord word = words_[first + i].load(std::memory_order_acquire);
        std::memcpy(out + i * sizeof(TWord), &word, sizeof word);
      }
      const auto extra = also();
      // Acquire loads above keep this load after them: if any word came from
      // a writer that started after `before`, the count has moved on.
      if (sequence_.load(std::memory_order_relaxed) == before) return extra;
    }
    if (spins > 64) std::this_thread::yield();
  }
}

TTariffParams TariffStore::Read() const {
  TTariffParams params;
  ReadWords<kWords>(reinterpret_cast<unsigned char*>(&params), 0, [] { return 0; });
  return params;
}

TTariffParams TariffStore::ReadForPricing() const { return ReadForPricing(0).Params; }

TPricingRead TariffStore::ReadForPricing(std::int32_t day) const {
  // Pricing runs for every call: copy only the numbers, and make the titles
  // empty strings instead of clearing their 512 bytes.
  TPricingRead read;
  read.Params.Col1label[0] = '\0';
  read.Params.Col2label[0] = '\0';
  // Two more loads, the flag and the one word of the calendar that decides
  // the day, found before the copy; the rest after it.
  const TCalendarBitPlace place = CalendarBitPlace(day);
  TCalendarWord word = 0;
  const TWord has_calendar = ReadWords<kWords - kNumbersFirstWord>(
      reinterpret_cast<unsigned char*>(&read.Params) + kNumbersFirstWord * sizeof(TWord),
      kNumbersFirstWord, [&] {
        word = calendar_[place.Word].load(std::memory_order_acquire);
        return has_calendar_.load(std::memory_order_acquire);
      });
  read.Weekend = has_calendar != 0 ? IsWeekendByWord(day, place, word) : IsSaturdayOrSunday(day);
  return read;
}

void TariffStore::Publish(const TTariffParams& params, const TCalendarBits* calendar) {
  std::lock_guard<std::mutex> lock(writer_);
  PublishLocked(params, true, calendar);
}

void TariffStore::PublishLocked(const TTariffParams& params, bool with_calendar,
                                const TCalendarBits* calendar) {
  TWord words[kWords];
  std::memcpy(words, &params, sizeof params);
  const std::uint32_t sequence = sequence_.load(std::memory_order_relaxed);
  sequence_.store(sequence + 1, std::memory_order_relaxed);
  // Release stores: a reader that sees any new word also sees the odd count.
  for (std::size_t i = 0; i < kWords; ++i) {
    words_[i].store(words[i], std::memory_order_release);
  }
  if (with_calendar) {
    // Without a calendar its words are not used, so they are left as they are.
    has_calendar_.store(calendar != nullptr ? 1 : 0, std::memory_order_release);
    if (calendar != nullptr) {
      for (std::size_t i = 0; i < kCalendarWords; ++i) {
        calendar_[i].store(calendar->Words[i], std::memory_order_release);
      }
    }
  }
  sequence_.store(sequence + 2, std::memory_order_release);
}

}  // namespace zp

// The tariff in force, shared by every thread that calls into the plug-in.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "tariff/holiday_calendar.h"
#include "tariff/tariff_params.h"

namespace zp {

// What pricing needs of the tariff for one call.
struct TPricingRead {
  TTariffParams Params;  // with empty titles
  bool Weekend = false;  // the call's day takes the weekend price
};

// A sequence-locked copy of one TTariffParams and its calendar (the two are
// one tariff: a reader never sees the numbers of one with the calendar of
// the other). Pricing threads read it
// without taking a lock and without writing to shared memory, so they never
// slow each other down; a writer replaces the whole record at once, so every
// reader sees either the tariff before or the tariff after, never a mix.
// Zero-filled at construction, which is constant: a namespace-scope store
// holds the all-zero tariff before any code runs.
class TariffStore {
 public:
  TariffStore() = default;
  TariffStore(const TariffStore&) = delete;
  TariffStore& operator=(const TariffStore&) = delete;

  // A consistent copy of the whole record. Any thread. Retries only while a
  // writer is in the middle of its copy, which takes a few hundred stores
  // (a few thousand when it brings a calendar).
  TTariffParams Read() const;

  // Like Read(), but with empty titles (only their first byte is set): all
  // that pricing needs, at a fraction of the copying.
  TTariffParams ReadForPricing() const;

  // ReadForPricing() and, from the same tariff, whether `day` is a weekend
  // day under its calendar (Saturday and Sunday without one).
  TPricingRead ReadForPricing(std::int32_t day) const;

  // Replaces the record and the calendar; nullptr is no calendar. Any
  // thread; writers are serialised.
  void Publish(const TTariffParams& params, const TCalendarBits* calendar = nullptr);

  // Applies `change` to the current record and publishes the result, with no
  // other writer in between. The calendar stays as it is.
  template <typename Change>
  void Update(Change change) {
    std::lock_guard<std::mutex> lock(writer_);
    TTariffParams params = Read();
    change(params);
    PublishLocked(params);
  }

 private:
  // The widest integer that every target loads and stores atomically with
  // one plain instruction: 64 bits on 64-bit targets, 32 on 32-bit x86.
  using TWord = std::uintptr_t;
  static_assert(std::atomic<TWord>::is_always_lock_free);
  static_assert(sizeof(TWord) == sizeof(TCalendarWord));
  static_assert(sizeof(TTariffParams) % sizeof(TWord) == 0);
  static constexpr std::size_t kWords = sizeof(TTariffParams) / sizeof(TWord);
  static constexpr std::size_t kNumbersFirstWord =
      offsetof(TTariffParams, TimeBoundary1) / sizeof(TWord);

  // Copies words [first, first + kCount) into `out` as one consistent
  // snapshot, and returns what `also()` reads of the calendar within it.
  template <std::size_t kCount, typename TAlso>
  auto ReadWords(unsigned char* out, std::size_t first, TAlso also) const;
  // Replaces the calendar too when `with_calendar`.
  void PublishLocked(const TTariffParams& params, bool with_calendar = false,
                     const TCalendarBits* calendar = nullptr);

  std::atomic<std::uint32_t> sequence_{0};  // odd while a writer is copying
  std::atomic<TWord> words_[kWords] = {};
  std::atomic<TWord> has_calendar_{0};  // 0: Saturday and Sunday only; calendar_ is not used
  std::atomic<TWord> calendar_[kCalendarWords] = {};
  std::mutex writer_;
};

static_assert(offsetof(TTariffParams, TimeBoundary1) % sizeof(std::uintptr_t) == 0);

}  // namespace zp

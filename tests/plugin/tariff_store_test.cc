#include "plugin/tariff_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace zp {
namespace {

// Every byte of the record set to one value, so a record stitched together
// from two versions shows at once.
TTariffParams Filled(unsigned char value) {
  TTariffParams params;
  std::memset(&params, value, sizeof params);
  return params;
}

bool IsUniform(const TTariffParams& params, unsigned char& value) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&params);
  value = bytes[0];
  for (std::size_t i = 1; i < sizeof params; ++i) {
    if (bytes[i] != value) return false;
  }
  return true;
}

}  // namespace

// At namespace scope, as the module holds its store; tariff_store_early.cc
// reads it and publishes into it before ordinary initialisers run.
TariffStore g_store_used_before_construction;
bool g_store_was_zero_before_construction = false;
extern const unsigned char kEarlyFill;

namespace {

TEST(TariffStore, IsAllZeroAndUsableBeforeAnyConstructorRuns) {
  EXPECT_TRUE(g_store_was_zero_before_construction);
  // Nothing initialised the store again after that first use.
  unsigned char value = 0;
  EXPECT_TRUE(IsUniform(g_store_used_before_construction.Read(), value));
  EXPECT_EQ(value, kEarlyFill) << "the tariff published by an early initialiser was replaced";
}

TEST(TariffStore, PricingCopyLeavesTheTitlesOut) {
  TariffStore store;
  store.Publish(Filled(7));
  const TTariffParams params = store.ReadForPricing();
  EXPECT_EQ(params.Col1label[0], 0);
  EXPECT_EQ(params.Col2label[0], 0);
  unsigned char value = 0;
  TTariffParams numbers = params;
  std::memset(numbers.Col1label, 7, sizeof numbers.Col1label);
  std::memset(numbers.Col2label, 7, sizeof numbers.Col2label);
  EXPECT_TRUE(IsUniform(numbers, value));
  EXPECT_EQ(value, 7);
}

TEST(TariffStore, UpdateChangesOnlyWhatItIsGiven) {
  TariffStore store;
  store.Publish(Filled(1));
  store.Update([](TTariffParams& p) { p.RoundPeriod = 30; });
  const TTariffParams after = store.Read();
  EXPECT_EQ(after.RoundPeriod, 30);
  EXPECT_EQ(after.Col1label[0], 1);
}

constexpr std::int32_t kWednesday = 45000;
constexpr std::int32_t kSaturday = 45003;

// 15 March 2023 (a Wednesday) a holiday.
std::unique_ptr<CalendarBits> WednesdayOff() {
  HolidayCalendar calendar;
  calendar.Holidays = {kWednesday};
  return CompileCalendar(calendar);
}

TEST(TariffStore, CalendarRows) {
  const std::unique_ptr<CalendarBits> off = WednesdayOff();
  struct Row {
    const char* Name;
    void (*Prepare)(TariffStore&, const CalendarBits&);
    std::int32_t Day;
    bool Weekend;
  };
  static const Row kRows[] = {
      {"before any tariff: Saturday", [](TariffStore&, const CalendarBits&) {}, kSaturday, true},
      {"before any tariff: Wednesday", [](TariffStore&, const CalendarBits&) {}, kWednesday, false},
      {"a holiday of the calendar",
       [](TariffStore& s, const CalendarBits& c) { s.Publish(Filled(1), &c); }, kWednesday, true},
      {"Saturday under the calendar",
       [](TariffStore& s, const CalendarBits& c) { s.Publish(Filled(1), &c); }, kSaturday, true},
      {"an update keeps the calendar",
       [](TariffStore& s, const CalendarBits& c) {
         s.Publish(Filled(1), &c);
         s.Update([](TTariffParams& p) { p.RoundPeriod = 30; });
       },
       kWednesday, true},
      {"a tariff without a calendar replaces one",
       [](TariffStore& s, const CalendarBits& c) {
         s.Publish(Filled(1), &c);
         s.Publish(Filled(2));
       },
       kWednesday, false},
      {"Saturdays and Sundays replace a calendar",
       [](TariffStore& s, const CalendarBits& c) {
         s.Publish(Filled(1), &c);
         s.Publish(Filled(2), &SaturdaysAndSundays());
       },
       kWednesday, false},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.Name);
    TariffStore store;
    row.Prepare(store, *off);
    EXPECT_EQ(store.ReadForPricing(row.Day).Weekend, row.Weekend);
  }
}

// Four readers call `whole()` (false for a read that mixes two versions)
// while `publish(version)` replaces the store's contents again and again;
// returns how many reads were torn.
template <typename TWhole, typename TPublish>
long TornReadsWhileWriting(TWhole whole, TPublish publish) {
  std::atomic<bool> stop{false};
  std::atomic<long> torn{0};
  std::atomic<long> reads{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
        if (!whole()) torn.fetch_add(1);
        reads.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  // Under load the readers may start late: keep writing until they have
  // read for a while, so that reads and writes overlap.
  for (int version = 0; version < 20000 || reads.load() < 1000; ++version) publish(version);
  stop = true;
  for (auto& t : readers) t.join();
  return torn.load();
}

// Readers must always see one whole version while a writer keeps replacing it.
TEST(TariffStoreConcurrency, ReadersNeverSeeAMixOfTwoRecords) {
  TariffStore store;
  store.Publish(Filled(1));
  const long torn = TornReadsWhileWriting(
      [&] {
        unsigned char value;
        return IsUniform(store.Read(), value);
      },
      [&](int version) {
        store.Publish(Filled(static_cast<unsigned char>(version % 2 ? 0x55 : 0xAA)));
      });
  EXPECT_EQ(torn, 0);
}

// The numbers and the calendar are one version: 0x55 comes with the calendar
// that makes the Wednesday a holiday, 0xAA with Saturdays and Sundays.
TEST(TariffStoreConcurrency, PricingNeverSeesOneVersionsNumbersWithTheOthersCalendar) {
  TariffStore store;
  const std::unique_ptr<CalendarBits> off = WednesdayOff();
  store.Publish(Filled(0x55), off.get());
  const long torn = TornReadsWhileWriting(
      [&] {
        const PricingRead read = store.ReadForPricing(kWednesday);
        const auto first = reinterpret_cast<const unsigned char*>(&read.Params.TimeBoundary1)[0];
        return read.Weekend == (first == 0x55);
      },
      [&](int version) {
        if (version % 2) {
          store.Publish(Filled(0x55), off.get());
        } else {
          store.Publish(Filled(0xAA), &SaturdaysAndSundays());
        }
      });
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace zp

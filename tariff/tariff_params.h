// The tariff: one plain record, copied by value wherever it is only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zp {

// Longest column title kept, in bytes; longer titles are cut.
inline constexpr int kTitleMaxBytes = 255;
inline constexpr int kColumnCount = 2;
inline constexpr int kPeriodCount = 3;

// One tariff column. Prices are currency units per minute.
struct TAreaTariff {
  double MarkPrice;  // zone mark: a call whose zone price equals it exactly uses this column
  double PriceWE;    // any call dated on a Saturday or Sunday
  double Price[kPeriodCount];  // weekday price of day period 1..3, stored at [period - 1]
};

// Zero-filled, this is the state before any settings are loaded: empty titles,
// every number 0 (so no call can select a column) and RoundPeriod 0.
struct TTariffParams {
  char Col1label[kTitleMaxBytes + 1];  // NUL-terminated, single-byte text as found in the file
  char Col2label[kTitleMaxBytes + 1];
  std::int32_t TimeBoundary1;  // start of period 1, whole hours after midnight
  std::int32_t TimeBoundary2;  // start of period 2
  std::int32_t TimeBoundary3;  // start of period 3, which runs on past midnight
  // How many holidays and moved workdays the file's calendar ([Holidays])
  // sets, up to 32767, for the dialog to show; never used in pricing (the
  // calendar itself is kept beside the record). They fill what would be
  // padding before the doubles, so the record keeps its size.
  std::int16_t HolidayCount;
  std::int16_t WorkdayCount;
  TAreaTariff Area[kColumnCount];  // column n is stored at [n - 1]
  std::int32_t RoundPeriod;        // charging step, seconds
};

static_assert(std::is_trivially_copyable_v<TTariffParams>);
static_assert(offsetof(TTariffParams, Area) == offsetof(TTariffParams, TimeBoundary3) + 8,
              "the calendar's counts take no room of their own");
static_assert(std::is_standard_layout_v<TTariffParams>);

}  // namespace zp

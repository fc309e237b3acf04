// What a comparison found, as its reports show it: in text (the user's
// language and decimal mark), as JSON, and as an HTML page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tariff/holiday_calendar.h"
#include "tariff/tariff_params.h"
#include "tools/zonepricer/compare/compare_tally.h"
#include "tools/zonepricer/price/summary.h"

namespace zp::tool {

struct CompareSide {
  std::string name;  // UTF-8: the settings folder as typed, or the billed column's name
  TTariffParams params{};
  bool utf8_file = false;  // the settings file has a byte-order mark (for its titles)
  // The office calendar of its settings ([Holidays]): holidays priced as a
  // weekend, moved workdays as a weekday. Empty: Saturdays and Sundays.
  HolidayCalendar calendar;
};

struct CompareResult {
  CompareSide first;
  CompareSide second;
  bool billed = false;         // the second side is the file's billed column, not a tariff
  std::int64_t tolerance = 0;  // hundredths
  PriceTotals totals;          // rows priced (calls) and skipped (bad_rows)
  CompareTally tally;
  bool differ() const { return Total().differing > 0; }
  GroupTally Total() const { return tally.Total(); }
};

// A tariff's price a minute in each hour of a week, Monday 00:00 first, for
// column 1 or 2: the weekend price on Saturday and Sunday, else the price of
// the period the hour's start falls in.
std::array<double, 7 * 24> WeekRates(const TTariffParams& params, int column);

// Day number (days since 1899-12-30) as YYYY-MM-DD.
std::string FormatDay(std::int32_t day);

// Hundredths as text with two decimals after `mark`.
std::string HundredthsText(std::int64_t hundredths, char mark);

// Charged seconds as minutes with two decimals after `mark`, rounded half up.
std::string MinutesText(long long seconds, char mark);

// The share of `part` in `whole` as a percentage with one decimal ("12,5").
std::string ShareText(long long part, long long whole, char mark);

// "N rows read, N priced, N skipped", in the user's language.
std::string FormatRowCounts(const PriceTotals& totals);

// The text report, in the user's language, numbers with `mark`.
std::string FormatCompareText(const CompareResult& result, char mark);

// The same as one JSON document (numbers with a point; sums as exact decimal
// strings).
std::string FormatCompareJson(const CompareResult& result);

}  // namespace zp::tool

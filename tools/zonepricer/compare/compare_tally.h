// What the compare command counts over a call file: per tariff column and
// period the calls, charged minutes and the two totals, the calls that
// differ, a histogram of the differences and the ten largest. Each pricing
// thread tallies its blocks; the writer adds the tallies up in input order.
// Fixed in size whatever the input (the ten largest, not the rows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tariff/tariff_params.h"
#include "tools/zonepricer/callfile/cost_text.h"

namespace zp::tool {

// Columns 0 (no column), 1 and 2; periods 1, 2, 3 and the weekend, stored
// at [period - 1], the weekend at [3].
constexpr int kGroupColumns = kColumnCount + 1;
constexpr int kGroupPeriods = kPeriodCount + 1;
constexpr int kWeekendGroup = kPeriodCount;

struct GroupTally {
  long long calls = 0;
  long long differing = 0;        // beyond the tolerance
  long long charged_seconds = 0;  // under the first tariff's step
  HundredthsSum first, second;    // the two costs' sums
  HundredthsSum
      difference;  // of second - first: exact, where the texts of two sums are not subtracted
};

// The histogram's bins, by the size of a difference in hundredths: for each
// sign five decades, 0.01-0.09, 0.10-0.99, 1.00-9.99, 10.00-99.99 and 100.00
// or more. Bins 0..4 hold the negative ones, largest first; 5..9 the positive.
constexpr int kHistogramBins = 10;
int HistogramBin(std::int64_t difference);
// The bin's smallest magnitude in hundredths (1, 10, 100, 1000, 10000).
std::int64_t HistogramBinFloor(int bin);

// One compared call, as the list of the largest differences shows it.
struct LargeDifference {
  long long line = 0;  // within its block while in a block's tally
  std::int32_t day = 0, start = 0, duration = 0;
  double zone = 0;
  std::int64_t first = 0, second = 0;  // hundredths
  std::int64_t difference() const { return second - first; }
};

// The largest differences kept.
constexpr std::size_t kLargestKept = 10;

struct CompareTally {
  GroupTally groups[kGroupColumns][kGroupPeriods];
  long long histogram[kHistogramBins] = {};
  long long billed_empty = 0, billed_unreadable = 0;  // rows priced, not compared
  // By magnitude, largest first; of equal ones the earlier line.
  std::vector<LargeDifference> largest;

  void Clear();
  // Offers a difference for the ten largest.
  void Offer(const LargeDifference& call);
  // Adds `part`, whose lines are `line_offset` behind this tally's.
  void Add(const CompareTally& part, long long line_offset);

  GroupTally Total() const;
  GroupTally ColumnTotal(int column) const;
};

}  // namespace zp::tool

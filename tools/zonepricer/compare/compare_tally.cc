/*
 * Keeps the bounded results of a comparison: sums per group, histogram counts and a short sorted
 * list of the largest differences. A block's tally is filled call by call, then Add folds it into
 * the run's tally, passing its list through the same Offer so that both follow one order.
 */
#include "tools/zonepricer/compare/compare_tally.h"

#include <algorithm>
#include <cstdlib>

namespace zp::tool {
namespace {

// Negates in unsigned arithmetic, as the most negative value has no positive counterpart in 64
// bits.
std::uint64_t Magnitude(std::int64_t value) {
  return value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
}

// Larger first, then the earlier line.
bool Before(const LargeDifference& a, const LargeDifference& b) {
  const std::uint64_t ma = Magnitude(a.difference()), mb = Magnitude(b.difference());
  if (ma != mb) return ma > mb;
  return a.line < b.line;
}

void AddGroup(GroupTally& sum, const GroupTally& part) {
  sum.calls += part.calls;
  sum.differing += part.differing;
  sum.charged_seconds += part.charged_seconds;
  sum.first.Add(part.first);
  sum.second.Add(part.second);
  sum.difference.Add(part.difference);
}

}  // namespace

int HistogramBin(std::int64_t difference) {
  const std::uint64_t m = Magnitude(difference);
  // 250 has decade 2, so -250 falls in bin 2 and +250 in bin 7.
  const int decade = m < 10 ? 0 : m < 100 ? 1 : m < 1000 ? 2 : m < 10000 ? 3 : 4;
  return difference < 0 ? 4 - decade : 5 + decade;
}

std::int64_t HistogramBinFloor(int bin) {
  const int decade = bin < 5 ? 4 - bin : bin - 5;
  std::int64_t floor = 1;
  for (int i = 0; i < decade; ++i) floor *= 10;
  return floor;
}

void CompareTally::Clear() { *this = CompareTally{}; }

void CompareTally::Offer(const LargeDifference& call) {
  // A full list turns away a call that does not beat its last entry; on a tie the later line
  // loses.
  if (largest.size() == kLargestKept && !Before(call, largest.back())) return;
  const auto at = std::upper_bound(largest.begin(), largest.end(), call, Before);
  largest.insert(at, call);
  if (largest.size() > kLargestKept) largest.pop_back();
}

void CompareTally::Add(const CompareTally& part, long long line_offset) {
  for (int c = 0; c < kGroupColumns; ++c) {
    for (int p = 0; p < kGroupPeriods; ++p) AddGroup(groups[c][p], part.groups[c][p]);
  }
  for (int b = 0; b < kHistogramBins; ++b) histogram[b] += part.histogram[b];
  billed_empty += part.billed_empty;
  billed_unreadable += part.billed_unreadable;
  // Taken by copy, because the line is shifted while `part` stays unchanged.
  for (LargeDifference call : part.largest) {
    call.line += line_offset;
    Offer(call);
  }
}

GroupTally CompareTally::ColumnTotal(int column) const {
  GroupTally sum;
  for (int p = 0; p < kGroupPeriods; ++p) AddGroup(sum, groups[column][p]);
  return sum;
}

GroupTally CompareTally::Total() const {
  GroupTally sum;
  for (int c = 0; c < kGroupColumns; ++c) AddGroup(sum, ColumnTotal(c));
  return sum;
}

}  // namespace zp::tool

/*
 * Prices the rows of a block under the first tariff, sets each cost against the second tariff's or
 * the billed cell, and leaves a tally and the formatted rows that differ in the block. Price
 * drives the work: the parser hands it batches, the pricing loops fill first_ and first_cost_, and
 * Compare then takes the rows one by one. Results gather in the block's own notes and output, so
 * stages on different threads share just the job, which they only read. CompareWriter later merges
 * the blocks in input order, and relies on Price having created the notes.
 */
#include "tools/zonepricer/compare/compare_stage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tariff/calc_call_price.h"
#include "tools/zonepricer/callfile/cost_text.h"
#include "tools/zonepricer/compare/billed_cost.h"
#include "tools/zonepricer/price/wrapped_steps.h"
#include "tools/zonepricer/system/messages.h"

namespace zp::tool {
namespace {

// The first tariff's charging step applied to a duration; in 64 bits, so
// that the minutes shown are the call's, whatever the plug-in's 32-bit
// arithmetic makes of an absurd one.
long long ChargedSeconds(const TTariffParams& params, std::int32_t duration) {
  // A step of zero or less falls back to the default, which also keeps the division below from
  // dividing by zero. With a step of 60, 61 seconds become (61 + 59) / 60 * 60 = 120.
  const long long step = params.RoundPeriod > 0 ? params.RoundPeriod : kDefaultRoundPeriod;
  if (duration <= 0) return 0;
  return (duration + step - 1) / step * step;
}

// Creates the notes at a block's first use and keeps them for later ones. The cast is unchecked,
// so notes already present must be CompareNotes.
CompareNotes& NotesOf(Block& block) {
  if (!block.notes) block.notes = std::make_unique<CompareNotes>();
  return static_cast<CompareNotes&>(*block.notes);
}

}  // namespace

int GroupPeriod(const TTariffParams& params, const CalendarBits& weekends, std::int32_t day,
                std::int32_t start) {
  const bool weekend = IsWeekendInBits(day, [&](std::size_t word) { return weekends.Words[word]; });
  // PricingPeriod answers 0 for the weekend price and otherwise the period from 1, hence the shift
  // to the tally's indexes.
  const int period = PricingPeriod(params, start, weekend ? DayKind::kWeekend : DayKind::kWeekday);
  return period == 0 ? kWeekendGroup : period - 1;
}

// The parser is given the billed column's index; Compare finds that cell in row.extra.
CompareStage::CompareStage(const CompareJob& job) : job_(job), rows_(job.price, job.billed) {}

// As the price stage does, each step over a whole batch: the first tariff's
// x87 chains overlap one another, then the second's.
void CompareStage::Price(Block& block) {
  // What an earlier use of the block left must go first, or the writer would add it a second time.
  CompareNotes& notes = NotesOf(block);
  notes.tally.Clear();
  notes.billed_problems.clear();
  rows_.Parse(block, [&](ParsedRow* batch, std::size_t rows) {
    for (std::size_t i = 0; i < rows; ++i) {
      job_.price.calc_price(batch[i].record, &batch[i].zone);
    }
    // The first cost has to be copied out before calc_with runs, because both tariffs price the
    // same record and RecordCost reads the result from it.
    for (std::size_t i = 0; i < rows; ++i) {
      first_cost_[i] = RecordCost(batch[i]);
      // CostHundredths leaves its output untouched when it fails (NaN, or 10^13 and beyond), so 0
      // replaces what the previous batch left there. first_cost_ keeps the double for the row's
      // text.
      if (!CostHundredths(first_cost_[i], first_[i])) first_[i] = 0;
      // A wrap_warning of 0 or more is the index of a problem already in the block. Its text
      // quotes the price, so it can be filled in only now.
      if (batch[i].wrap_warning >= 0) [[unlikely]] {
        block.problems[static_cast<std::size_t>(batch[i].wrap_warning)].text =
            WrappedStepsText(batch[i].duration, FormatCost(first_cost_[i]));
        ++block.totals.wrapped;
      }
    }
    if (job_.calc_with != nullptr) {
      for (std::size_t i = 0; i < rows; ++i) job_.calc_with(batch[i].record, &batch[i].zone);
    }
    for (std::size_t i = 0; i < rows; ++i) Compare(batch[i], first_[i], first_cost_[i], block);
  });
}

void CompareStage::Compare(const ParsedRow& row, std::int64_t first, double first_cost,
                           Block& block) {
  CompareNotes& notes = static_cast<CompareNotes&>(*block.notes);
  std::int64_t second = 0;
  double second_cost = 0;
  std::string_view billed_text;
  if (job_.calc_with != nullptr) {
    second_cost = RecordCost(row);
    if (!CostHundredths(second_cost, second)) second = 0;
  } else {
    std::string_view value;
    BilledCell cell = BilledCell::kUnreadable;
    // If the field itself cannot be taken apart, `cell` keeps its initial kUnreadable and the row
    // is reported as such.
    if (FieldValue(row.extra, scratch_, value)) cell = ReadBilledCost(value, second);
    if (cell != BilledCell::kRead) {
      ++block.totals.calls;
      ++(cell == BilledCell::kEmpty ? notes.tally.billed_empty : notes.tally.billed_unreadable);
      notes.billed_problems.push_back(
          {row.line,
           cell == BilledCell::kEmpty
               ? std::string(Tr("the billed cost is empty; row not compared"))
               : FormatMessageText(
                     Tr("the billed cost \"{1}\" does not read as a decimal; row not compared"),
                     {std::string(TrimBlanks(row.extra))}),
           ProblemKind::kWarning});
      return;
    }
    billed_text = row.extra;
  }
  ++block.totals.calls;

  const std::int32_t day = ReadInt32LE(row.record + TCallRecord::kCallDay);
  const std::int32_t start = ReadInt32LE(row.record + TCallRecord::kCallStartTime);
  const std::int32_t duration = ReadInt32LE(row.record + TCallRecord::kCallDuration);
  // The first tariff chooses the group for both costs, so the two sums of a group cover the same
  // calls.
  GroupTally& group = notes.tally.groups[PricingColumn(job_.price.params, row.zone)][GroupPeriod(
      job_.price.params, *job_.weekends, day, start)];
  ++group.calls;
  group.charged_seconds += ChargedSeconds(job_.price.params, duration);
  group.first.Add(first);
  group.second.Add(second);
  const std::int64_t difference = second - first;
  // Added before the tolerance test: small differences still count in the sums, though not as
  // differing calls.
  group.difference.Add(difference);
  if (difference == 0) return;
  const std::uint64_t magnitude = difference < 0 ? ~static_cast<std::uint64_t>(difference) + 1
                                                 : static_cast<std::uint64_t>(difference);
  // With a tolerance of 5, costs 0.05 apart pass as equal and 0.06 apart differ. The tolerance
  // must not be negative, as the cast would make it huge.
  if (magnitude <= static_cast<std::uint64_t>(job_.tolerance)) return;
  ++group.differing;
  ++notes.tally.histogram[HistogramBin(difference)];
  notes.tally.Offer({row.line, day, start, duration, row.zone, first, second});
  if (!job_.write_differences) return;

  // The row as it came, then the two costs and their difference.
  const char mark = job_.price.decimal_mark;
  const char delimiter = job_.price.dialect.delimiter;
  const std::string_view line_end = job_.price.dialect.line_end_text();
  // Room for the row, the billed text, three delimiters, up to three amounts and the line end,
  // with kShortCopy bytes to spare.
  char* out = block.output.Reserve(row.content.size() + billed_text.size() + 3 +
                                   3 * kCostTextBytes + line_end.size() + kShortCopy);
  out = CopyBytes(out, row.content.data(), row.content.size());
  *out++ = delimiter;
  out += WriteCost(first_cost, mark, out);
  *out++ = delimiter;
  // Written from the double, so a cost too large for hundredths still shows its own value. A
  // billed cell is copied as it stood in the file.
  if (job_.calc_with != nullptr) {
    out += WriteCost(second_cost, mark, out);
  } else {
    out = CopyBytes(out, billed_text.data(), billed_text.size());
  }
  *out++ = delimiter;
  out += WriteHundredths(difference, mark, out);
  // Copies two bytes even for a one-byte line end, which spares a variable-length copy; Commit
  // then counts only the real length.
  std::memcpy(out, line_end.data(), 2);
  block.output.Commit(out + line_end.size());
}

bool CompareWriter::Write(const Block& block) {
  const auto& notes = static_cast<const CompareNotes&>(*block.notes);
  tally_.Add(notes.tally, writer_.line() - 1);
  return writer_.Write(block, notes.billed_problems);
}

}  // namespace zp::tool

#include "tools/zonepricer/price/block_pricer.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "plugin/call_record.h"
#include "tariff/calc_call_price.h"
#include "tools/zonepricer/callfile/cost_text.h"
#include "tools/zonepricer/price/wrapped_steps.h"
#include "tools/zonepricer/system/messages.h"

namespace zp::tool {
namespace {

// The record's fields, as the host stores them: little-endian, at odd
// offsets. One move where the machine is little-endian.
void StoreInt32(unsigned char* at, std::int32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, sizeof value);
  } else {
    WriteInt32LE(at, value);
  }
}

std::string TooLongText() {
  return FormatMessageText(Tr("the line is longer than {1} bytes"),
                           {std::to_string(kMaxRecordBytes)});
}

// Why a row was read as its first line alone.
std::string CutText(const CsvRecord& record, std::size_t row_fields) {
  if (record.cut == RecordCut::kLength) return TooLongText();
  const std::string lines = std::to_string(record.whole_lines);
  if (record.unclosed) {
    return FormatMessageText(
        Tr("a quote opened on this line is never closed: it would take in the {1} lines to "
           "the end of the input, so the line is read alone"),
        {lines});
  }
  return FormatMessageText(
      Tr("a quote opened on this line is not closed on it: read to its closing quote, the "
         "row would take in {1} lines and have {2} fields instead of {3}, so the line is "
         "read alone"),
      {lines, std::to_string(record.whole_fields), std::to_string(row_fields)});
}

}  // namespace

RowParser::RowParser(const PriceJob& job, std::size_t extra)
    : job_(job),
      extra_(extra),
      first_wrapping_(FirstWrappingDuration(job.params.RoundPeriod)),
      scanner_(job.dialect),
      wanted_(std::make_unique<bool[]>(job.columns.count)),
      spans_(job.columns.count),
      batch_(std::make_unique<ParsedRow[]>(kBatchRows)) {
  const CallColumns& c = job.columns;
  for (std::size_t i : {c.date, c.start, c.duration, c.zone, c.cost, extra}) {
    if (i < c.count) wanted_[i] = true;
  }
}

long long RowParser::Start(Block& block) {
  long long line = 1;
  if (block.after_skipped) {
    if (block.skipped_not_text) {
      block.problems.push_back(
          {line,
           FormatMessageText(
               Tr("the line is longer than {1} bytes and holds NUL bytes: this is not a text "
                  "file"),
               {std::to_string(kMaxRecordBytes)}),
           ProblemKind::kFatal});
    } else {
      block.problems.push_back({line, TooLongText(), ProblemKind::kSkipped});
      ++block.totals.bad_rows;
      ++block.totals.rows;
    }
    ++line;
  }
  return line;
}

// Rows go through in batches, each stage over the whole batch: the plug-in's
// arithmetic is a chain of slow x87 steps, and calls that follow one another
// overlap where calls between parsing and formatting could not.
void BlockPricer::Price(Block& block) {
  by_column_ = {};
  rows_.Parse(block, [&](ParsedRow* batch, std::size_t rows) {
    for (std::size_t i = 0; i < rows; ++i) job_.calc_price(batch[i].record, &batch[i].zone);
    for (std::size_t i = 0; i < rows; ++i) WriteRow(batch[i], block);
  });
  by_column_.AddTo(block.totals);
}

bool RowParser::ParseRecord(const CsvRecord& record, long long line, Block& block, ParsedRow& row) {
  const CallColumns& c = job_.columns;
  if (record.cut != RecordCut::kNone) {
    Reject(block, line, CutText(record, c.count));
    return false;
  }
  if (record.content.size() > kMaxRecordBytes) {
    Reject(block, line, TooLongText());
    return false;
  }
  if (record.fields != c.count) {
    Reject(block, line,
           FormatMessageText(
               TrN("expected {1} field, found {2}", "expected {1} fields, found {2}", c.count),
               {std::to_string(c.count), std::to_string(record.fields)}));
    return false;
  }
  const std::size_t at[4] = {c.date, c.start, c.duration, c.zone};
  std::string_view values[4];
  // Most rows have neither quotes nor blanks around their values: one test
  // for all four, and the values are the raw fields.
  bool plain = !record.quoted;
  for (int i = 0; i < 4; ++i) {
    values[i] = spans_[at[i]];
    plain &= values[i].empty() || (static_cast<unsigned char>(values[i].front()) > ' ' &&
                                   static_cast<unsigned char>(values[i].back()) > ' ');
  }
  if (!plain) {
    for (int i = 0; i < 4; ++i) {
      const std::string_view raw = spans_[at[i]];
      if (!record.quoted || !FieldValue(raw, scratch_[i], values[i])) {
        values[i] = TrimBlanks(raw);
      }
    }
  }
  // Unquoted, every value lies in the block, inside its margins.
  CallFields call;
  if (!ParseCallValuesInto(values, job_.dialect.delimiter != ',', zone_memo_, error_,
                           record.quoted ? ValueBytes::kExact : ValueBytes::kReadableMargin,
                           call)) {
    Reject(block, line, error_);
    return false;
  }
  row.content = record.content;
  row.line = line;
  if (extra_ < c.count) row.extra = spans_[extra_];
  if (c.cost < c.count) {
    const std::string_view old = spans_[c.cost];
    row.cost_at = static_cast<std::size_t>(old.data() - record.content.data());
    row.cost_size = old.size();
  }
  row.zone = call.zone;
  row.wrap_warning = -1;
  if (call.duration >= first_wrapping_ && PricingColumn(job_.params, call.zone) != 0) [[unlikely]] {
    // Taken now, so that the block's problems stay in the order of their lines.
    row.wrap_warning = static_cast<std::ptrdiff_t>(block.problems.size());
    row.duration = call.duration;
    block.problems.push_back({line, {}, ProblemKind::kWarning});
  }
  StoreInt32(row.record + TCallRecord::kCallDay, call.day);
  StoreInt32(row.record + TCallRecord::kCallDuration, call.duration);
  StoreInt32(row.record + TCallRecord::kCallStartTime, call.start);
  return true;
}

void BlockPricer::WriteRow(const ParsedRow& row, Block& block) {
  const double cost = RecordCost(row);
  std::int64_t hundredths = 0;
  const bool whole = CostHundredths(cost, hundredths);
  // The plug-in gives just the cost; the tariff says which column it charged.
  const int column = PricingColumn(job_.params, row.zone);
  auto write_cost = [&](char* out) {
    if (whole) return out + WriteHundredths(hundredths, job_.decimal_mark, out);
    // A cost of 10^13 or more is rare: its total is taken from its text.
    const std::size_t size = WriteCost(cost, job_.decimal_mark, out);
    by_column_.hundredths[column].AddText(std::string_view(out, size));
    return out + size;
  };

  const std::string_view content = row.content;
  const std::string_view line_end = job_.dialect.line_end_text();
  char* out =
      block.output.Reserve(content.size() + 1 + kCostTextBytes + line_end.size() + kShortCopy);
  if (job_.columns.cost < job_.columns.count) {
    out = CopyBytes(out, content.data(), row.cost_at);
    out = write_cost(out);
    const std::string_view after = content.substr(row.cost_at + row.cost_size);
    out = CopyBytes(out, after.data(), after.size());
  } else {
    out = CopyBytes(out, content.data(), content.size());
    *out++ = job_.dialect.delimiter;
    out = write_cost(out);
  }
  // Both bytes of the text, or the one and its terminating NUL; the size says.
  std::memcpy(out, line_end.data(), 2);
  block.output.Commit(out + line_end.size());

  ++by_column_.calls[column];
  by_column_.hundredths[column].Add(whole ? hundredths : 0);
  if (row.wrap_warning >= 0) [[unlikely]] {
    block.problems[static_cast<std::size_t>(row.wrap_warning)].text =
        WrappedStepsText(row.duration, CostText(cost, platform::DecimalSeparator()));
    ++block.totals.wrapped;
  }
}

void RowParser::Reject(Block& block, long long line, std::string text) {
  block.problems.push_back({line, std::move(text), ProblemKind::kSkipped});
  ++block.totals.bad_rows;
}

}  // namespace zp::tool

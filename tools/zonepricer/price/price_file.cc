/*
 * Takes an open call file from its first bytes to the exit status. The head is read into one
 * buffer, from which come the dialect, the header, the decimal mark and the first rows; the header
 * line goes out before PriceRows prices those rows and the rest of the input. The views in
 * CallFileHead point into its own buffer, so the head has to stay in place and unchanged until
 * pricing ends. The summary is printed only when the whole input was read and the output flushed.
 */
#include "tools/zonepricer/price/price_file.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "settings/title_text.h"
#include "tools/zonepricer/callfile/call_csv.h"
#include "tools/zonepricer/callfile/cost_text.h"
#include "tools/zonepricer/callfile/csv_reader.h"
#include "tools/zonepricer/price/price_pipeline.h"
#include "tools/zonepricer/system/messages.h"
#include "tools/zonepricer/system/output_sink.h"

namespace zp::tool {
namespace {

// Builds the whole summary as one string and writes it to standard error in a single call, which
// keeps it out of the priced file on standard output.
void PrintSummary(const PriceTotals& s, const TTariffParams& params, bool utf8_file) {
  // The summary is read by the user, in the user's notation; the output
  // file keeps its own.
  const char mark = platform::DecimalSeparator();
  // TrN takes an unsigned count to choose the wording; the figure shown is formatted from the
  // signed total itself.
  const auto count = [](long long n) { return static_cast<unsigned long long>(n); };
  std::string text =
      FormatMessageText(TrN("{1} call priced", "{1} calls priced", count(s.calls)),
                        {std::to_string(s.calls)}) +
      ", " +
      FormatMessageText(TrN("{1} matched no column", "{1} matched no column", count(s.unmatched)),
                        {std::to_string(s.unmatched)});
  if (s.bad_rows > 0) {
    text += ", " +
            FormatMessageText(TrN("{1} bad row skipped", "{1} bad rows skipped", count(s.bad_rows)),
                              {std::to_string(s.bad_rows)});
  }
  text += "\n";
  const char* titles[] = {params.Col1label, params.Col2label};
  // Columns are numbered from 0 here and from 1 in the text, so c = 0 is reported as column 1
  // under Col1label.
  for (int c = 0; c < kColumnCount; ++c) {
    const long long calls = s.per_column_calls[c];
    text += FormatMessageText(Tr("column {1} ({2}, zone mark {3}): "),
                              {std::to_string(c + 1), TitleToUtf8(titles[c], utf8_file),
                               CostText(params.Area[c].MarkPrice, mark)}) +
            FormatMessageText(
                TrN("{1} call, total cost {2}", "{1} calls, total cost {2}", count(calls)),
                {std::to_string(calls), s.per_column_hundredths[c].Text(mark)}) +
            "\n";
  }
  // What came in and what went out, so that no row goes missing unsaid.
  text += FormatMessageText(
      TrN("{1} row read: {2} priced, {3} skipped", "{1} rows read: {2} priced, {3} skipped",
          count(s.rows)),
      {std::to_string(s.rows), std::to_string(s.calls), std::to_string(s.bad_rows)});
  if (s.multiline_rows > 0) {
    text +=
        FormatMessageText(TrN("; {1} of them ran over more than one line (the first on line {2})",
                              "; {1} of them ran over more than one line (the first on line {2})",
                              count(s.multiline_rows)),
                          {std::to_string(s.multiline_rows), std::to_string(s.first_multiline)});
  }
  if (s.wrapped > 0) {
    text +=
        FormatMessageText(TrN("; {1} priced although its charged steps wrap",
                              "; {1} priced although their charged steps wrap", count(s.wrapped)),
                          {std::to_string(s.wrapped)});
  }
  text += "\n";
  WriteText(Stream::kErr, text);
}

// The decimal mark of a file's zone prices: that of the first row in `rows`
// (whole rows of the file, after its header) whose zone price has a point or
// a comma; '.' when none has, and always in a comma-separated file.
char DetectDecimalMark(std::string_view rows, const CsvDialect& dialect,
                       const CallColumns& columns) {
  // An index at or past `count` means that the header has no such column, so there is no zone
  // price to look at.
  if (dialect.delimiter == ',' || columns.zone >= columns.count) return '.';
  const CsvScanner scanner(dialect);
  // Flags and spans reach just as far as the zone column: for zone = 3 there are four of each, and
  // only the last is wanted.
  const auto wanted = std::make_unique<bool[]>(columns.zone + 1);
  wanted[columns.zone] = true;
  std::vector<std::string_view> spans(columns.zone + 1);
  while (!rows.empty()) {
    // Cleared for each row, so that a row which yields no zone field is not judged by the previous
    // row's.
    spans[columns.zone] = {};
    const CsvRecord record =
        scanner.NextRow(rows, wanted.get(), spans.size(), spans.data(), columns.count, true);
    rows.remove_prefix(record.size);
    const std::string_view zone = spans[columns.zone];
    // The comma is looked for first, so a field holding both marks, such as 1,234.5, counts as a
    // comma.
    if (zone.find(',') != std::string_view::npos) return ',';
    if (zone.find('.') != std::string_view::npos) return '.';
  }
  return '.';
}

}  // namespace

int PricingThreads(int asked) {
  // May be 0 where the number of cores is not known; the clamp below then makes it one thread.
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  if (asked > kMostPricingThreads) {
    Complain(FormatMessageText(
        Tr("-j {1}: pricing on {2} threads, the most price keeps in its memory budget"),
        {std::to_string(asked), std::to_string(kMostPricingThreads)}));
  }
  // With 8 cores, 0 gives 8 threads, 3 gives 3 and 40 gives 32.
  return std::clamp(asked > 0 ? asked : cores, 1, kMostPricingThreads);
}

bool ReadCallFileHead(std::FILE* in, CallFileHead& head) {
  // The first bytes show the dialect and hold the header; the rest of them
  // are the first rows.
  head.bytes.assign(kMaxRecordBytes + 2, '\0');
  head.bytes.resize(std::fread(head.bytes.data(), 1, head.bytes.size(), in));
  // The buffer is two bytes larger than the longest record, room for a two-byte line end. A read
  // that did not fill it has reached the end of the input, or failed, which the next test finds
  // out.
  const bool head_is_all = head.bytes.size() < kMaxRecordBytes + 2;
  if (std::ferror(in) != 0) {
    Complain(Tr("error reading the input"));
    return false;
  }
  // The byte-order marks of UTF-16, little-endian and big-endian; tested before the dialect is
  // guessed from bytes that are not single-byte text.
  if (head.bytes.rfind("\xFF\xFE", 0) == 0 || head.bytes.rfind("\xFE\xFF", 0) == 0) {
    Complain(Tr("the input is UTF-16 text; save it as UTF-8 or Windows-1251"));
    return false;
  }
  const CsvDialect dialect = DetectDialect(head.bytes);
  const CsvScanner scanner(dialect);
  // From here on `head.bytes` must not be resized: `rest`, the header and the views stored in
  // `head` all point into it.
  std::string_view rest(head.bytes);
  if (dialect.bom) rest.remove_prefix(kUtf8Bom.size());
  long long line = 1;
  CsvRecord header;
  // Passes over blank lines before the header, counting them so that later messages name the right
  // line.
  for (;;) {
    if (rest.empty()) {
      Complain(Tr("no header line (expected date,start,duration,zone)"));
      return false;
    }
    header = scanner.Next(rest, nullptr, 0, nullptr);
    // A record without a line end is accepted only when the buffer holds the whole input, as the
    // last line of a file may lack one. Otherwise the header runs on past the buffer, and its end
    // is unknown.
    if (header.content.size() > kMaxRecordBytes || (!header.terminated && !head_is_all)) {
      Complain(FormatMessageText(Tr("line {1}: the header is longer than {2} bytes"),
                                 {std::to_string(line), std::to_string(kMaxRecordBytes)}));
      return false;
    }
    rest.remove_prefix(header.size);
    if (!header.content.empty()) break;
    line += static_cast<long long>(header.line_breaks) + 1;
  }
  std::string error;
  const auto columns = ParseHeader(header.content, dialect, error);
  if (!columns) {
    Complain(FormatMessageText(Tr("line {1}: {2}"), {std::to_string(line), error}));
    return false;
  }
  head.dialect = dialect;
  head.columns = *columns;
  head.header = header.content;
  head.rest = rest;
  // The buffer may end in the middle of a row, so only the rows up to the last row end are
  // searched for a decimal mark. When there is no row end, an empty view is passed and the mark
  // stays '.'.
  const std::size_t whole = head_is_all ? rest.size() : scanner.LastRowEnd(rest, columns->count);
  head.decimal_mark = DetectDecimalMark(rest.substr(0, whole == std::string_view::npos ? 0 : whole),
                                        dialect, *columns);
  head.first_line = line + static_cast<long long>(header.line_breaks) + 1;
  return true;
}

ExitStatus PriceCallFile(std::FILE* in, CalcPriceFn calc_price, const TTariffParams& params,
                         bool utf8_file, int threads, bool show_progress) {
  // Owns the bytes that `rest` views, so it has to outlive the PriceRows call.
  CallFileHead head;
  if (!ReadCallFileHead(in, head)) return kExitNothingDone;
  const CsvDialect& dialect = head.dialect;
  const CallColumns* columns = &head.columns;
  const std::string_view rest = head.rest;

  PriceJob job;
  job.dialect = dialect;
  job.columns = *columns;
  job.decimal_mark = head.decimal_mark;
  job.calc_price = calc_price;
  job.params = params;
  job.threads = PricingThreads(threads);
  job.show_progress = show_progress;
  job.first_line = head.first_line;

  OutputSink out(Stream::kOut);
  std::string first(dialect.bom ? kUtf8Bom : std::string_view());
  first.append(head.header);
  // A cost index at or past `count` means that the input has no cost column, so its name is added
  // at the end of the header.
  if (columns->cost >= columns->count) {
    first.push_back(dialect.delimiter);
    first.append(CostColumnName(*columns));
  }
  first.append(dialect.line_end_text());
  // The result is not looked at here: PriceRows returns kWriteFailed whenever `out` has failed,
  // this write included.
  out.Write(first);

  PriceTotals totals;
  const PriceOutcome end = PriceRows(job, rest, in, out, totals);
  // Comes before the other outcomes, so that rows priced before a read error are still flushed,
  // and an output failure is the one reported if both occur.
  if (end == PriceOutcome::kWriteFailed || !out.Flush()) return ReportOutputFailure(out);
  if (end == PriceOutcome::kReadFailed) {
    Complain(Tr("error reading the input"));
    return kExitNothingDone;
  }
  if (end == PriceOutcome::kNotText) return kExitNothingDone;
  PrintSummary(totals, params, utf8_file);
  // Calls that matched no column do not change the status; skipped rows and wrapped steps do.
  return totals.bad_rows > 0 || totals.wrapped > 0 ? kExitWarnings : kExitSuccess;
}

}  // namespace zp::tool

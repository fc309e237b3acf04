/*
 * Takes an open call file to its finished comparison: the head is read, a CompareJob is filled
 * from it and from the options, the rows run through RunBlocks, and the reports are made from the
 * tally. A null `options.second` switches the whole run to billed mode, where the second side is a
 * column of the same file. Rows for the differences file are written while blocks pass, but the
 * report and the HTML page need the complete result and come last. Checks that can refuse the run
 * stand before the first output is opened.
 */
#include "tools/zonepricer/compare/compare_file.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "settings/text_bytes.h"
#include "tools/zonepricer/compare/compare_html.h"
#include "tools/zonepricer/compare/compare_stage.h"
#include "tools/zonepricer/exit_status.h"
#include "tools/zonepricer/price/price_file.h"
#include "tools/zonepricer/system/messages.h"
#include "tools/zonepricer/system/output_sink.h"
#include "tools/zonepricer/system/tool_platform.h"

namespace zp::tool {
namespace {

// The header's column named `name` (UTF-8, as typed): unquoted and trimmed,
// the same letters, or the same ASCII name in any case; in a header that is
// not UTF-8, its Windows-1251 text as UTF-8.
std::optional<std::size_t> FindColumn(std::string_view header, char delimiter,
                                      std::string_view name) {
  // Judged once for the whole header, so that every name in it is decoded the same way.
  const bool utf8 = IsValidUtf8(header);
  const std::vector<std::string_view> fields = SplitFields(header, delimiter);
  std::string scratch;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::string_view value;
    if (!FieldValue(fields[i], scratch, value)) continue;
    const std::string text = utf8 ? std::string(value) : platform::SingleByteToUtf8(value);
    // The exact comparison finds Cyrillic names, in the case they were typed; only ASCII names
    // match in any case. When two columns share a name, the leftmost is taken.
    if (text == TrimBlanks(name) || SameAsciiName(text, TrimBlanks(name))) return i;
  }
  return std::nullopt;
}

// The flush counts as part of the write, because a full disk or a closed pipe may show only when
// the buffer is emptied.
bool WriteReport(const std::string& text, bool json) {
  return (json ? WriteFileBytes(Stream::kOut, text) : WriteText(Stream::kOut, text)) &&
         FlushStream(Stream::kOut);
}

// An `error` of 0, as a short write may leave, is told as EIO, so the message never gives a reason
// that reads like success. Returns the status so that callers can return it directly.
ExitStatus CannotWrite(const std::string& path, int error) {
  Complain(FormatMessageText(Tr("cannot write {1}: {2}"),
                             {path, std::strerror(error != 0 ? error : EIO)}));
  return kExitOutputFailed;
}

}  // namespace

// In Russian the second cost takes the first one's name with "_2" added, which keeps it in the
// header's encoding without a second spelling. Billed mode uses `cost` and `difference` but not
// `cost_with`.
AddedNames AddedColumnNames(const CallColumns& columns) {
  const std::string cost(CostColumnName(columns));
  if (!columns.russian) return {cost, "cost_with", "difference"};
  // "Разница" in the bytes of the header, as the cost's name is.
  return {cost, cost + "_2",
          columns.single_byte ? "\xD0\xE0\xE7\xED\xE8\xF6\xE0"
                              : "\xD0\xA0\xD0\xB0\xD0\xB7\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0"};
}

// The order matters: the file check, the head, the billed column, then the outputs. A refusal in
// the first three leaves existing output files as they were.
ExitStatus CompareCallFile(std::FILE* in, const CompareOptions& options) {
  // Opening an output truncates it: were it the calls file, the calls would
  // be lost before a row was read.
  for (const std::string* output : {&options.differences_path, &options.html_path}) {
    if (!output->empty() && IsSameFile(in, *output)) {
      Complain(FormatMessageText(
          Tr("{1} is the calls file itself: writing to it would destroy the calls; "
             "name another file"),
          {*output}));
      return kExitNothingDone;
    }
  }
  CallFileHead head;
  if (!ReadCallFileHead(in, head)) return kExitNothingDone;

  CompareJob job;
  job.price.dialect = head.dialect;
  job.price.columns = head.columns;
  job.price.decimal_mark = head.decimal_mark;
  job.price.calc_price = options.first;
  job.price.params = options.first_side.params;
  job.price.threads = PricingThreads(options.threads);
  job.price.show_progress = options.show_progress;
  job.price.first_line = head.first_line;
  // `job` keeps a bare pointer into this calendar, so it must live until RunBlocks and the writer
  // are done. The first tariff's calendar is the one set in the job, for both sides of the
  // comparison.
  const std::unique_ptr<CalendarBits> calendar = CompileCalendar(options.first_side.calendar);
  job.weekends = calendar ? calendar.get() : &SaturdaysAndSundays();
  job.calc_with = options.second;
  job.tolerance = options.tolerance;
  job.write_differences = !options.differences_path.empty();
  const char delimiter = head.dialect.delimiter;
  std::string billed_header;
  if (options.second == nullptr) {
    const auto column = FindColumn(head.header, delimiter, options.second_side.name);
    if (!column) {
      Complain(FormatMessageText(Tr("the header has no column named \"{1}\" for --billed"),
                                 {options.second_side.name}));
      return kExitNothingDone;
    }
    job.billed = *column;
    // Kept as the header spells it, quotes and encoding included, so it can be copied into the
    // differences header unchanged.
    billed_header = std::string(SplitFields(head.header, delimiter)[*column]);
  }

  // Closes the file on the early returns below; the normal path releases it to check fclose
  // itself.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> differences_file(nullptr, std::fclose);
  std::optional<OutputSink> differences;
  if (job.write_differences) {
    differences_file.reset(OpenForWriting(options.differences_path));
    if (!differences_file) return CannotWrite(options.differences_path, errno);
    differences.emplace(differences_file.get());
    const AddedNames names = AddedColumnNames(head.columns);
    // The byte order mark has to come before the copied header, or readers would take it for part
    // of a column's name.
    std::string first(head.dialect.bom ? kUtf8Bom : std::string_view());
    first.append(head.header);
    // The added columns stand in the order first cost, second or billed cost, difference. In
    // billed mode the billed name therefore occurs twice, once in its old place and once here.
    for (const std::string& name :
         {names.cost, options.second != nullptr ? names.cost_with : billed_header,
          names.difference}) {
      first.push_back(delimiter);
      first.append(name);
    }
    first.append(head.dialect.line_end_text());
    differences->Write(first);
  }

  CompareResult result;
  result.first = options.first_side;
  result.second = options.second_side;
  result.billed = options.second == nullptr;
  result.tolerance = options.tolerance;
  // The writer is handed `result.tally` and `result.totals` to fill, so `result` is read for the
  // reports only after Finish.
  CompareWriter writer(job, differences ? &*differences : nullptr, result.tally, result.totals);
  // The first function makes a new CompareStage at every call, while all blocks are written
  // through the one writer.
  const BlockStages stages{[&job] { return std::make_unique<CompareStage>(job); },
                           [&writer](const Block& b) { return writer.Write(b); }};
  const PriceOutcome end = RunBlocks(job.price, head.rest, in, stages);
  writer.Finish();
  if (end == PriceOutcome::kReadFailed) {
    Complain(Tr("error reading the input"));
    return kExitNothingDone;
  }
  if (end == PriceOutcome::kNotText) return kExitNothingDone;
  if (differences) {
    // The sink's error is saved before fclose can change errno. When the flush fails, release is
    // not reached and the unique_ptr closes the file; otherwise fclose here is the one close, and
    // its failure counts as a failed output.
    const bool flushed = differences->Flush();
    const int error = differences->error();
    if (!flushed || std::fclose(differences_file.release()) != 0) {
      return CannotWrite(options.differences_path, error != 0 ? error : errno);
    }
  }

  const bool json = options.format == CompareFormat::kJson;
  const std::string report =
      json ? FormatCompareJson(result) : FormatCompareText(result, platform::DecimalSeparator());
  // Each output is tried whatever became of the other.
  ExitStatus written = kExitSuccess;
  // Cleared so that an EPIPE left by an earlier call cannot silence the message for a different
  // failure.
  errno = 0;
  if (!WriteReport(report, json)) {
    // A reader that has gone (| head) is told nothing, as elsewhere.
    if (errno != EPIPE) Complain(Tr("cannot write the output"));
    written = kExitOutputFailed;
  }
  if (!options.html_path.empty()) {
    const std::string page = FormatCompareHtml(result, platform::DecimalSeparator());
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> html(OpenForWriting(options.html_path),
                                                         std::fclose);
    // The tests run in this order and stop at the first failure, so errno belongs to the step that
    // failed. The close is tested too, since fwrite may only have filled a buffer.
    if (!html || std::fwrite(page.data(), 1, page.size(), html.get()) != page.size() ||
        std::fclose(html.release()) != 0) {
      written = CannotWrite(options.html_path, errno);
    }
  }
  // A failed output outranks warnings: the status is then 3 even when calls differ.
  if (written != kExitSuccess) return written;

  // Calls left out of the comparison prevent a clean exit: with no differences but 3 empty billed
  // cells the sum is 3, and the run ends with warnings.
  const bool not_compared = result.totals.bad_rows + result.totals.wrapped +
                                result.tally.billed_empty + result.tally.billed_unreadable >
                            0;
  return result.differ() || not_compared ? kExitWarnings : kExitSuccess;
}

}  // namespace zp::tool

/*
 * Turns a finished CompareResult into the text report or the JSON document, and supplies the small
 * formatters these share for days, amounts, minutes and percentages. Both reports walk the tally's
 * groups in the same order, columns 1, 2 and then 0, so that calls in no column come last, and
 * take the grand total from CompareResult::Total. Money stays in integer hundredths until it is
 * written. The text report translates its labels and uses the caller's decimal mark, while the
 * JSON keys are fixed and its amounts use a point.
 */
#include <chrono>
#include <cstdio>
#include <string>

#include "settings/number_text.h"
#include "settings/text_bytes.h"
#include "settings/title_text.h"
#include "tools/zonepricer/callfile/call_csv.h"
#include "tools/zonepricer/check/day_cut.h"
#include "tools/zonepricer/check/json_writer.h"
#include "tools/zonepricer/compare/compare_result.h"
#include "tools/zonepricer/compare/compare_stage.h"
#include "tools/zonepricer/system/messages.h"

namespace zp::tool {
namespace {

std::string Count(long long n) { return std::to_string(n); }
// TrN takes its count unsigned, so a negative one becomes 0 here instead of wrapping round to a
// huge number.
unsigned long long Plural(long long n) { return static_cast<unsigned long long>(n < 0 ? 0 : n); }

// Both titles come from the first tariff, because Compare groups calls by that tariff's columns
// even when the second side has other titles. Column 0 has no title to look up.
std::string ColumnName(const CompareResult& r, int column) {
  if (column == 0) return Tr("No column");
  const char* title = column == 1 ? r.first.params.Col1label : r.first.params.Col2label;
  return FormatMessageText(Tr("Column {1} ({2})"),
                           {std::to_string(column), TitleToUtf8(title, r.first.utf8_file)});
}

std::string PeriodName(int period) {
  return period == kWeekendGroup
             ? std::string(Tr("Weekend"))
             : FormatMessageText(Tr("Period {1}"), {std::to_string(period + 1)});
}

// Period names for programs, never translated. `period` is a group index, 0 to 3, used unchecked.
const char* PeriodKey(int period) {
  static const char* const kKeys[] = {"1", "2", "3", "weekend"};
  return kKeys[period];
}

// Left-aligned in `width` characters (not bytes).
std::string Left(const std::string& text, std::size_t width) {
  // Counts characters because a translated label can hold multi-byte ones, which would shift the
  // columns after it. Text wider than `width` is kept whole; the test also keeps the unsigned
  // subtraction from wrapping.
  const std::size_t shown = Utf8CharacterCount(text);
  return text + std::string(shown < width ? width - shown : 0, ' ');
}
std::string Right(const std::string& text, std::size_t width) {
  const std::size_t shown = Utf8CharacterCount(text);
  return std::string(shown < width ? width - shown : 0, ' ') + text;
}

// Only a positive value needs a sign added: HundredthsText writes the minus itself, and zero stays
// bare.
std::string SignedHundredths(std::int64_t h, char mark) {
  return (h > 0 ? "+" : "") + HundredthsText(h, mark);
}

// One table row. The widths 26, 10, 12, 13, 13, 13 and 9 must match those of the heading line in
// FormatCompareText.
std::string GroupLine(const std::string& label, const GroupTally& g, char mark) {
  return Left(label, 26) + Right(Count(g.calls), 10) +
         Right(MinutesText(g.charged_seconds, mark), 12) + Right(g.first.Text(mark), 13) +
         Right(g.second.Text(mark), 13) + Right(g.difference.Text(mark), 13) +
         Right(ShareText(g.differing, g.calls, mark) + " %", 9) + "\n";
}

// Writes keys into an object the caller has already opened and will close, so that a group can put
// its column and period first while the total has neither.
void JsonGroup(JsonWriter& json, const GroupTally& g) {
  json.Key("calls").Integer(g.calls);
  json.Key("charged_minutes").String(MinutesText(g.charged_seconds, '.'));
  json.Key("total_first").String(g.first.Text('.'));
  json.Key("total_second").String(g.second.Text('.'));
  json.Key("difference").String(g.difference.Text('.'));
  json.Key("differing").Integer(g.differing);
}

// Here `c` counts from 0, as Area does, so column 1 is Area[0]; ColumnName and the tally's groups
// count from 1.
void JsonSide(JsonWriter& json, const CompareSide& side) {
  json.BeginObject();
  json.Key("settings").String(side.name);
  for (int c = 0; c < kColumnCount; ++c) {
    json.Key(c == 0 ? "column_1" : "column_2");
    json.BeginObject();
    json.Key("title").String(
        TitleToUtf8(c == 0 ? side.params.Col1label : side.params.Col2label, side.utf8_file));
    json.Key("zone_mark").Number(side.params.Area[c].MarkPrice);
    json.EndObject();
  }
  json.EndObject();
}

}  // namespace

// `column` must be 1 or 2, since column 0 has no entry in Area. The week is a sample one with
// plain Saturdays and Sundays as its weekend, so the office calendar's holidays do not colour it.
std::array<double, 7 * 24> WeekRates(const TTariffParams& params, int column) {
  std::array<double, 7 * 24> rates{};
  const TAreaTariff& area = params.Area[column - 1];
  constexpr std::int32_t kMonday = 45005;  // 2023-03-20
  for (int d = 0; d < 7; ++d) {
    for (int h = 0; h < 24; ++h) {
      // Asks the same function that groups the calls, so the grid follows the tally's period
      // rules. Only the hour's first second is tested: a period that starts at 08:30 shows from
      // 09:00. Saturday 08:00 is d = 5, h = 8 and lands at index 128.
      const int period = GroupPeriod(params, SaturdaysAndSundays(), kMonday + d, h * 3600);
      rates[static_cast<std::size_t>(d * 24 + h)] =
          period == kWeekendGroup ? area.PriceWE : area.Price[period];
    }
  }
  return rates;
}

std::string FormatDay(std::int32_t day) {
  using namespace std::chrono;
  // Day 0 is 1899-12-30, so day 45005 gives 2023-03-20. Adding the days to sys_days leaves month
  // lengths and leap years to the library.
  const year_month_day date{sys_days{year{1899} / December / 30} + days{day}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string HundredthsText(std::int64_t hundredths, char mark) {
  char text[kCostTextBytes];
  // WriteHundredths adds no terminating zero, so the string is built from the length it returns.
  return std::string(text, WriteHundredths(hundredths, mark, text));
}

std::string MinutesText(long long seconds, char mark) {
  const long long sign = seconds < 0 ? -1 : 1;
  // The sign is taken off before rounding and put back after, so halves round away from zero on
  // both sides. 100 seconds give (10000 + 30) / 60 = 167, shown as 1.67.
  return HundredthsText(sign * ((sign * seconds * 100 + 30) / 60), mark);
}

std::string ShareText(long long part, long long whole, char mark) {
  // Works in tenths of a percent, rounded to the nearest: 1 of 8 gives (1000 + 4) / 8 = 125, or
  // 12.5. An empty group gives 0.0 instead of dividing by zero. A tiny share also rounds to 0.0,
  // so this text cannot tell whether any call differs.
  const long long tenths = whole == 0 ? 0 : (part * 1000 + whole / 2) / whole;
  return std::to_string(tenths / 10) + mark + std::to_string(tenths % 10);
}

// Each count is a message of its own because each needs its own plural form.
std::string FormatRowCounts(const PriceTotals& t) {
  const long long read = t.rows;
  return FormatMessageText(TrN("{1} row read", "{1} rows read", Plural(read)), {Count(read)}) +
         ", " +
         FormatMessageText(TrN("{1} priced", "{1} priced", Plural(t.calls)), {Count(t.calls)}) +
         ", " +
         FormatMessageText(TrN("{1} skipped", "{1} skipped", Plural(t.bad_rows)),
                           {Count(t.bad_rows)});
}

std::string FormatCompareText(const CompareResult& r, char mark) {
  std::string out = FormatRowCounts(r.totals) + "\n";
  out += "A: " + FormatMessageText(Tr("the tariff in {1}"), {r.first.name}) + "\n";
  if (r.billed) {
    out += "B: " + FormatMessageText(Tr("the billed column \"{1}\""), {r.second.name}) + "\n";
    // These rows count as priced but enter no group, so this line explains why the table's total
    // can be below the priced count.
    if (r.tally.billed_empty + r.tally.billed_unreadable > 0) {
      out += FormatMessageText(Tr("not compared: {1} empty and {2} unreadable billed costs"),
                               {Count(r.tally.billed_empty), Count(r.tally.billed_unreadable)}) +
             "\n";
    }
  } else {
    out += "B: " + FormatMessageText(Tr("the tariff in {1}"), {r.second.name}) + "\n";
  }
  if (r.tolerance > 0) {
    out += FormatMessageText(Tr("calls differ when A and B are more than {1} apart"),
                             {HundredthsText(r.tolerance, mark)}) +
           "\n";
  }
  out += "\n" + Left("", 26) + Right(Tr("Calls"), 10) + Right(Tr("Minutes"), 12) + Right("A", 13) +
         Right("B", 13) + Right(Tr("B - A"), 13) + Right(Tr("Differ"), 9) + "\n";
  // Groups without calls are printed too, so the table has the same rows for every file.
  for (int c : {1, 2, 0}) {
    out += ColumnName(r, c) + "\n";
    for (int p = 0; p < kGroupPeriods; ++p) {
      out += GroupLine("  " + PeriodName(p), r.tally.groups[c][p], mark);
    }
  }
  // Total() adds the groups up again at each call, so the sum is kept for both uses below.
  const GroupTally total = r.Total();
  out += GroupLine(Tr("Total"), total, mark);
  out +=
      "\n" +
      FormatMessageText(Tr("B - A in all: {1}; {2} of {3} calls differ"),
                        {total.difference.Text(mark), Count(total.differing), Count(total.calls)}) +
      "\n";
  if (!r.tally.largest.empty()) {
    out += Tr("The largest differences:") + std::string("\n");
    // The list is already in order, largest first, and its line numbers are the input file's,
    // since CompareTally::Add has shifted them.
    for (const LargeDifference& d : r.tally.largest) {
      out += "  " + Left(FormatMessageText(Tr("line {1}"), {Count(d.line)}), 14) +
             FormatDay(d.day) + " " + Left(FormatTimeOfDay(d.start), 8) + "  " +
             Right(FormatMessageText(Tr("{1} s"), {std::to_string(d.duration)}), 8) + "  " +
             Right(FormatIniDecimal(d.zone, mark), 6) + Right(HundredthsText(d.first, mark), 12) +
             Right(HundredthsText(d.second, mark), 12) +
             Right(SignedHundredths(d.difference(), mark), 12) + "\n";
    }
  }
  return out;
}

std::string FormatCompareJson(const CompareResult& r) {
  JsonWriter json;
  json.BeginObject();
  json.Key("rows_read").Integer(r.totals.rows);
  json.Key("priced").Integer(r.totals.calls);
  json.Key("skipped").Integer(r.totals.bad_rows);
  json.Key("first");
  JsonSide(json, r.first);
  json.Key("second");
  // The second side has one of two shapes: a billed column gives "billed_column" with its two
  // counts, a tariff gives the same object as "first". A reader can tell them apart by the key.
  if (r.billed) {
    json.BeginObject();
    json.Key("billed_column").String(r.second.name);
    json.Key("empty").Integer(r.tally.billed_empty);
    json.Key("unreadable").Integer(r.tally.billed_unreadable);
    json.EndObject();
  } else {
    JsonSide(json, r.second);
  }
  json.Key("tolerance").String(HundredthsText(r.tolerance, '.'));
  json.Key("groups");
  json.BeginArray();
  // An array with the column and period inside each entry, so readers need not know the order or
  // the tally's indexes.
  for (int c : {1, 2, 0}) {
    for (int p = 0; p < kGroupPeriods; ++p) {
      json.BeginObject();
      json.Key("column").Integer(c);
      json.Key("period").String(PeriodKey(p));
      JsonGroup(json, r.tally.groups[c][p]);
      json.EndObject();
    }
  }
  json.EndArray();
  json.Key("total");
  json.BeginObject();
  JsonGroup(json, r.Total());
  json.EndObject();
  json.Key("histogram");
  json.BeginArray();
  for (int b = 0; b < kHistogramBins; ++b) {
    const std::int64_t floor = HistogramBinFloor(b);
    const std::int64_t sign = b < 5 ? -1 : 1;
    json.BeginObject();
    json.Key("from").String(
        HundredthsText(sign * (b == 0 || b == 9 ? floor : floor * 10 - 1), '.'));
    json.Key("to").String(HundredthsText(sign * floor, '.'));
    json.Key("calls").Integer(r.tally.histogram[b]);
    json.EndObject();
  }
  json.EndArray();
  json.Key("largest");
  json.BeginArray();
  for (const LargeDifference& d : r.tally.largest) {
    json.BeginObject();
    json.Key("line").Integer(d.line);
    json.Key("date").String(FormatDay(d.day));
    json.Key("start").String(FormatTimeOfDay(d.start));
    json.Key("duration").Integer(d.duration);
    json.Key("zone").Number(d.zone);
    json.Key("first").String(HundredthsText(d.first, '.'));
    json.Key("second").String(HundredthsText(d.second, '.'));
    // Without the plus sign that the text report puts before positive differences.
    json.Key("difference").String(HundredthsText(d.difference(), '.'));
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  return json.text() + "\n";
}

}  // namespace zp::tool

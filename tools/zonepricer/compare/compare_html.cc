/*
 * Builds the comparison's HTML page as one string that needs no script, image or style sheet
 * beside it: the charts are inline SVG and the rules stand in the head. FormatCompareHtml joins
 * the sections, each made by a function that reads the CompareResult and changes nothing. Numbers
 * take two paths: amounts to be read are formatted from the exact values with the user's decimal
 * mark, while sizes and coordinates go through double and Number. File names, column titles and
 * labels pass through Escaped before they enter the markup.
 */
#include "tools/zonepricer/compare/compare_html.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "settings/number_text.h"
#include "settings/title_text.h"
#include "tools/zonepricer/check/day_cut.h"
#include "tools/zonepricer/compare/compare_stage.h"
#include "tools/zonepricer/system/messages.h"

namespace zp::tool {
namespace {

// Every size in CSS pixels of a page 180 mm wide (A4 less its margins).
constexpr int kChartWidth = 680;
// Includes the room under the bars for two lines of labels; each chart subtracts its own share to
// get the plot's height.
constexpr int kChartHeight = 220;
// A week picture is 34 + 24 * 22 = 562 wide and 16 + 7 * 22 = 170 high, which stays within
// kChartWidth.
constexpr int kCell = 22;  // an hour of the week picture

// Works byte by byte, which leaves UTF-8 characters whole because none of their bytes equals one
// of the four. The apostrophe is not replaced, so an attribute holding such text must be in double
// quotes. Apply it once: a second pass would turn "&lt;" into "&amp;lt;".
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A coordinate or size for the SVG, to a tenth of a pixel: 12.34 gives "12.3". Amounts of money do
// not come through here.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// A sum's size for a chart; exactness is the tables' business.
double Approximately(const HundredthsSum& sum) {
  // The point is asked for whatever mark the page uses, since from_chars reads no other. Text it
  // cannot read leaves the value at 0, and so a bar without height.
  const std::string text = sum.Text('.');
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The label comes from the settings in that file's encoding, so each side brings its own
// `utf8_file`. Any column but 1 gives the second label.
std::string Title(const CompareSide& side, int column) {
  return TitleToUtf8(column == 1 ? side.params.Col1label : side.params.Col2label, side.utf8_file);
}

// Periods count from 0 inside and from 1 on the page: column 2, period 0 reads "column 2, period
// 1". BarChart splits the label at its first comma, so the ", " must stay and neither half may
// contain a comma of its own.
std::string GroupLabel(int column, int period) {
  const std::string where = column == 0
                                ? std::string(Tr("no column"))
                                : FormatMessageText(Tr("column {1}"), {std::to_string(column)});
  const std::string when = period == kWeekendGroup
                               ? std::string(Tr("weekend"))
                               : FormatMessageText(Tr("period {1}"), {std::to_string(period + 1)});
  return where + ", " + when;
}

// The class names here are repeated as plain text in the functions below, so renaming one means
// changing both. `.a` and `.b` set only `fill`, which colours SVG shapes; the legend's HTML spans
// therefore repeat the same two colours as backgrounds.
std::string Style() {
  return R"(<style>
@page { size: A4; margin: 15mm; }
body { font-family: sans-serif; font-size: 10pt; color: #222; max-width: 180mm; margin: 0 auto; }
h1 { font-size: 16pt; margin: 0 0 4pt; }
h2 { font-size: 12pt; margin: 14pt 0 4pt; break-after: avoid; }
table { border-collapse: collapse; width: 100%; break-inside: avoid; }
th, td { border-bottom: 1px solid #ccc; padding: 2pt 4pt; text-align: right; }
th:first-child, td:first-child { text-align: left; }
tr { break-inside: avoid; }
tr.total td { font-weight: bold; border-top: 2px solid #222; }
svg { display: block; max-width: 100%; height: auto; break-inside: avoid; }
svg text { font-family: sans-serif; font-size: 10px; fill: #222; }
.a { fill: #4a78b5; } .b { fill: #e0913a; } .bin { fill: #7a5aa6; }
figure { margin: 6pt 0; break-inside: avoid; }
figcaption { font-weight: bold; margin-bottom: 2pt; }
.legend span { display: inline-block; width: 10pt; height: 10pt; vertical-align: middle; }
.pos { color: #a33; } .neg { color: #286; }
</style>
)";
}

// Writes seven cells, in the order of the header in TotalsTable; a column added to one must be
// added to the other.
std::string GroupRow(const std::string& label, const GroupTally& g, char mark, bool total) {
  return std::string(total ? "<tr class=\"total\">" : "<tr>") + "<td>" + Escaped(label) +
         "</td><td>" + std::to_string(g.calls) + "</td><td>" +
         MinutesText(g.charged_seconds, mark) + "</td><td>" + g.first.Text(mark) + "</td><td>" +
         g.second.Text(mark) + "</td><td>" + g.difference.Text(mark) + "</td><td>" +
         ShareText(g.differing, g.calls, mark) + " %</td></tr>\n";
}

std::string TotalsTable(const CompareResult& r, char mark) {
  std::string out = "<h2>" + std::string(Tr("Totals")) + "</h2>\n<table id=\"totals\">\n<tr><th>" +
                    Tr("Column, period") + "</th><th>" + Tr("Calls") + "</th><th>" + Tr("Minutes") +
                    "</th><th>A</th><th>B</th><th>" + Tr("B - A") + "</th><th>" + Tr("Differ") +
                    "</th></tr>\n";
  // The calls without a column come last. Groups without calls get no row, but the total below is
  // printed even when no group has any.
  for (int c : {1, 2, 0}) {
    for (int p = 0; p < kGroupPeriods; ++p) {
      const GroupTally& g = r.tally.groups[c][p];
      if (g.calls > 0) out += GroupRow(GroupLabel(c, p), g, mark, false);
    }
  }
  const GroupTally total = r.Total();
  out += GroupRow(Tr("Total"), total, mark, true);
  out += "</table>\n";
  return out;
}

// Two bars a group, A then B, for the groups that have calls.
std::string BarChart(const CompareResult& r, char mark) {
  struct Group {
    std::string label;
    double a, b;
    std::string a_text, b_text;
  };
  std::vector<Group> groups;
  // Starts at 0 so that the scale begins at the baseline; it stays 0 when no group has a positive
  // sum, which the height below checks before dividing.
  double top = 0;
  for (int c : {1, 2, 0}) {
    for (int p = 0; p < kGroupPeriods; ++p) {
      const GroupTally& g = r.tally.groups[c][p];
      if (g.calls == 0) continue;
      // The exact texts are kept beside the rounded doubles, so that a bar's tooltip shows the
      // same amount as the totals table.
      groups.push_back({GroupLabel(c, p), Approximately(g.first), Approximately(g.second),
                        g.first.Text(mark), g.second.Text(mark)});
      top = std::max({top, groups.back().a, groups.back().b});
    }
  }
  // 220 - 60 = 160. The baseline is then at y = 170, with the two label lines below it at 184 and
  // 196.
  const int plot = kChartHeight - 60;
  std::string out =
      "<h2>" + std::string(Tr("Cost per column and period")) +
      "</h2>\n<p class=\"legend\"><span class=\"a\" style=\"background:#4a78b5\"></span> A "
      "&nbsp; <span style=\"background:#e0913a\"></span> B</p>\n";
  out += "<svg id=\"bars\" viewBox=\"0 0 " + std::to_string(kChartWidth) + " " +
         std::to_string(kChartHeight) + "\" width=\"" + std::to_string(kChartWidth) +
         "\" height=\"" + std::to_string(kChartHeight) + "\">\n";
  // The width each group gets, with 10 pixels left free at either end: six groups get 660 / 6 =
  // 110. Without groups there is nothing to divide by, and the loop draws nothing.
  const double slot = groups.empty() ? kChartWidth : double(kChartWidth - 20) / groups.size();
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const Group& g = groups[i];
    const double x = 10 + slot * i;
    // Two bars take at most 0.7 of a slot, so neighbouring groups never touch. A slot of 110 would
    // allow 38.5 and is held to 24; a slot of 55 gives 19.25.
    const double w = std::min(24.0, slot * 0.35);
    for (int side = 0; side < 2; ++side) {
      const double value = side == 0 ? g.a : g.b;
      // SVG's y grows downwards, so a taller bar starts higher up. With a top of 200, a sum of 50
      // is 40 high and starts at 10 + 160 - 40 = 130, ending on the baseline at 170. A negative
      // sum gets no height, as SVG allows no negative one, but its tooltip still tells it.
      const double h = top > 0 ? std::max(0.0, value) / top * plot : 0;
      // A ends at the middle of the slot and B starts there. For the first of six groups the
      // middle is 10 + 55 = 65, so with a width of 24 A starts at 41 and B at 65.
      out += "<rect class=\"bar " + std::string(side == 0 ? "a" : "b") + "\" data-group=\"" +
             Escaped(g.label) + "\" x=\"" + Number(x + slot / 2 - w + side * w) + "\" y=\"" +
             Number(10 + plot - h) + "\" width=\"" + Number(w) + "\" height=\"" + Number(h) +
             "\"><title>" + Escaped(g.label) + (side == 0 ? ": A " : ": B ") +
             (side == 0 ? g.a_text : g.b_text) + "</title></rect>\n";
    }
    // The column goes on the first line and the period on the second; the + 2 steps over the comma
    // and the blank that GroupLabel put between them.
    out += "<text x=\"" + Number(x + slot / 2) + "\" y=\"" + std::to_string(plot + 24) +
           "\" text-anchor=\"middle\">" + Escaped(g.label.substr(0, g.label.find(','))) +
           "</text>\n<text x=\"" + Number(x + slot / 2) + "\" y=\"" + std::to_string(plot + 36) +
           "\" text-anchor=\"middle\">" + Escaped(g.label.substr(g.label.find(',') + 2)) +
           "</text>\n";
  }
  out += "<line x1=\"0\" x2=\"" + std::to_string(kChartWidth) + "\" y1=\"" +
         std::to_string(plot + 10) + "\" y2=\"" + std::to_string(plot + 10) +
         "\" stroke=\"#222\"/>\n</svg>\n";
  return out;
}

// A bin's range in two lines: where it starts, and where it ends.
std::pair<std::string, std::string> BinLabel(int bin, char mark) {
  // The sign is put in front here, by the bin's half: 0 to 4 are calls where B is lower, 5 to 9
  // where it is higher. The outermost bins have no far end. The others span a factor of ten, so a
  // floor of 100 hundredths ends at 100 * 10 - 1 = 999, one hundredth before the next.
  const std::int64_t floor = HistogramBinFloor(bin);
  const std::string sign = bin < 5 ? "\xE2\x88\x92" : "+";  // a minus sign
  if (bin == 0 || bin == 9) return {sign + HundredthsText(floor, mark), Tr("or more")};
  return {sign + HundredthsText(floor, mark),
          "\xE2\x80\xA6" + HundredthsText(floor * 10 - 1, mark)};
}

std::string Histogram(const CompareResult& r, char mark) {
  // The tallest bar is the fullest bin, so heights show numbers of calls and not amounts of money.
  long long top = 0;
  for (long long n : r.tally.histogram) top = std::max(top, n);
  const int plot = kChartHeight - 70;
  const double slot = double(kChartWidth - 20) / kHistogramBins;
  std::string out = "<h2>" + std::string(Tr("Differences per call (B - A)")) + "</h2>\n";
  out += "<svg id=\"histogram\" viewBox=\"0 0 " + std::to_string(kChartWidth) + " " +
         std::to_string(kChartHeight) + "\" width=\"" + std::to_string(kChartWidth) +
         "\" height=\"" + std::to_string(kChartHeight) + "\">\n";
  for (int b = 0; b < kHistogramBins; ++b) {
    const long long n = r.tally.histogram[b];
    // The 10 pixels held back leave room for the count above the fullest bin: with a plot of 150
    // its bar is 140 high and starts at y = 20, and the count stands at 17. Without calls every
    // height is 0.
    const double h = top > 0 ? double(n) / double(top) * (plot - 10) : 0;
    const double x = 10 + slot * b;
    const auto [from, to] = BinLabel(b, mark);
    out += "<rect class=\"bin\" data-calls=\"" + std::to_string(n) + "\" x=\"" + Number(x + 4) +
           "\" y=\"" + Number(10 + plot - h) + "\" width=\"" + Number(slot - 8) + "\" height=\"" +
           Number(h) + "\"><title>" + from + " " + to + ": " + std::to_string(n) +
           "</title></rect>\n";
    out += "<text x=\"" + Number(x + slot / 2) + "\" y=\"" + Number(10 + plot - h - 3) +
           "\" text-anchor=\"middle\">" + std::to_string(n) + "</text>\n";
    // The range takes two lines because one would be too wide for a slot.
    for (int row = 0; row < 2; ++row) {
      out += "<text x=\"" + Number(x + slot / 2) + "\" y=\"" +
             std::to_string(plot + 24 + 12 * row) + "\" text-anchor=\"middle\">" +
             Escaped(row == 0 ? from : to) + "</text>\n";
    }
  }
  out += "<line x1=\"0\" x2=\"" + std::to_string(kChartWidth) + "\" y1=\"" +
         std::to_string(plot + 10) + "\" y2=\"" + std::to_string(plot + 10) +
         "\" stroke=\"#222\"/>\n</svg>\n";
  return out;
}

// Light for the cheapest price shown, dark for the dearest, on one scale
// for every picture, so that the same colour is the same price.
std::string Colour(double rate, double low, double high) {
  // When all prices are equal there is no span to divide by, and every hour takes the lightest
  // shade. Otherwise lightness falls from 94% to 34%: a rate of 4 on a scale from 2 to 6 gives 94
  // - 60 * 0.5 = 64%.
  const double f = high > low ? (rate - low) / (high - low) : 0;
  char text[48];
  std::snprintf(text, sizeof text, "hsl(210,65%%,%.0f%%)", 94 - 60 * std::clamp(f, 0.0, 1.0));
  return text;
}

// A paragraph of class `name` saying `message` with `dates` listed in it;
// nothing when there are none.
std::string DatesParagraph(const char* name, const std::string& message,
                           const std::vector<std::string>& dates) {
  // `name` goes into the attribute unescaped and must be a plain class name; the message is
  // escaped after the dates are put in, so it must not contain markup.
  if (dates.empty()) return {};
  std::string list;
  for (const std::string& date : dates) list += (list.empty() ? "" : ", ") + date;
  return "<p class=\"" + std::string(name) + "\">" + Escaped(FormatMessageText(message, {list})) +
         "</p>\n";
}

// The office calendar under a week picture: the holidays priced as a
// weekend and the moved workdays priced as a weekday; nothing when the
// settings set none.
std::string CalendarNote(const HolidayCalendar& calendar) {
  // The dates that recur every year come first and carry no year: month 1, day 7 is written
  // "07.01", day before month. The dated holidays follow in the calendar's own order.
  std::vector<std::string> holidays;
  for (const auto& [month, day] : calendar.EveryYear) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d", static_cast<int>(day), static_cast<int>(month));
    holidays.emplace_back(text);
  }
  for (std::int32_t day : calendar.Holidays) holidays.push_back(FormatDay(day));
  std::vector<std::string> workdays;
  for (std::int32_t day : calendar.Workdays) workdays.push_back(FormatDay(day));
  return DatesParagraph("holidays", Tr("Holidays, priced as a weekend: {1}"), holidays) +
         DatesParagraph("workdays", Tr("Moved workdays, priced as a weekday: {1}"), workdays);
}

// `low` and `high` must be the limits over all the pictures, as WeekPictures finds them, or equal
// colours would no longer mean equal prices. `which` is put into the markup as it is.
std::string WeekPicture(const CompareSide& side, const char* which, int column, double low,
                        double high, char mark) {
  const char* const days[] = {Tr("Mon"), Tr("Tue"), Tr("Wed"), Tr("Thu"),
                              Tr("Fri"), Tr("Sat"), Tr("Sun")};
  const auto rates = WeekRates(side.params, column);
  // Room for the days' names on the left and for the hours above the grid.
  const int left = 34, topline = 16;
  std::string out = "<figure><figcaption>" + std::string(which) + ": " +
                    Escaped(FormatMessageText(Tr("column {1} ({2})"),
                                              {std::to_string(column), Title(side, column)})) +
                    "</figcaption>\n";
  out += "<svg class=\"week\" data-tariff=\"" + std::string(which) + "\" data-column=\"" +
         std::to_string(column) + "\" viewBox=\"0 0 " + std::to_string(left + 24 * kCell) + " " +
         std::to_string(topline + 7 * kCell) + "\" width=\"" + std::to_string(left + 24 * kCell) +
         "\" height=\"" + std::to_string(topline + 7 * kCell) + "\">\n";
  // Every third hour is labelled, which keeps the numbers apart at this cell width.
  for (int h = 0; h < 24; h += 3) {
    out += "<text x=\"" + std::to_string(left + h * kCell + 2) + "\" y=\"11\">" +
           (h < 10 ? "0" : "") + std::to_string(h) + "</text>\n";
  }
  for (int d = 0; d < 7; ++d) {
    out += "<text x=\"0\" y=\"" + std::to_string(topline + d * kCell + 15) + "\">" + days[d] +
           "</text>\n";
    for (int h = 0; h < 24; ++h) {
      // The rates run hour by hour from Monday 00:00, 168 in all: Tuesday 05:00 is 1 * 24 + 5 =
      // 29. Cells are drawn one pixel smaller than their pitch, which leaves the grid lines
      // between them.
      const double rate = rates[static_cast<std::size_t>(d * 24 + h)];
      out += "<rect class=\"hour\" x=\"" + std::to_string(left + h * kCell) + "\" y=\"" +
             std::to_string(topline + d * kCell) + "\" width=\"" + std::to_string(kCell - 1) +
             "\" height=\"" + std::to_string(kCell - 1) + "\" fill=\"" + Colour(rate, low, high) +
             "\"><title>" + days[d] + " " + FormatTimeOfDay(h * 3600) + ": " +
             FormatIniDecimal(rate, mark) + "</title></rect>\n";
    }
  }
  out += "</svg>\n";
  // Inside the figure, so that a printed page keeps the dates with the picture they qualify. The
  // picture itself shows an ordinary week, without these exceptions.
  out += CalendarNote(side.calendar);
  out += "</figure>\n";
  return out;
}

// Goes over the rates twice: first for the limits of the common scale, then to draw. A billed
// column has no tariff behind it, so then A alone is pictured.
std::string WeekPictures(const CompareResult& r, char mark) {
  std::vector<std::pair<const CompareSide*, const char*>> sides = {{&r.first, "A"}};
  if (!r.billed) sides.push_back({&r.second, "B"});
  double low = 0, high = 0;
  bool first = true;
  for (const auto& [side, which] : sides) {
    for (int c = 1; c <= kColumnCount; ++c) {
      for (double rate : WeekRates(side->params, c)) {
        // The first rate replaces the initial zeros. Without that, rates from 2 to 6 would be
        // scaled from 0, and the cheapest would not get the lightest shade.
        low = first ? rate : std::min(low, rate);
        high = first ? rate : std::max(high, rate);
        first = false;
      }
    }
  }
  // The legend shows the two limits and the shade halfway between them, coloured by the same
  // function as the cells.
  std::string out = "<h2>" + std::string(Tr("The week as each tariff prices it (a minute)")) +
                    "</h2>\n<p class=\"legend\">" + FormatIniDecimal(low, mark) +
                    " <span style=\"background:" + Colour(low, low, high) +
                    "\"></span> <span style=\"background:" + Colour((low + high) / 2, low, high) +
                    "\"></span> <span style=\"background:" + Colour(high, low, high) +
                    "\"></span> " + FormatIniDecimal(high, mark) + "</p>\n";
  for (const auto& [side, which] : sides) {
    for (int c = 1; c <= kColumnCount; ++c) out += WeekPicture(*side, which, c, low, high, mark);
  }
  return out;
}

std::string LargestTable(const CompareResult& r, char mark) {
  // With nothing to list, the heading is left out along with the table.
  if (r.tally.largest.empty()) return {};
  std::string out = "<h2>" + std::string(Tr("The largest differences")) +
                    "</h2>\n<table id=\"largest\">\n<tr><th>" + Tr("Line") + "</th><th>" +
                    Tr("Date") + "</th><th>" + Tr("Start") + "</th><th>" + Tr("Seconds") +
                    "</th><th>" + Tr("Zone") + "</th><th>A</th><th>B</th><th>" + Tr("B - A") +
                    "</th></tr>\n";
  for (const LargeDifference& d : r.tally.largest) {
    // A plus is written for a rise because positive amounts are printed without a sign; the class
    // adds the colour, red where B is dearer and green where it is cheaper.
    const std::int64_t diff = d.difference();
    out += "<tr><td>" + std::to_string(d.line) + "</td><td>" + FormatDay(d.day) + "</td><td>" +
           FormatTimeOfDay(d.start) + "</td><td>" + std::to_string(d.duration) + "</td><td>" +
           FormatIniDecimal(d.zone, mark) + "</td><td>" + HundredthsText(d.first, mark) +
           "</td><td>" + HundredthsText(d.second, mark) + "</td><td class=\"" +
           (diff > 0 ? "pos" : "neg") + "\">" + (diff > 0 ? "+" : "") + HundredthsText(diff, mark) +
           "</td></tr>\n";
  }
  return out + "</table>\n";
}

}  // namespace

// `mark` is the decimal mark of the amounts shown. The page declares UTF-8, so both sides' names
// must arrive in it. The `lang` attribute is itself a translated message, which ties it to the
// language of the page's texts. In billed mode the second side's name is a column's and not a
// folder's, hence the other heading and the other line for B.
std::string FormatCompareHtml(const CompareResult& r, char mark) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"" + std::string(Tr("en")) +
      "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + Escaped(Tr("Comparison of two tariffs")) +
      "</title>\n" + Style() + "</head>\n<body>\n<h1>" +
      Escaped(r.billed ? Tr("The tariff against the bill") : Tr("Comparison of two tariffs")) +
      "</h1>\n<p>A: " + Escaped(FormatMessageText(Tr("the tariff in {1}"), {r.first.name})) +
      "<br>B: " +
      Escaped(r.billed ? FormatMessageText(Tr("the billed column \"{1}\""), {r.second.name})
                       : FormatMessageText(Tr("the tariff in {1}"), {r.second.name})) +
      "</p>\n<p id=\"rows\">" + Escaped(FormatRowCounts(r.totals)) + "</p>\n";
  out += TotalsTable(r, mark);
  out += BarChart(r, mark);
  out += Histogram(r, mark);
  out += WeekPictures(r, mark);
  out += LargestTable(r, mark);
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace zp::tool

/*
 * Lays out a check report as text for the operator: the file and its encoding, each key with its
 * value and source, the calendar, the warnings, and last the day's prices as a table. Text from
 * the file is quoted and shortened before it is shown, and columns are sized by a first pass over
 * their cells before a second pass prints them. Widths are counted in characters, because both
 * translated labels and titles may hold letters of several bytes. The sections are appended to one
 * string, and the caller does the printing.
 */
#include "tools/zonepricer/check/check_text.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "settings/settings_path.h"
#include "settings/text_bytes.h"
#include "settings/title_text.h"
#include "tools/zonepricer/check/holiday_checks.h"
#include "tools/zonepricer/check/shown_text.h"
#include "tools/zonepricer/system/messages.h"

namespace zp::tool {
namespace {

// Longest text from the file shown whole in the key listing, in bytes.
constexpr std::size_t kShownTextBytes = 40;

// What the plug-in does when it cannot read the file, for the operator.
std::string StatusExplanation(SettingsFileStatus status) {
  // These are fragments without a capital or full stop, because they are set into longer
  // sentences: in brackets after the path, and after a colon in the message for standard error.
  switch (status) {
    case SettingsFileStatus::kOk:
      return "";
    case SettingsFileStatus::kMissing:
      return Tr("no such file");
    case SettingsFileStatus::kUnreadable:
      return Tr("exists but cannot be read (not a regular file, no permission, or too large)");
    case SettingsFileStatus::kPathTooLong:
      return FormatMessageText(
          Tr("the path is longer than {1} bytes, so the plug-in reads no file"),
          {std::to_string(kMaxSettingsPathBytes)});
  }
  return "";
}

// The file's encoding, as the operator's editor names it.
std::string EncodingDescription(FileEncoding encoding) {
  switch (encoding) {
    case FileEncoding::kSingleByte:
      return Tr("single bytes in the system's code page, Notepad's ANSI");
    case FileEncoding::kUtf8:
      return Tr("UTF-8 without a byte-order mark");
    case FileEncoding::kUtf8Bom:
      return Tr("UTF-8 with a byte-order mark");
    case FileEncoding::kUtf16Le:
      return Tr("UTF-16 LE with a byte-order mark, Notepad's Unicode");
    case FileEncoding::kUtf16Be:
      return Tr("UTF-16 BE with a byte-order mark, Notepad's Unicode big endian");
  }
  return "";
}

// Columns a text takes on a terminal.
std::size_t DisplayWidth(std::string_view text) { return Utf8CharacterCount(text); }

// Padding by size() would misalign anything but ASCII: a six-letter Cyrillic word is 12 bytes in
// UTF-8 but takes 6 columns, so in a width of 10 it needs 4 spaces. Text already wider than the
// column is left whole.
std::string PadRight(std::string text, std::size_t width) {
  const std::size_t w = DisplayWidth(text);
  if (w < width) text.append(width - w, ' ');
  return text;
}

// Puts the spaces in front, so that prices line up on their right edge.
std::string PadLeft(const std::string& text, std::size_t width) {
  const std::size_t w = DisplayWidth(text);
  return w < width ? std::string(width - w, ' ') + text : text;
}

// A text from the file for the listing, its head only when it is long;
// `file_bytes` is its length in the file.
std::string ShownText(std::string_view text, std::size_t file_bytes) {
  // The limit applies to the text given, which may be longer than it was in the file. A title of
  // 60 Windows-1251 Cyrillic letters becomes 120 bytes of UTF-8, so it is cut, and the note says
  // 60 bytes, the length the operator's file really has.
  if (text.size() <= kShownTextBytes) return QuotedSettingsText(text);
  return QuotedSettingsText(TextHead(text, kShownTextBytes)) + "... (" +
         std::to_string(file_bytes) + " bytes)";
}

std::string ShownText(std::string_view text) { return ShownText(text, text.size()); }

// A key's value; a title (the only text value) decoded as the dialogs show it.
std::string ShownValue(const KeyValue& value, char separator, bool utf8_file) {
  // The size passed along is that of the title before decoding, so the note on a shortened title
  // counts bytes as loaded.
  if (const auto* text = std::get_if<std::string>(&value)) {
    return ShownText(TitleToUtf8(*text, utf8_file), text->size());
  }
  if (const auto* integer = std::get_if<std::int32_t>(&value)) return std::to_string(*integer);
  return ExactDecimal(std::get<double>(value), separator);
}

std::string LinePart(std::size_t line) {
  // The leading space belongs to the message, so a key without a line leaves no stray gap in the
  // sentence around it.
  return line == 0 ? std::string() : FormatMessageText(Tr(" (line {1})"), {std::to_string(line)});
}

std::string Source(const CheckedKey& k, char separator) {
  const KeyReading& r = k.reading;
  switch (r.outcome) {
    case KeyOutcome::kRead:
      return Tr("read") + LinePart(k.line);
    case KeyOutcome::kMissing:
      return Tr("missing: the default");
    // This outcome and the next dereference `found`, so a reading that carries either of them must
    // also hold the text that was found.
    case KeyOutcome::kUnreadable:
      return FormatMessageText(Tr("unreadable {1}{2}: the default"),
                               {ShownText(*r.found), LinePart(k.line)});
    case KeyOutcome::kReplaced:
      // The last argument to ShownValue matters only for titles. What gets replaced is a number,
      // so false does no harm here.
      return FormatMessageText(
          Tr("replaced: {1}{2} is not above 0, so {3}"),
          {ShownText(*r.found), LinePart(k.line), ShownValue(r.used, separator, false)});
  }
  return "";
}

std::string HoursText(const std::vector<TimeRange>& ranges) {
  // Boundaries can leave a period without any hours; saying so is clearer than an empty cell.
  if (ranges.empty()) return Tr("never");
  std::string out;
  for (const TimeRange& r : ranges) {
    if (!out.empty()) out += ", ";
    out += FormatTimeOfDay(r.begin) + "-" + FormatTimeOfDay(r.end);
  }
  return out;
}

void AppendDayTable(const CheckReport& report, std::string& out) {
  const TTariffParams& p = report.params;
  const char sep = report.separator;
  // One line of the table, with all cells already formatted as text. Headings are a row like the
  // others, so they take part in the widths too.
  struct Row {
    std::string label, hours, prices[kColumnCount];
  };
  // The rows are all gathered before any is printed, since the width of a column is known only
  // once its widest cell is.
  std::vector<Row> rows;
  rows.push_back({"", Tr("Hours"), {Tr("Column 1"), Tr("Column 2")}});
  rows.push_back(
      {Tr("Zone mark"),
       "",
       {ExactDecimal(p.Area[0].MarkPrice, sep), ExactDecimal(p.Area[1].MarkPrice, sep)}});
  for (int period = 0; period < kPeriodCount; ++period) {
    rows.push_back(
        {FormatMessageText(Tr("Period {1}"), {std::to_string(period + 1)}),
         HoursText(report.day[period]),
         {ExactDecimal(p.Area[0].Price[period], sep), ExactDecimal(p.Area[1].Price[period], sep)}});
  }
  rows.push_back({Tr("Weekend"),
                  Tr("Saturday, Sunday"),
                  {ExactDecimal(p.Area[0].PriceWE, sep), ExactDecimal(p.Area[1].PriceWE, sep)}});
  // Listed holidays are charged at the weekend price, so this row repeats those figures. It is
  // left out when the calendar holds no holidays.
  if (const std::size_t n = report.holidays.calendar.HolidayCount(); n > 0) {
    rows.push_back({Tr("Holidays"),
                    FormatMessageText(TrN("{1} date of [Holidays]", "{1} dates of [Holidays]", n),
                                      {std::to_string(n)}),
                    {ExactDecimal(p.Area[0].PriceWE, sep), ExactDecimal(p.Area[1].PriceWE, sep)}});
  }
  // A moved workday has no prices of its own: the period rows above apply, so its price cells stay
  // empty.
  if (const std::size_t n = report.holidays.calendar.WorkdayCount(); n > 0) {
    rows.push_back({Tr("Workdays"),
                    FormatMessageText(TrN("{1} moved date: the periods' prices",
                                          "{1} moved dates: the periods' prices", n),
                                      {std::to_string(n)}),
                    {"", ""}});
  }
  // Both price columns share one width, taken from the widest price or heading in either, so they
  // come out equally wide.
  std::size_t label = 0, hours = 0, price = 0;
  for (const Row& r : rows) {
    label = std::max(label, DisplayWidth(r.label));
    hours = std::max(hours, DisplayWidth(r.hours));
    for (const std::string& text : r.prices) price = std::max(price, DisplayWidth(text));
  }
  out +=
      Tr("The day as calls will be priced (prices per minute; a column prices the calls whose "
         "zone price equals its zone mark):");
  out += "\n";
  for (const Row& r : rows) {
    // Padding and empty price cells can leave spaces at the end of a line, which are trimmed
    // before the newline is added.
    std::string line = "  " + PadRight(r.label, label) + "  " + PadRight(r.hours, hours);
    for (const std::string& text : r.prices) line += "  " + PadLeft(text, price);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
}

// The weekday of `item` in `year`, and whether it is a weekend day anyway.
std::string WeekdayOfItem(const HolidayItem& item, std::int64_t year) {
  const std::optional<std::int64_t> day = DayOfItemIn(item, year);
  if (!day) return FormatMessageText(Tr("none in {1}, not a leap year"), {std::to_string(year)});
  const int weekday = WeekdayOf(*day);
  std::string text = WeekdayText(weekday);
  // Only a holiday gets the remark, since it changes nothing on a day already charged as weekend.
  // For a moved workday, falling on a weekend is the very point.
  if (item.kind == HolidayKind::kHoliday && weekday >= 5) text += Tr(", a weekend day anyway");
  return text;
}

// Every date of [Holidays] that reads, with its weekday; a holiday of every
// year for this year and the next.
void AppendCalendar(const CheckReport& report, std::string& out) {
  const HolidayCalendar& calendar = report.holidays.calendar;
  const std::size_t holidays = calendar.HolidayCount();
  const std::size_t workdays = calendar.WorkdayCount();
  // Each count is put into its own phrase first, because TrN chooses the singular or plural by one
  // number; the two finished phrases then go into the heading.
  out += FormatMessageText(
      Tr("Calendar ([Holidays]): {1}, {2}"),
      {FormatMessageText(TrN("{1} holiday", "{1} holidays", holidays), {std::to_string(holidays)}),
       FormatMessageText(TrN("{1} moved workday", "{1} moved workdays", workdays),
                         {std::to_string(workdays)})});
  out += "\n";
  std::size_t kind_width = 0;
  // Measured on the translated words, as which of the two is longer depends on the language.
  for (const char* kind : {Tr("holiday"), Tr("workday")}) {
    kind_width = std::max(kind_width, DisplayWidth(kind));
  }
  for (const HolidayItem& item : report.holidays.items) {
    // Items that are no usable date have no weekday to show, so they get no line in this list.
    if (item.problem != HolidayItemProblem::kNone) continue;
    std::string line =
        "  " +
        PadRight(item.kind == HolidayKind::kHoliday ? Tr("holiday") : Tr("workday"), kind_width);
    line +=
        "  " + PadRight(item.text, 10) + "  " +
        PadRight(FormatMessageText(Tr("line {1}"), {std::to_string(HolidayItemLine(report, item))}),
                 9) +
        "  ";
    if (item.date.Year != 0) {
      line += WeekdayOfItem(item, item.date.Year);
    } else {
      // The text for a year without the date already names that year, so the prefix is added only
      // when the day exists. For 29 February, 2023 gives "none in 2023, not a leap year", while
      // 2024 gives "2024: " and the weekday.
      const auto in_year = [&](std::int64_t year) {
        if (!DayOfItemIn(item, year)) return WeekdayOfItem(item, year);
        return FormatMessageText(Tr("{1}: {2}"), {std::to_string(year), WeekdayOfItem(item, year)});
      };
      line += FormatMessageText(Tr("every year; {1}; {2}"),
                                {in_year(report.this_year), in_year(report.this_year + 1)});
    }
    out += line + "\n";
  }
}

}  // namespace

std::string FormatCheckWarning(const CheckWarning& warning) {
  if (warning.subject.empty()) return warning.message;  // "and N more like this"
  return warning.subject + LinePart(warning.line) + ": " + warning.message;
}

std::string FormatCheckText(const CheckReport& report) {
  std::string out;
  // A report made from text alone has no path, and then this line is left out.
  if (!report.path.empty()) {
    out += FormatMessageText(Tr("Settings file: {1}"), {report.path});
    if (report.file != SettingsFileStatus::kOk) {
      out += FormatMessageText(Tr(" ({1}; the plug-in uses every default)"),
                               {StatusExplanation(report.file)});
    }
    out += "\n";
  }
  // For a file that was not read, the encoding in the report describes nothing the operator has,
  // so it is not shown.
  if (report.file == SettingsFileStatus::kOk) {
    const bool unmarked_utf16 = std::any_of(
        report.warnings.begin(), report.warnings.end(),
        [](const CheckWarning& w) { return w.kind == CheckWarningKind::kUtf16WithoutMark; });
    // Argument 1 is the long description and 2 the short name. The numbers let the sentence, or a
    // translation of it, use them in either order.
    out += FormatMessageText(
        unmarked_utf16 ? Tr("Encoding: {2} ({1}), but it looks like UTF-16 without a "
                            "byte-order mark: the plug-in reads no key from it.")
                       : Tr("Encoding: {2} ({1}); the plug-in reads it."),
        {EncodingDescription(report.encoding), FileEncodingName(report.encoding)});
    out += "\n";
  }
  out += FormatMessageText(Tr("Decimals are read with '{1}' as the decimal separator."),
                           {std::string(1, report.separator)});
  out += "\n\n";

  // This first pass formats names and values and measures them; the next one prints the stored
  // strings.
  std::size_t name_width = 0, value_width = 0;
  std::vector<std::string> names, values;
  for (const CheckedKey& k : report.keys) {
    names.push_back(std::string(k.reading.section) + "." + std::string(k.reading.key));
    values.push_back(ShownValue(k.reading.used, report.separator, report.utf8_bom));
    name_width = std::max(name_width, DisplayWidth(names.back()));
    value_width = std::max(value_width, DisplayWidth(values.back()));
  }
  // Counts along with the second loop. Both loops walk report.keys in the same order, so names[i]
  // and values[i] belong to the key at hand.
  std::size_t i = 0;
  for (const CheckedKey& k : report.keys) {
    out += PadRight(names[i], name_width) + "  " + PadRight(values[i], value_width) + "  " +
           Source(k, report.separator) + "\n";
    ++i;
  }
  out += "\n";
  // Decided by `present` and not by the counts, so a section from which no date could be used
  // still gets its heading, with zeros.
  if (report.holidays.present) {
    AppendCalendar(report, out);
    out += "\n";
  }
  // This must come before the test for no warnings: a report on an unread file has none either,
  // and would otherwise claim that the check found nothing.
  if (report.file != SettingsFileStatus::kOk) {
    out += Tr("Nothing else to check: there is no file to read.");
    out += "\n";
  } else if (report.warnings.empty()) {
    out += Tr("No warnings.");
    out += "\n";
  } else {
    for (const CheckWarning& w : report.warnings) {
      out += Tr("warning: ") + FormatCheckWarning(w) + "\n";
    }
    // The one warning the tool can mend itself says how.
    if (std::any_of(report.warnings.begin(), report.warnings.end(), [](const CheckWarning& w) {
          return w.kind == CheckWarningKind::kOtherSeparator;
        })) {
      out += FormatMessageText(Tr("zonepricer check --fix with the same --settings rewrites the "
                                  "decimals written with the other separator with '{1}'."),
                               {std::string(1, report.separator)});
      out += "\n";
    }
  }
  out += "\n";
  // Printed even when the file was not read, since the defaults are then the tariff that calls are
  // priced by.
  AppendDayTable(report, out);
  return out;
}

// Returns one line without a newline or program name, which RunCheck adds. The path is inserted as
// it stands, so it must already be in its shown form.
std::string UnreadSettingsMessage(const CheckReport& report) {
  if (report.file == SettingsFileStatus::kOk) return {};
  return FormatMessageText(Tr("{1}: {2}; the plug-in uses every default, so every call costs 0"),
                           {report.path, StatusExplanation(report.file)});
}

}  // namespace zp::tool

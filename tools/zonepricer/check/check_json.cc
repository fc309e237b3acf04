/*
 * Turns a finished check report into a single JSON object, built by one writer that the helpers
 * append to in turn. The order of calls is the order of the output, and each Begin needs its
 * matching End on every path. Helpers ending a key with a value leave the writer ready for the
 * next key, which is how absent lines and days can become null without upsetting the structure.
 * Nothing is checked again here: values, warnings and calendar dates are taken from the report as
 * they are.
 */
#include "tools/zonepricer/check/check_json.h"

#include <cstdint>
#include <optional>
#include <variant>

#include "settings/text_bytes.h"
#include "settings/title_text.h"
#include "tools/zonepricer/check/holiday_checks.h"
#include "tools/zonepricer/check/json_writer.h"

namespace zp::tool {
namespace {

// Scripts compare these words, so changing one breaks them. All enumerators have a case, and the
// "?" is left for a value outside the enum.
const char* StatusName(SettingsFileStatus status) {
  switch (status) {
    case SettingsFileStatus::kOk:
      return "ok";
    case SettingsFileStatus::kMissing:
      return "missing";
    case SettingsFileStatus::kUnreadable:
      return "unreadable";
    case SettingsFileStatus::kPathTooLong:
      return "path_too_long";
  }
  return "?";
}

// A new kind needs its own case here, or its warnings reach scripts as "?". The names are
// independent of the translated messages, so they are what a script should test.
const char* KindName(CheckWarningKind kind) {
  switch (kind) {
    case CheckWarningKind::kOtherSeparator:
      return "other_separator";
    case CheckWarningKind::kUnreadableValue:
      return "unreadable_value";
    case CheckWarningKind::kReplacedValue:
      return "replaced_value";
    case CheckWarningKind::kTitleCut:
      return "title_cut";
    case CheckWarningKind::kTitleComment:
      return "title_comment";
    case CheckWarningKind::kZeroMark:
      return "zero_mark";
    case CheckWarningKind::kEqualMarks:
      return "equal_marks";
    case CheckWarningKind::kNegativePrice:
      return "negative_price";
    case CheckWarningKind::kBoundaryRange:
      return "boundary_range";
    case CheckWarningKind::kBoundaryOrder:
      return "boundary_order";
    case CheckWarningKind::kBrokenHeader:
      return "broken_header";
    case CheckWarningKind::kMisspelledSection:
      return "misspelled_section";
    case CheckWarningKind::kUnreadSection:
      return "unread_section";
    case CheckWarningKind::kDuplicateSection:
      return "duplicate_section";
    case CheckWarningKind::kMisspelledKey:
      return "misspelled_key";
    case CheckWarningKind::kMisplacedKey:
      return "misplaced_key";
    case CheckWarningKind::kHolidayUnreadable:
      return "holiday_unreadable";
    case CheckWarningKind::kWorkdayOnWeekday:
      return "workday_on_weekday";
    case CheckWarningKind::kHolidayAndWorkday:
      return "holiday_and_workday";
    case CheckWarningKind::kHolidayKeyNotRead:
      return "holiday_key_not_read";
    case CheckWarningKind::kDuplicateKey:
      return "duplicate_key";
    case CheckWarningKind::kUtf16WithoutMark:
      return "utf16_without_mark";
    case CheckWarningKind::kOddByteCount:
      return "odd_byte_count";
    case CheckWarningKind::kLoneSurrogate:
      return "lone_surrogate";
  }
  return "?";
}

// A text from the file as JSON: the text itself, and its exact bytes as
// hex when it is not valid UTF-8 (Windows-1251 titles, garbage).
void JsonText(JsonWriter& json, const std::string& name, std::string_view text) {
  json.Key(name);
  json.String(text);
  if (IsValidUtf8(text)) return;
  json.Key(name + "_hex");
  json.String(HexBytes(text));
}

void JsonLine(JsonWriter& json, std::size_t line) {
  json.Key("line");
  // 0 stands for no line, as with a missing key, and becomes null so that a script cannot take it
  // for a position in the file.
  if (line == 0) {
    json.Null();
  } else {
    json.Integer(static_cast<std::int64_t>(line));
  }
}

void JsonPrices(JsonWriter& json, double column1, double column2) {
  json.Key("prices");
  json.BeginArray();
  json.Number(column1);
  json.Number(column2);
  json.EndArray();
}

// A weekday as JSON: the year, its name, and whether it is a weekend day.
void JsonWeekday(JsonWriter& json, const HolidayItem& item, std::int64_t year) {
  json.BeginObject();
  json.Key("year").Integer(year);
  // Empty when the date does not exist in that year: 29 February gives a day for 2024 and none for
  // 2023.
  const std::optional<std::int64_t> day = DayOfItemIn(item, year);
  json.Key("weekday");
  if (day) {
    json.String(WeekdayKeyword(WeekdayOf(*day)));
  } else {
    json.Null();  // 29 February of a common year
  }
  // Weekday numbers from 5 up are Saturday and Sunday. Without a day the && stops before the empty
  // optional is read, and the result is false.
  json.Key("weekend").Bool(day && WeekdayOf(*day) >= 5);
  json.EndObject();
}

// The dates of [Holidays] of one kind that read: the date as written, the
// key and line it comes from, every_year, and its weekdays (this year's and
// the next for a holiday of every year).
void JsonCalendarDates(JsonWriter& json, const CheckReport& report, HolidayKind kind) {
  json.BeginArray();
  for (const HolidayItem& item : report.holidays.items) {
    // Called once for each kind, so items of the other kind are passed over, as are those that did
    // not read.
    if (item.kind != kind || item.problem != HolidayItemProblem::kNone) continue;
    json.BeginObject();
    json.Key("date").String(item.text);
    json.Key("key").String(item.key);
    JsonLine(json, HolidayItemLine(report, item));
    json.Key("every_year").Bool(item.date.Year == 0);
    json.Key("month").Integer(item.date.Month);
    json.Key("day").Integer(item.date.Day);
    json.Key("weekdays");
    json.BeginArray();
    // Year 0 marks a date of every year. With this_year 2024 it gets two entries, 2024 and 2025,
    // while a dated item gets one for its own year.
    if (item.date.Year == 0) {
      JsonWeekday(json, item, report.this_year);
      JsonWeekday(json, item, report.this_year + 1);
    } else {
      JsonWeekday(json, item, item.date.Year);
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
}

}  // namespace

std::string FormatCheckJson(const CheckReport& report) {
  const TTariffParams& p = report.params;
  JsonWriter json;
  json.BeginObject();
  JsonText(json, "file", report.path);
  json.Key("status").String(StatusName(report.file));
  json.Key("decimal_separator").String(std::string(1, report.separator));
  json.Key("encoding").String(FileEncodingName(report.encoding));
  json.Key("utf8_bom").Bool(report.encoding == FileEncoding::kUtf8Bom);
  // The status this report earns by itself; the process may still end with another one when the
  // output cannot be written.
  json.Key("exit_status").Integer(CheckExitStatus(report));

  json.Key("keys");
  json.BeginArray();
  for (const CheckedKey& k : report.keys) {
    const KeyReading& r = k.reading;
    json.BeginObject();
    json.Key("section").String(r.section);
    json.Key("key").String(r.key);
    json.Key("outcome").String(KeyOutcomeName(r.outcome));
    JsonLine(json, k.line);
    // null tells a key that is missing from one that is present with an empty value, which gives
    // an empty string.
    if (r.found) {
      JsonText(json, "found", *r.found);
    } else {
      json.Key("found");
      json.Null();
    }
    // The type held in `used` decides the type in JSON. A double is the last case left, and
    // std::get would throw if the variant held something else.
    if (const auto* text = std::get_if<std::string>(&r.used)) {
      // "value" keeps the title as loaded, with its hex when it is not UTF-8, while "shown" is the
      // decoded form, which depends on the byte-order mark.
      JsonText(json, "value", *text);
      json.Key("shown");  // the title as the dialogs show it
      json.String(TitleToUtf8(*text, report.utf8_bom));
    } else if (const auto* integer = std::get_if<std::int32_t>(&r.used)) {
      json.Key("value").Integer(*integer);
    } else {
      json.Key("value").Number(std::get<double>(r.used));
    }
    json.EndObject();
  }
  json.EndArray();

  json.Key("holidays");
  JsonCalendarDates(json, report, HolidayKind::kHoliday);
  json.Key("workdays");
  JsonCalendarDates(json, report, HolidayKind::kWorkday);

  json.Key("warnings");
  json.BeginArray();
  // A kind that went over its limit ends with an entry that has an empty subject and a null line,
  // so counting entries does not always give the full number of findings.
  for (const CheckWarning& w : report.warnings) {
    json.BeginObject();
    json.Key("kind").String(KindName(w.kind));
    json.Key("subject").String(w.subject);
    JsonLine(json, w.line);
    json.Key("message").String(w.message);
    json.EndObject();
  }
  json.EndArray();

  if (report.fixed) {
    json.Key("fixed");
    json.BeginArray();
    for (const FixedLine& f : *report.fixed) {
      json.BeginObject();
      JsonLine(json, f.line);
      JsonText(json, "before", f.before);
      JsonText(json, "after", f.after);
      json.EndObject();
    }
    json.EndArray();
  }

  json.Key("day");
  json.BeginObject();
  json.Key("zone_marks");
  json.BeginArray();
  json.Number(p.Area[0].MarkPrice);
  json.Number(p.Area[1].MarkPrice);
  json.EndArray();
  json.Key("periods");
  json.BeginArray();
  for (int period = 0; period < kPeriodCount; ++period) {
    json.BeginObject();
    // Periods are indexed from 0 in the tariff and numbered from 1 for the reader, as in the text
    // report.
    json.Key("period").Integer(period + 1);
    json.Key("hours");
    json.BeginArray();
    // A period may have several ranges, or none, in which case "hours" is an empty array and the
    // prices still follow.
    for (const TimeRange& range : report.day[period]) {
      json.BeginObject();
      json.Key("from").String(FormatTimeOfDay(range.begin));
      json.Key("to").String(FormatTimeOfDay(range.end));
      // The same limits as plain numbers, so a script need not parse the times: 8 hours into the
      // day is 28800.
      json.Key("from_seconds").Integer(range.begin);
      json.Key("to_seconds").Integer(range.end);
      json.EndObject();
    }
    json.EndArray();
    JsonPrices(json, p.Area[0].Price[period], p.Area[1].Price[period]);
    json.EndObject();
  }
  json.EndArray();
  json.Key("weekend");
  json.BeginObject();
  // There is one weekend price per column and no hours, as it does not depend on the period.
  JsonPrices(json, p.Area[0].PriceWE, p.Area[1].PriceWE);
  json.EndObject();
  json.EndObject();

  json.EndObject();
  return json.text() + "\n";
}

}  // namespace zp::tool

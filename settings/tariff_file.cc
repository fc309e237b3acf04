/*
 * Loads the tariff fields from settings text and writes the column values back. On a load the file
 * is read, decoded and searched for all keys at once; KeyGetter then parses each value or takes
 * its default, and records the outcome in the readings. On a save RewriteSettingsFile reads the
 * file afresh, hands its text to an edit and replaces the file with the result. Both directions
 * find section and key names through kKeyTable. UnreadColumnValues links them: it turns a load's
 * readings into the set of values a save can leave alone.
 */
#include "settings/tariff_file.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "settings/ini_text.h"
#include "settings/number_text.h"
#include "tariff/calc_call_price.h"

namespace zp {
namespace {

constexpr std::string_view kDefaultTitle = "?";

constexpr std::string_view kParameters = "Parameters";
constexpr std::string_view kAreaSections[kColumnCount] = {"Area1", "Area2"};
constexpr std::string_view kPriceKeys[kPeriodCount] = {"Price1", "Price2", "Price3"};

// The name serves the compile-time order check; lookups go by row number and never compare it.
struct NamedKey {
  LoadedKey name;
  IniKey key;
};

// Where each LoadedKey stands in the file, one row per key in LoadedKey's
// order so that a key's row is found by its number.
constexpr NamedKey kKeyTable[kLoadedKeyCount] = {
    {LoadedKey::kCol1label, {kParameters, "Col1label"}},
    {LoadedKey::kCol2label, {kParameters, "Col2label"}},
    {LoadedKey::kTimeBoundary1, {kParameters, "TimeBoundary1"}},
    {LoadedKey::kTimeBoundary2, {kParameters, "TimeBoundary2"}},
    {LoadedKey::kTimeBoundary3, {kParameters, "TimeBoundary3"}},
    {LoadedKey::kArea1MarkPrice, {kAreaSections[0], "MarkPrice"}},
    {LoadedKey::kArea1PriceWE, {kAreaSections[0], "PriceWE"}},
    {LoadedKey::kArea1Price1, {kAreaSections[0], kPriceKeys[0]}},
    {LoadedKey::kArea1Price2, {kAreaSections[0], kPriceKeys[1]}},
    {LoadedKey::kArea1Price3, {kAreaSections[0], kPriceKeys[2]}},
    {LoadedKey::kArea2MarkPrice, {kAreaSections[1], "MarkPrice"}},
    {LoadedKey::kArea2PriceWE, {kAreaSections[1], "PriceWE"}},
    {LoadedKey::kArea2Price1, {kAreaSections[1], kPriceKeys[0]}},
    {LoadedKey::kArea2Price2, {kAreaSections[1], kPriceKeys[1]}},
    {LoadedKey::kArea2Price3, {kAreaSections[1], kPriceKeys[2]}},
    {LoadedKey::kRoundPeriod, {kParameters, "RoundPeriod"}},
};

// Evaluated at compile time, so a row added or moved out of LoadedKey's order stops the build
// instead of making KeyOf return another key's row.
constexpr bool RowsInKeyOrder() {
  for (std::size_t i = 0; i < kLoadedKeyCount; ++i) {
    if (static_cast<std::size_t>(kKeyTable[i].name) != i) return false;
  }
  return true;
}
static_assert(RowsInKeyOrder());
// Ties the arithmetic of ColumnValueKey to the table: if the last column value no longer landed on
// a Price3 row, the build would stop.
static_assert(kKeyTable[static_cast<std::size_t>(ColumnValueKey(2, TColumnField::kPrice3))]
                  .key.key == "Price3");

const IniKey& KeyOf(LoadedKey name) { return kKeyTable[static_cast<std::size_t>(name)].key; }

// The keys as the INI reader asks for them, in kKeyTable's order.
std::array<IniKey, kLoadedKeyCount> IniKeys() {
  std::array<IniKey, kLoadedKeyCount> keys;
  for (std::size_t i = 0; i < kLoadedKeyCount; ++i) keys[i] = kKeyTable[i].key;
  return keys;
}

// Readings that name their keys, each still kMissing.
KeyReadings NamedReadings() {
  // The section and key views point into the constant table's literals, so they stay valid in
  // readings that outlive the load.
  KeyReadings readings;
  for (LoadedKey name : kAllLoadedKeys) {
    readings[name].section = KeyOf(name).section;
    readings[name].key = KeyOf(name).key;
  }
  return readings;
}

void StoreTitle(std::string_view title, char (&field)[kTitleMaxBytes + 1]) {
  // Clearing the whole field first removes the tail of a longer earlier title. At most
  // kTitleMaxBytes are copied into a field one byte longer, so a terminating NUL always remains.
  std::fill(std::begin(field), std::end(field), '\0');
  std::copy_n(title.begin(), std::min<std::size_t>(title.size(), kTitleMaxBytes), field);
}

// The typed getters: each takes the key's name and its default and returns
// the default when the key is missing or its text does not read, recording
// what happened in the key's reading.
class KeyGetter {
 public:
  // Replaces whatever the caller's readings held. The readings are kept by reference, so they must
  // outlive the getter, and later getter calls write into them.
  KeyGetter(std::string_view text, KeyReadings& readings) : readings_(readings) {
    readings_ = NamedReadings();
    const std::array<IniKey, kLoadedKeyCount> keys = IniKeys();
    std::vector<IniFound> found = FindIniValues(text, keys);
    for (LoadedKey name : kAllLoadedKeys) {
      // Results are matched to keys by position, which relies on IniKeys listing them in
      // LoadedKey's order.
      IniFound& key = found[static_cast<std::size_t>(name)];
      readings_[name].found = std::move(key.value);
      readings_[name].line = key.line;
    }
  }

  std::string Text(LoadedKey name, std::string_view default_value) {
    KeyReading& r = readings_[name];
    std::string value(default_value);
    // Any text counts as read, an empty one included, so "Col1label=" gives an empty title rather
    // than the default. The cut matches StoreTitle's limit, which keeps the recorded value equal
    // to the stored one.
    if (r.found) {
      value = r.found->substr(0, kTitleMaxBytes);
      r.outcome = KeyOutcome::kRead;
    }
    r.used = value;
    return value;
  }

  std::int32_t Integer(LoadedKey name, std::int32_t default_value) {
    KeyReading& r = readings_[name];
    // A missing key and unreadable text both arrive at Finish as nullopt; Finish tells them apart
    // by whether the reading has found text.
    return Finish(r, r.found ? ParseIniInteger(*r.found) : std::nullopt, default_value);
  }

  double Decimal(LoadedKey name, double default_value, char separator) {
    KeyReading& r = readings_[name];
    return Finish(r, r.found ? ParseIniDecimal(*r.found, separator) : std::nullopt, default_value);
  }

 private:
  template <typename T>
  T Finish(KeyReading& r, std::optional<T> parsed, T default_value) {
    // Without found text the outcome stays kMissing, as NamedReadings left it.
    if (r.found) r.outcome = parsed ? KeyOutcome::kRead : KeyOutcome::kUnreadable;
    const T value = parsed.value_or(default_value);
    r.used = value;
    return value;
  }

  KeyReadings& readings_;
};

// Every default, without allocating: the fallback when memory runs out.
void AssignDefaults(TTariffParams& Params) {
  StoreTitle(kDefaultTitle, Params.Col1label);
  StoreTitle(kDefaultTitle, Params.Col2label);
  Params.TimeBoundary1 = Params.TimeBoundary2 = Params.TimeBoundary3 = 0;
  for (TAreaTariff& area : Params.Area) area = TAreaTariff{};
  Params.RoundPeriod = kDefaultRoundPeriod;
}

}  // namespace

KeyReadings LoadParamsFromText(std::string_view text, char separator, TTariffParams& params) {
  KeyReadings readings;
  KeyGetter get(text, readings);
  // Each getter call also fills in its key's entry in readings, so the fields and the returned
  // report are built in the same pass.
  StoreTitle(get.Text(LoadedKey::kCol1label, kDefaultTitle), params.Col1label);
  StoreTitle(get.Text(LoadedKey::kCol2label, kDefaultTitle), params.Col2label);
  params.TimeBoundary1 = get.Integer(LoadedKey::kTimeBoundary1, 0);
  params.TimeBoundary2 = get.Integer(LoadedKey::kTimeBoundary2, 0);
  params.TimeBoundary3 = get.Integer(LoadedKey::kTimeBoundary3, 0);
  for (int column = 1; column <= kColumnCount; ++column) {
    // Columns are numbered from 1, the Area array from 0.
    TAreaTariff& area = params.Area[column - 1];
    for (int f = 0; f < kFieldsPerColumn; ++f) {
      const TColumnField field = static_cast<TColumnField>(f);
      ColumnValue(area, field) = get.Decimal(ColumnValueKey(column, field), 0, separator);
    }
  }
  params.RoundPeriod = get.Integer(LoadedKey::kRoundPeriod, kDefaultRoundPeriod);
  // A value such as -5 parses, so the getter has already recorded it as read with -5 used. Both
  // entries are corrected here, while the found text still shows what the file says. A missing key
  // cannot get this far, since its default is positive.
  if (params.RoundPeriod <= 0) {
    params.RoundPeriod = kDefaultRoundPeriod;
    readings[LoadedKey::kRoundPeriod].outcome = KeyOutcome::kReplaced;
    readings[LoadedKey::kRoundPeriod].used = kDefaultRoundPeriod;
  }
  return readings;
}

LoadReport LoadParamsWithReport(const std::string& FileName, TTariffParams& Params,
                                platform::FileSystem& files) {
  LoadReport report;
  try {
    platform::ReadResult file = files.ReadWholeFile(FileName);
    report.file = file.status;
    // For any other status report.text stays empty, and the same path below then gives every key
    // its default.
    if (file.status == platform::ReadStatus::kOk) {
      SettingsText decoded = DecodeSettingsFile(std::move(file.text));
      report.encoding = decoded.encoding;
      report.odd_byte = decoded.odd_byte;
      report.text = std::move(decoded.text);
    }
    // Tested on the decoded text, so the mark of a UTF-16 file counts too once it has become
    // UTF-8.
    report.utf8_bom = StartsWithUtf8Bom(report.text);
    report.keys = LoadParamsFromText(report.text, platform::DecimalSeparator(), Params);
    report.holidays = ReadHolidaysFromText(report.text);
  } catch (const std::exception&) {  // memory ran out
    // The exception may have struck with some fields already assigned, so all of them are set
    // again and the partly filled report is discarded.
    AssignDefaults(Params);
    report = LoadReport{};
    report.file = platform::ReadStatus::kUnreadable;
    report.keys = NamedReadings();
  }
  return report;
}

void LoadParams(const std::string& FileName, TTariffParams& Params) {
  LoadParamsWithReport(FileName, Params);
}

ColumnValueSet UnreadColumnValues(const KeyReadings& readings) {
  ColumnValueSet unread;
  for (int column = 1; column <= kColumnCount; ++column) {
    for (int f = 0; f < kFieldsPerColumn; ++f) {
      const TColumnField field = static_cast<TColumnField>(f);
      // Only unreadable keys are marked. A price of "abc" loads as 0, and passing this set to a
      // save keeps "abc" in the file instead of writing that 0. A missing key is not marked, so a
      // save adds it.
      unread[ColumnValueIndex(column, field)] =
          readings[ColumnValueKey(column, field)].outcome == KeyOutcome::kUnreadable;
    }
  }
  return unread;
}

std::string SaveParamsToText(std::string_view text, const TTariffParams& params, char separator,
                             std::string_view new_line, const ColumnValueSet& left_alone) {
  // What the file holds now: a value whose text already reads as the number
  // to be saved keeps that text. Rewritten at fifteen digits, a mark of more
  // digits would no longer equal the zone price the host sends.
  std::array<IniKey, kColumnValueCount> keys;
  for (int column = 1; column <= kColumnCount; ++column) {
    for (int f = 0; f < kFieldsPerColumn; ++f) {
      const TColumnField field = static_cast<TColumnField>(f);
      keys[ColumnValueIndex(column, field)] = KeyOf(ColumnValueKey(column, field));
    }
  }
  const std::vector<std::optional<std::string>> current = ReadIniValues(text, keys);
  std::array<std::string, kColumnValueCount> texts;
  std::array<IniAssignment, kColumnValueCount> values;
  std::size_t n = 0;
  // Queues one value for writing unless it is to be left alone or the file already holds it.
  // Unreadable text that is not in left_alone is queued and so overwritten.
  auto add = [&](int column, TColumnField field, double value) {
    const std::size_t index = ColumnValueIndex(column, field);
    if (left_alone[index]) return;
    if (current[index]) {
      const std::optional<double> now = ParseIniDecimal(*current[index], separator);
      // Compares numbers, not spellings: "0.10" stays as it is when 0.1 is saved, and "0" stays
      // for -0.0.
      if (now && *now == value) return;
    }
    const IniKey& key = KeyOf(ColumnValueKey(column, field));
    // The strings sit in a fixed array and do not move as more are added, so what values refers to
    // stays in place until WriteIniValues returns.
    texts[n] = FormatIniDecimal(value, separator);
    values[n] = {key.section, key.key, texts[n]};
    ++n;
  };
  for (int column = 1; column <= kColumnCount; ++column) {
    const TAreaTariff& area = params.Area[column - 1];
    add(column, TColumnField::kMarkPrice, area.MarkPrice);
    add(column, TColumnField::kPriceWE, area.PriceWE);
    for (int period = 0; period < kPeriodCount; ++period) {
      add(column, PriceField(period), area.Price[period]);
    }
  }
  // Skipped values leave no gaps, so the first n entries are exactly those to write; n is 0 when
  // nothing differs.
  return WriteIniValues(text, std::span<const IniAssignment>(values.data(), n), new_line);
}

SaveResult SaveParams(const std::string& FileName, const TTariffParams& Params,
                      const ColumnValueSet& left_alone, platform::FileSystem& files) {
  return RewriteSettingsFile(
      FileName,
      [&](std::string_view text) {
        return SaveParamsToText(text, Params, platform::DecimalSeparator(), platform::NewLine(),
                                left_alone);
      },
      files);
}

SaveResult RewriteSettingsFile(const std::string& FileName,
                               const std::function<std::string(std::string_view)>& edit,
                               platform::FileSystem& files) {
  try {
    platform::ReadResult file = files.ReadWholeFile(FileName);
    // Stopping here keeps a file that exists but could not be read from being replaced by one
    // built from empty text. A missing file goes on, and is created.
    if (file.status == platform::ReadStatus::kUnreadable) {
      return SaveFailure(FileName,
                         file.error ? file.error : std::make_error_code(std::errc::io_error));
    }
    SettingsText decoded = DecodeSettingsFile(std::move(file.text));
    std::string text = edit(decoded.text);
    // The edited text is a separate string, so the old one can be released before encoding makes
    // another copy. The rest of decoded is still needed to restore the file's encoding.
    decoded.text.clear();
    decoded.text.shrink_to_fit();
    text = EncodeSettingsText(std::move(text), decoded);
    if (const std::error_code error = platform::ReplaceFileContents(files, FileName, text)) {
      return SaveFailure(FileName, error);
    }
    return {};
  } catch (const std::exception&) {  // memory ran out
    // Even the message may not fit now; an empty one still says "failed".
    SaveResult failed{false, {}, std::make_error_code(std::errc::not_enough_memory), {}};
    try {
      failed.message = UnableToWriteMessage(FileName);
      failed.cause_text = failed.cause.message();
    } catch (const std::bad_alloc&) {
    }
    return failed;
  }
}

SaveResult SaveFailure(std::string_view file_name, std::error_code cause) {
  return {false, UnableToWriteMessage(file_name), cause, cause.message()};
}

std::string UnableToWriteMessage(std::string_view file_name) {
  return "Unable to write to " + std::string(file_name);
}

const char* KeyOutcomeName(KeyOutcome outcome) {
  // Having no default case lets a compiler that checks switches point out a new outcome without a
  // name; a value outside the enumeration falls through to "?".
  switch (outcome) {
    case KeyOutcome::kRead:
      return "read";
    case KeyOutcome::kMissing:
      return "missing";
    case KeyOutcome::kUnreadable:
      return "unreadable";
    case KeyOutcome::kReplaced:
      return "replaced";
  }
  return "?";
}

}  // namespace zp

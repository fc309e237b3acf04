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

// Load order, which is also the order of KeyReadings.
constexpr IniKey kLoadedKeys[kLoadedKeyCount] = {
    {kParameters, "Col1label"},        {kParameters, "Col2label"},
    {kParameters, "TimeBoundary1"},    {kParameters, "TimeBoundary2"},
    {kParameters, "TimeBoundary3"},    {kAreaSections[0], "MarkPrice"},
    {kAreaSections[0], "PriceWE"},     {kAreaSections[0], kPriceKeys[0]},
    {kAreaSections[0], kPriceKeys[1]}, {kAreaSections[0], kPriceKeys[2]},
    {kAreaSections[1], "MarkPrice"},   {kAreaSections[1], "PriceWE"},
    {kAreaSections[1], kPriceKeys[0]}, {kAreaSections[1], kPriceKeys[1]},
    {kAreaSections[1], kPriceKeys[2]}, {kParameters, "RoundPeriod"},
};

// The column values stand in kLoadedKeys in ColumnValueIndex order, from here.
constexpr std::size_t kFirstColumnValueKey = 5;
static_assert(kLoadedKeys[kFirstColumnValueKey].key == "MarkPrice" &&
              kLoadedKeys[kFirstColumnValueKey + ColumnValueIndex(2, TColumnField::kPrice3)].key ==
                  "Price3");

void StoreTitle(std::string_view title, char (&field)[kTitleMaxBytes + 1]) {
  std::fill(std::begin(field), std::end(field), '\0');
  std::copy_n(title.begin(), std::min<std::size_t>(title.size(), kTitleMaxBytes), field);
}

// The typed getters: each takes the key's default and returns it when the
// key is missing or its text does not read, recording what happened.
class KeyGetter {
 public:
  KeyGetter(std::vector<std::optional<std::string>> found, KeyReadings& readings)
      : found_(std::move(found)), readings_(readings) {}

  std::string Text(std::string_view default_value) {
    KeyReading& r = Next();
    std::string value(default_value);
    if (r.found) {
      value = r.found->substr(0, kTitleMaxBytes);
      r.outcome = KeyOutcome::kRead;
    }
    r.used = value;
    return value;
  }

  std::int32_t Integer(std::int32_t default_value) {
    KeyReading& r = Next();
    return Finish(r, r.found ? ParseIniInteger(*r.found) : std::nullopt, default_value);
  }

  double Decimal(double default_value, char separator) {
    KeyReading& r = Next();
    return Finish(r, r.found ? ParseIniDecimal(*r.found, separator) : std::nullopt, default_value);
  }

  // The reading of the key just got, for a caller that rejects its value.
  KeyReading& Last() { return readings_[next_ - 1]; }

 private:
  KeyReading& Next() {
    KeyReading& r = readings_[next_];
    r.section = kLoadedKeys[next_].section;
    r.key = kLoadedKeys[next_].key;
    r.found = std::move(found_[next_]);
    r.outcome = KeyOutcome::kMissing;
    ++next_;
    return r;
  }

  template <typename T>
  T Finish(KeyReading& r, std::optional<T> parsed, T default_value) {
    if (r.found) r.outcome = parsed ? KeyOutcome::kRead : KeyOutcome::kUnreadable;
    const T value = parsed.value_or(default_value);
    r.used = value;
    return value;
  }

  std::vector<std::optional<std::string>> found_;
  KeyReadings& readings_;
  std::size_t next_ = 0;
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

KeyReadings LoadParamsFromText(std::string_view text, char separator, TTariffParams& Params) {
  KeyReadings readings;
  KeyGetter get(ReadIniValues(text, kLoadedKeys), readings);
  StoreTitle(get.Text(kDefaultTitle), Params.Col1label);
  StoreTitle(get.Text(kDefaultTitle), Params.Col2label);
  Params.TimeBoundary1 = get.Integer(0);
  Params.TimeBoundary2 = get.Integer(0);
  Params.TimeBoundary3 = get.Integer(0);
  for (TAreaTariff& area : Params.Area) {
    area.MarkPrice = get.Decimal(0, separator);
    area.PriceWE = get.Decimal(0, separator);
    for (double& price : area.Price) price = get.Decimal(0, separator);
  }
  Params.RoundPeriod = get.Integer(kDefaultRoundPeriod);
  if (Params.RoundPeriod <= 0) {
    Params.RoundPeriod = kDefaultRoundPeriod;
    get.Last().outcome = KeyOutcome::kReplaced;
    get.Last().used = kDefaultRoundPeriod;
  }
  return readings;
}

LoadReport LoadParamsWithReport(const std::string& FileName, TTariffParams& Params,
                                platform::FileSystem& files) {
  LoadReport report;
  try {
    platform::ReadResult file = files.ReadWholeFile(FileName);
    report.file = file.status;
    const std::string_view text =
        file.status == platform::ReadStatus::kOk ? std::string_view(file.text) : std::string_view();
    report.utf8_bom = StartsWithUtf8Bom(text);
    report.keys = LoadParamsFromText(text, platform::DecimalSeparator(), Params);
  } catch (const std::exception&) {  // memory ran out
    AssignDefaults(Params);
    report = LoadReport{platform::ReadStatus::kUnreadable, {}};
    for (std::size_t i = 0; i < kLoadedKeyCount; ++i) {
      report.keys[i].section = kLoadedKeys[i].section;
      report.keys[i].key = kLoadedKeys[i].key;
    }
  }
  return report;
}

void LoadParams(const std::string& FileName, TTariffParams& Params) {
  LoadParamsWithReport(FileName, Params);
}

ColumnValueSet UnreadColumnValues(const KeyReadings& readings) {
  ColumnValueSet unread;
  for (int i = 0; i < kColumnValueCount; ++i) {
    unread[i] = readings[kFirstColumnValueKey + i].outcome == KeyOutcome::kUnreadable;
  }
  return unread;
}

std::string SaveParamsToText(std::string_view text, const TTariffParams& Params, char separator,
                             std::string_view new_line, const ColumnValueSet& left_alone) {
  std::array<std::string, kColumnValueCount> texts;
  std::array<IniAssignment, kColumnValueCount> values;
  std::size_t n = 0;
  auto add = [&](int column, TColumnField field, double value) {
    if (left_alone[ColumnValueIndex(column, field)]) return;
    const IniKey& key = kLoadedKeys[kFirstColumnValueKey + ColumnValueIndex(column, field)];
    texts[n] = FormatIniDecimal(value, separator);
    values[n] = {key.section, key.key, texts[n]};
    ++n;
  };
  for (int column = 1; column <= kColumnCount; ++column) {
    const TAreaTariff& area = Params.Area[column - 1];
    add(column, TColumnField::kMarkPrice, area.MarkPrice);
    add(column, TColumnField::kPriceWE, area.PriceWE);
    for (int period = 0; period < kPeriodCount; ++period) {
      add(column, PriceField(period), area.Price[period]);
    }
  }
  return WriteIniValues(text, std::span<const IniAssignment>(values.data(), n), new_line);
}

SaveResult SaveParams(const std::string& FileName, const TTariffParams& Params,
                      const ColumnValueSet& left_alone, platform::FileSystem& files) {
  try {
    const platform::ReadResult file = files.ReadWholeFile(FileName);
    if (file.status == platform::ReadStatus::kUnreadable) {
      return SaveFailure(FileName,
                         file.error ? file.error : std::make_error_code(std::errc::io_error));
    }
    const std::string text = SaveParamsToText(file.text, Params, platform::DecimalSeparator(),
                                              platform::NewLine(), left_alone);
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

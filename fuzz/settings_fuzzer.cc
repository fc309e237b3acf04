// Whole settings files: the INI reader, the load of every key and a save of
// the ten column values into the same text.
//
// Properties, for both decimal separators:
// - every field is what the reader's text for its key gives through the
//   key's own notation, or the key's default;
// - a lookup finds the line the entry list marks as the one read;
// - a save changes only the first copies of [Area1] and [Area2]: everything
//   else reads back as before, the ten values read back as written, and a
//   second save of the same values changes nothing;
// - the [Holidays] calendar reads the same after a save, and its compiled
//   bits give the rule's weekend for the days around each of its dates;
// - the load and the save, under a host floating-point state picked from the
//   input and inside the plug-in's guard, give what the default state gives.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/random_host_state.h"
#include "settings/holidays_section.h"
#include "settings/ini_text.h"
#include "settings/number_text.h"
#include "settings/tariff_file.h"
#include "settings/text_bytes.h"
#include "tariff/holiday_calendar.h"
#include "tariff/tariff_params.h"
#include "tests/support/loaded_ini_keys.h"

namespace zp::fuzz {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A'; }

// A name that a lookup can ask for as it stands: lookups trim their names.
bool Askable(std::string_view name) {
  return name.empty() || (!IsBlank(name.front()) && !IsBlank(name.back()));
}

double* ColumnValue(TTariffParams& p, int index) {
  TAreaTariff& area = p.Area[index / 5];
  switch (index % 5) {
    case 0:
      return &area.MarkPrice;
    case 1:
      return &area.PriceWE;
    default:
      return &area.Price[index % 5 - 2];
  }
}

std::string_view Title(const char (&field)[kTitleMaxBytes + 1]) {
  return {field, strnlen(field, sizeof field)};
}

std::string Describe(std::string_view text, std::string_view what) {
  return std::string(what) + " in " + Printable(text);
}

void CheckLoad(std::string_view text, char separator, TTariffParams& params) {
  std::memset(&params, 0x5A, sizeof params);  // any field left unassigned shows
  const KeyReadings readings = LoadParamsFromText(text, separator, params);

  // The keys as a load asks for them, re-read through the reader alone.
  const auto& keys = test::kLoadedIniKeys;
  const auto found = ReadIniValues(text, keys);
  for (std::size_t k = 0; k < kLoadedKeyCount; ++k) {
    const KeyReading& r = readings[kAllLoadedKeys[k]];
    ZP_FUZZ_CHECK(r.section == keys[k].section && r.key == keys[k].key,
                  Describe(text, "reading " + std::to_string(k) + " names another key"));
    ZP_FUZZ_CHECK(r.found == found[k],
                  Describe(text, "reading of " + std::string(keys[k].key) + " differs"));
  }

  const char* titles[] = {params.Col1label, params.Col2label};
  for (int t = 0; t < 2; ++t) {
    ZP_FUZZ_CHECK(std::memchr(titles[t], '\0', kTitleMaxBytes + 1) != nullptr,
                  Describe(text, "a title without its terminator"));
    const std::string expected = found[t] ? found[t]->substr(0, kTitleMaxBytes) : "?";
    ZP_FUZZ_CHECK(std::string_view(titles[t]) == expected,
                  Describe(text, "title " + std::to_string(t + 1) + " is " + Printable(titles[t])));
  }
  const std::int32_t boundaries[] = {params.TimeBoundary1, params.TimeBoundary2,
                                     params.TimeBoundary3};
  for (int b = 0; b < 3; ++b) {
    const auto& f = found[2 + b];
    const std::int32_t expected = f ? ParseIniInteger(*f).value_or(0) : 0;
    ZP_FUZZ_CHECK(boundaries[b] == expected,
                  Describe(text, "TimeBoundary" + std::to_string(b + 1) + " is " +
                                     std::to_string(boundaries[b])));
  }
  for (int v = 0; v < 10; ++v) {
    const auto& f = found[5 + v];
    const double expected = f ? ParseIniDecimal(*f, separator).value_or(0.0) : 0.0;
    const double got = *ColumnValue(params, v);
    ZP_FUZZ_CHECK(
        std::memcmp(&got, &expected, sizeof got) == 0,
        Describe(text, "column value " + std::to_string(v) + " is " + std::to_string(got) +
                           ", expected " + std::to_string(expected)));
  }
  const auto& round = found[15];
  std::int32_t expected_round = round ? ParseIniInteger(*round).value_or(60) : 60;
  if (expected_round <= 0) expected_round = 60;
  ZP_FUZZ_CHECK(params.RoundPeriod == expected_round,
                Describe(text, "RoundPeriod is " + std::to_string(params.RoundPeriod)));
}

// Every header and key line, with names a lookup can ask for: the lookup
// must answer with the line the list marks as read.
void CheckLookupsAgreeWithEntries(std::string_view text) {
  const std::vector<IniEntry> entries = ListIniEntries(text);
  std::vector<IniKey> keys;
  std::vector<const IniEntry*> expected;
  for (const IniEntry& e : entries) {
    if (e.is_header || !e.is_read || e.copy != 0) continue;
    if (!Askable(e.section) || !Askable(e.key)) continue;
    keys.push_back({e.section, e.key});
    expected.push_back(&e);
    if (keys.size() == 64) break;
  }
  const auto values = ReadIniValues(text, keys);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ZP_FUZZ_CHECK(
        values[i] == expected[i]->value,
        Describe(text, "[" + std::string(keys[i].section) + "] " + std::string(keys[i].key) +
                           " on line " + std::to_string(expected[i]->line) + " reads otherwise"));
  }
}

// Everything a save may not touch: all entries outside the first copies of
// the two column sections, in order, without their line numbers.
std::vector<std::string> Untouched(std::string_view text) {
  std::vector<std::string> out;
  for (const IniEntry& e : ListIniEntries(text)) {
    const bool column_section =
        SameAsciiName(e.section, "Area1") || SameAsciiName(e.section, "Area2");
    if (e.copy == 0 && column_section) continue;
    std::string line = e.is_header ? "[" : " ";
    line.append(e.section).append("#").append(std::to_string(e.copy));
    if (!e.is_header) {
      line.append(" ").append(e.key);
      if (e.value) line.append("=").append(*e.value);
      if (e.is_read) line.append(" (read)");
    }
    out.push_back(std::move(line));
  }
  return out;
}

void CheckSave(std::string_view text, char separator, const TTariffParams& loaded,
               const test::HostFpuState& host) {
  // Values of every form the writer has: plain, exponent, negative, zero,
  // and 15 digits before the separator.
  static constexpr double kValues[] = {2.5, -0.35, 1e20,    1.5e-5, 0.0,  123456789012345.6,
                                       0.1, 7.0,   -1e-300, 99.99,  -0.0, 1234567890123456.0};
  TTariffParams wanted = loaded;
  for (int v = 0; v < 10; ++v) {
    *ColumnValue(wanted, v) = kValues[(v + text.size()) % std::size(kValues)];
  }
  const std::string_view new_line = text.size() % 2 ? "\r\n" : "\n";
  const std::string saved = SaveParamsToText(text, wanted, separator, new_line);
  const std::string saved_under_host =
      UnderHostState(host, [&] { return SaveParamsToText(text, wanted, separator, new_line); });
  ZP_FUZZ_CHECK(saved_under_host == saved,
                Describe(text, "a save under a host state writes " + Printable(saved_under_host)));

  TTariffParams reloaded;
  CheckLoad(saved, separator, reloaded);
  ZP_FUZZ_CHECK(Title(reloaded.Col1label) == Title(loaded.Col1label) &&
                    Title(reloaded.Col2label) == Title(loaded.Col2label),
                Describe(text, "a save changed a title"));
  ZP_FUZZ_CHECK(reloaded.TimeBoundary1 == loaded.TimeBoundary1 &&
                    reloaded.TimeBoundary2 == loaded.TimeBoundary2 &&
                    reloaded.TimeBoundary3 == loaded.TimeBoundary3 &&
                    reloaded.RoundPeriod == loaded.RoundPeriod,
                Describe(text, "a save changed [Parameters]"));
  for (int v = 0; v < 10; ++v) {
    const double want = *ColumnValue(wanted, v);
    const double expected =
        ParseIniDecimal(FormatIniDecimal(want, separator), separator).value_or(-1.0);
    const double got = *ColumnValue(reloaded, v);
    ZP_FUZZ_CHECK(got == expected,
                  Describe(text, "column value " + std::to_string(v) + " reads back as " +
                                     std::to_string(got) + " in " + Printable(saved)));
  }
  ZP_FUZZ_CHECK(Untouched(saved) == Untouched(text),
                Describe(text, "a save changed other lines: " + Printable(saved)));
  ZP_FUZZ_CHECK(SaveParamsToText(saved, wanted, separator, new_line) == saved,
                Describe(text, "a second save of the same values changed " + Printable(saved)));
  ZP_FUZZ_CHECK(ReadHolidaysFromText(saved).calendar == ReadHolidaysFromText(text).calendar,
                Describe(text, "a save changed the calendar: " + Printable(saved)));
}

void CheckCalendar(std::string_view text) {
  const HolidayCalendar calendar = ReadHolidaysFromText(text).calendar;
  const std::unique_ptr<CalendarBits> bits = CompileCalendar(calendar);
  if (!bits) return;
  std::vector<std::int64_t> days;
  for (std::int32_t d : calendar.Holidays) days.push_back(d);
  for (std::int32_t d : calendar.Workdays) days.push_back(d);
  for (const auto& [month, day] : calendar.EveryYear) {
    for (std::int64_t year : {1900, 2024, 2025, 2299}) {
      if (day <= DaysInMonth(year, month)) days.push_back(DayNumberOf({year, month, day}));
    }
  }
  for (std::int64_t center : days) {
    for (std::int64_t d = center - 1; d <= center + 1; ++d) {
      const auto day = static_cast<std::int32_t>(d);
      ZP_FUZZ_CHECK(IsWeekendInBits(day, [&](std::size_t i) { return bits->Words[i]; }) ==
                        IsWeekendUnder(calendar, day),
                    Describe(text, "the compiled calendar and the rule differ on day " +
                                       std::to_string(day)));
    }
  }
}

}  // namespace
}  // namespace zp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zp::fuzz::CheckLookupsAgreeWithEntries(text);
  zp::fuzz::CheckCalendar(text);
  const zp::test::HostFpuState host = zp::fuzz::RandomHostState(data, size);
  for (const char separator : {'.', ','}) {
    zp::TTariffParams loaded;
    zp::fuzz::CheckLoad(text, separator, loaded);
    const zp::TTariffParams under_host = zp::fuzz::UnderHostState(host, [&] {
      zp::TTariffParams params;
      zp::LoadParamsFromText(text, separator, params);
      return params;
    });
    ZP_FUZZ_CHECK(std::string_view(under_host.Col1label) == loaded.Col1label &&
                      std::string_view(under_host.Col2label) == loaded.Col2label &&
                      under_host.TimeBoundary1 == loaded.TimeBoundary1 &&
                      under_host.TimeBoundary2 == loaded.TimeBoundary2 &&
                      under_host.TimeBoundary3 == loaded.TimeBoundary3 &&
                      under_host.RoundPeriod == loaded.RoundPeriod &&
                      std::memcmp(under_host.Area, loaded.Area, sizeof loaded.Area) == 0,
                  zp::fuzz::Describe(text, "a load under a host state reads other values"));
    zp::fuzz::CheckSave(text, separator, loaded, host);
  }
  return 0;
}

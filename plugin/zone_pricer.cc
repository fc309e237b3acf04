// The three exports. Each one unpacks what the host passed, calls C++ that
// returns values, and writes the result back; nothing thrown inside ever
// reaches the host. Each one runs in the plug-in's own floating-point state
// and gives the host back its own.
#include "plugin/export.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "paramdlg/edit_params.h"
#include "platform/platform.h"
#include "plugin/call_record.h"
#include "plugin/fpu_guard.h"
#include "plugin/tariff_store.h"
#include "settings/settings_path.h"
#include "settings/tariff_file.h"
#include "tariff/calc_call_price.h"
#include "tariff/column_values.h"

namespace zp {
namespace {

// Module state, zero-filled when the library is loaded.
char ParamsFileName[kMaxSettingsPathBytes + 1];  // empty until Init names a usable path
std::string ParamsFileProblem;                   // why ParamsFileName is empty, for the save error
ColumnValueSet UnreadValues;   // values in the file that did not read at the last Init
UnreadValueTexts UnreadTexts;  // their texts and lines, for the dialog's marks
bool TitlesUtf8 = false;       // the file of the last Init had a UTF-8 or UTF-16 byte-order mark
std::mutex ParamsFileMutex;    // guards the five above
TariffStore Params;

struct SavePath {
  std::string path;     // empty when there is nowhere to save
  std::string problem;  // then: what to tell the operator instead of a path
};

SavePath CurrentSavePath() {
  std::lock_guard<std::mutex> lock(ParamsFileMutex);
  if (ParamsFileName[0] != '\0') return {ParamsFileName, {}};
  if (!ParamsFileProblem.empty()) return {{}, ParamsFileProblem};
  return {{}, std::string(kSettingsFileName) + " (no settings folder: Init has not been called)"};
}

// What the last Init's load found that the dialog and the save need.
struct LoadedFile {
  ColumnValueSet unread;
  bool utf8_bom = false;
  UnreadValueTexts unread_texts;
};

LoadedFile CurrentLoadedFile() {
  std::lock_guard<std::mutex> lock(ParamsFileMutex);
  return {UnreadValues, TitlesUtf8, UnreadTexts};
}

// The text and line of every column value that did not read.
UnreadValueTexts UnreadTextsOf(const LoadReport& report) {
  UnreadValueTexts texts;
  for (int column = 1; column <= kColumnCount; ++column) {
    for (int f = 0; f < kFieldsPerColumn; ++f) {
      const auto field = static_cast<ColumnField>(f);
      const KeyReading& reading = report.keys[ColumnValueKey(column, field)];
      if (reading.outcome != KeyOutcome::kUnreadable || !reading.found) continue;
      texts[ColumnValueIndex(column, field)] = UnreadValueText{*reading.found, reading.line};
    }
  }
  return texts;
}

// Keeps `path` as the file a save writes; one that does not fit
// (SettingsPathFits) is kept as none, with the reason for the save error.
void RememberSavePath(const std::string& path, const LoadedFile& loaded) {
  std::string problem;
  if (!SettingsPathFits(path)) {
    problem =
        path + " (the path is longer than " + std::to_string(kMaxSettingsPathBytes) + " bytes)";
  }
  std::lock_guard<std::mutex> lock(ParamsFileMutex);
  std::memset(ParamsFileName, 0, sizeof ParamsFileName);
  if (problem.empty()) std::memcpy(ParamsFileName, path.data(), path.size());
  ParamsFileProblem = std::move(problem);
  UnreadValues = loaded.unread;
  UnreadTexts = loaded.unread_texts;
  TitlesUtf8 = loaded.utf8_bom;
}

// Values the operator has confirmed hold what the operator typed, not a
// default, from now on.
void ForgetUnread(const ColumnValueSet& confirmed) {
  std::lock_guard<std::mutex> lock(ParamsFileMutex);
  UnreadValues &= ~confirmed;
  for (std::size_t i = 0; i < UnreadTexts.size(); ++i) {
    if (confirmed[i]) UnreadTexts[i].reset();
  }
}

// The calendar's counts as the dialog shows them.
void CountCalendar(const HolidayCalendar& calendar, TTariffParams& params) {
  constexpr std::size_t kMost = INT16_MAX;
  params.HolidayCount = static_cast<std::int16_t>(std::min(calendar.HolidayCount(), kMost));
  params.WorkdayCount = static_cast<std::int16_t>(std::min(calendar.WorkdayCount(), kMost));
}

void InitFrom(const char* folder) {
  const std::string path = SettingsFilePath(folder ? folder : "", platform::PathDelimiter());
  TTariffParams loaded{};
  std::unique_ptr<CalendarBits> calendar;
  if (SettingsPathFits(path)) {
    const LoadReport report = LoadParamsWithReport(path, loaded);
    calendar = CompileCalendar(report.holidays.calendar);
    CountCalendar(report.holidays.calendar, loaded);
    RememberSavePath(path,
                     {UnreadColumnValues(report.keys), report.utf8_bom, UnreadTextsOf(report)});
  } else {
    // No file of that name is read; a later save fails instead of writing
    // elsewhere.
    LoadParamsFromText({}, platform::DecimalSeparator(), loaded);
    RememberSavePath(path, {});
  }
  // Without a calendar of its own, the tariff gets that of Saturdays and
  // Sundays: the same weekend, and pricing always takes the same path.
  Params.Publish(loaded, calendar ? calendar.get() : &SaturdaysAndSundays());
}

constexpr std::int32_t kSetParamsDone = 0;
constexpr std::int32_t kSetParamsNoDialog = 1;
constexpr std::int32_t kSetParamsSaveFailed = 2;

std::int32_t EditAndSave() {
  TTariffParams edited = Params.Read();
  const LoadedFile loaded = CurrentLoadedFile();
  ColumnValueSet changed;
  switch (EditParams(edited, loaded.utf8_bom, loaded.unread_texts, changed)) {
    case EditOutcome::kUnavailable:
      return kSetParamsNoDialog;
    case EditOutcome::kCancelled:
      return kSetParamsDone;
    case EditOutcome::kConfirmed:
      break;
  }
  // A value whose text did not read holds its default, and its cell showed
  // that default: unless the operator typed over it, saving it would replace
  // the text in the file (most often a decimal written under another
  // separator) with the default. Such a value keeps its line and its default.
  const ColumnValueSet left_alone = loaded.unread & ~changed;
  ForgetUnread(changed);
  // Only the column values are the dialog's; the rest may have been reloaded
  // by an Init while the dialog was open.
  TTariffParams confirmed{};
  Params.Update([&](TTariffParams& params) {
    for (int column = 1; column <= kColumnCount; ++column) {
      for (int field = 0; field < kFieldsPerColumn; ++field) {
        const auto which = static_cast<ColumnField>(field);
        if (left_alone[ColumnValueIndex(column, which)]) continue;
        ColumnValue(params.Area[column - 1], which) = ColumnValue(edited.Area[column - 1], which);
      }
    }
    confirmed = params;
  });
  const SavePath target = CurrentSavePath();
  const SaveResult saved =
      target.path.empty()
          ? SaveFailure(target.problem, std::make_error_code(std::errc::no_such_file_or_directory))
          : SaveParams(target.path, confirmed, left_alone);
  if (saved.ok) return kSetParamsDone;
  ShowSaveError(saved.message, saved.cause);
  // Last, so that nothing the message box did overwrites it.
  platform::SetSystemError(saved.cause);
  return kSetParamsSaveFailed;
}

}  // namespace
}  // namespace zp

extern "C" {

ZP_EXPORT std::int32_t ZP_STDCALL CalcPrice(void* Call, const double* ZoneMark) {
  if (Call == nullptr) return 0;
  // Pricing runs on the x87 and does no SSE arithmetic.
  const zp::X87Guard fpu;
  auto* record = static_cast<unsigned char*>(Call);
  double zone_mark = 0.0;
  if (ZoneMark != nullptr) std::memcpy(&zone_mark, ZoneMark, sizeof zone_mark);
  const zp::PricingRead read =
      zp::Params.ReadForPricing(zp::ReadInt32LE(record + zp::TCallRecord::kCallDay));
  const double cost = zp::CalcCallPriceInFixedFpuState(
      zp::ReadInt32LE(record + zp::TCallRecord::kCallStartTime),
      zp::ReadInt32LE(record + zp::TCallRecord::kCallDuration), read.Params,
      read.Weekend ? zp::DayKind::kWeekend : zp::DayKind::kWeekday, zone_mark);
  zp::WriteDoubleLE(record + zp::TCallRecord::kCallCost, cost);
  return 0;
}

ZP_EXPORT std::int32_t ZP_STDCALL SetParams(std::int32_t /*Reserved*/) {
  const zp::FpuGuard fpu;
  try {
    return zp::EditAndSave();
  } catch (...) {
    // Out of memory is all that can get here; the tariff in force is whole.
    zp::platform::SetSystemError(std::make_error_code(std::errc::not_enough_memory));
    return zp::kSetParamsSaveFailed;
  }
}

ZP_EXPORT std::int32_t ZP_STDCALL Init(const char* Folder, std::int32_t /*Reserved*/) {
  const zp::FpuGuard fpu;
  try {
    zp::InitFrom(Folder);
  } catch (...) {
    // Out of memory while loading: the previous tariff stays in force.
  }
  return 0;
}

}  // extern "C"

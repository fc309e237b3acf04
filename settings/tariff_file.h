// The tariff settings file: which keys hold which fields of `TTariffParams`,
// how each is read with its default, and how the column values are written
// back. The text-level functions do the work; the file-level ones only add
// the platform's file access and decimal separator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "platform/file_system.h"
#include "platform/platform.h"
#include "settings/file_encoding.h"
#include "settings/holidays_section.h"
#include "tariff/column_values.h"
#include "tariff/tariff_params.h"

namespace zp {

// What became of one key during a load.
enum class KeyOutcome {
  kRead,        // the value was used as written (a title may have been cut to its first 255 bytes)
  kMissing,     // no such key (or section, or file): the default was used
  kUnreadable,  // present, but not in the key's notation: the default was used
  kReplaced,    // readable, but not acceptable (a `RoundPeriod` of 0 or less): the default was used
};

// "read", "missing", "unreadable" or "replaced".
const char* KeyOutcomeName(KeyOutcome outcome);

// The value a field received: text for titles, an integer for boundaries and
// `RoundPeriod`, a double for marks and prices.
using KeyValue = std::variant<std::string, std::int32_t, double>;

struct KeyReading {
  std::string_view section;          // e.g. "Area1"; refers to static storage
  std::string_view key;              // e.g. "MarkPrice"; refers to static storage
  std::optional<std::string> found;  // the value's text as the INI reader delivers it
  // The 1-based line the key was read from, also a line without '=' (then
  // `found` is empty); 0 when the text holds no such key.
  std::size_t line = 0;
  KeyOutcome outcome = KeyOutcome::kMissing;
  KeyValue used;  // exactly what was stored into the field
};

// The keys a load reads, by name. Their order is that of every listing of
// them (the tool's report, its JSON): [Parameters] Col1label, Col2label,
// TimeBoundary1..3; MarkPrice, PriceWE, Price1..3 of [Area1], then of
// [Area2]; [Parameters] RoundPeriod.
enum class LoadedKey : std::size_t {
  kCol1label,
  kCol2label,
  kTimeBoundary1,
  kTimeBoundary2,
  kTimeBoundary3,
  kArea1MarkPrice,
  kArea1PriceWE,
  kArea1Price1,
  kArea1Price2,
  kArea1Price3,
  kArea2MarkPrice,
  kArea2PriceWE,
  kArea2Price1,
  kArea2Price2,
  kArea2Price3,
  kRoundPeriod,
};
inline constexpr std::size_t kLoadedKeyCount = 16;

// The key that holds column value `field` of `column` (1 or 2).
constexpr LoadedKey ColumnValueKey(int column, TColumnField field) {
  return static_cast<LoadedKey>(static_cast<std::size_t>(LoadedKey::kArea1MarkPrice) +
                                static_cast<std::size_t>(ColumnValueIndex(column, field)));
}

// TimeBoundary1, 2 or 3 for `boundary` 0, 1 or 2.
constexpr LoadedKey TimeBoundaryKey(int boundary) {
  return static_cast<LoadedKey>(static_cast<std::size_t>(LoadedKey::kTimeBoundary1) +
                                static_cast<std::size_t>(boundary));
}

// One `T` for each loaded key, reached by the key's name; iterates in the
// order of LoadedKey.
template <typename T>
struct PerLoadedKey {
  std::array<T, kLoadedKeyCount> items{};

  T& operator[](LoadedKey key) { return items[static_cast<std::size_t>(key)]; }
  const T& operator[](LoadedKey key) const { return items[static_cast<std::size_t>(key)]; }
  auto begin() { return items.begin(); }
  auto end() { return items.end(); }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
};

// Every LoadedKey, in order.
inline constexpr std::array<LoadedKey, kLoadedKeyCount> kAllLoadedKeys = [] {
  std::array<LoadedKey, kLoadedKeyCount> all{};
  for (std::size_t i = 0; i < kLoadedKeyCount; ++i) all[i] = static_cast<LoadedKey>(i);
  return all;
}();

// One reading per key. Those a load returns all name their key (section and
// key set), whatever became of it.
using KeyReadings = PerLoadedKey<KeyReading>;

struct LoadReport {
  platform::ReadStatus file = platform::ReadStatus::kMissing;  // kUnreadable loads as an empty file
  FileEncoding encoding = FileEncoding::kSingleByte;           // of the file's bytes
  bool odd_byte = false;  // UTF-16 with an odd number of bytes (the last one is not read)
  // The text loaded starts with a UTF-8 byte-order mark (the file's own, or
  // the one a UTF-16 file's mark becomes): its titles are UTF-8.
  bool utf8_bom = false;
  // The text loaded when kOk, else empty: the file's bytes, or a UTF-16
  // file's text as UTF-8 (see SettingsText), line for line the file's.
  std::string text;
  KeyReadings keys;
  HolidayReading holidays;  // the [Holidays] section, and the calendar it gives
};

// The column values whose key is present but did not read (kUnreadable), so
// that they hold their default rather than what the file says.
ColumnValueSet UnreadColumnValues(const KeyReadings& readings);

// Assigns every field of `params` from settings text, decimals read with
// `separator`; never fails. Missing and unreadable keys give their defaults:
// titles "?", boundaries 0, marks and prices 0, `RoundPeriod` 60 (and 60 for
// a value of 0 or less). A title keeps its first 255 bytes; a title present
// with an empty value loads as "". A decimal too large for a double loads as
// 0, as unreadable. Returns what became of each key. Pure; any thread.
KeyReadings LoadParamsFromText(std::string_view text, char separator, TTariffParams& params);

// Reads the file through `files` and loads it as LoadParamsFromText
// does with the platform's decimal separator, and its calendar into the
// report's `holidays`; a missing or unreadable file loads as empty text. A
// UTF-16 file with a byte-order mark is read as its
// text (DecodeSettingsFile), as the private-profile functions read it.
// Never throws: should memory run out, `Params` gets every default and the
// report says the file was unreadable. Call it from one thread at a time per
// `Params`.
LoadReport LoadParamsWithReport(const std::string& FileName, TTariffParams& Params,
                                platform::FileSystem& files = platform::SystemFileSystem());

// LoadParamsWithReport without the report.
void LoadParams(const std::string& FileName, TTariffParams& Params);

// Returns `text` with the ten column values of `params` written into
// [Area1] and [Area2] (MarkPrice, PriceWE, Price1, Price2, Price3 of column
// 1, then of column 2), decimals written with `separator`. The values in
// `left_alone` are not written at all: their lines (or their absence) stay
// byte for byte as they are, and so does every value whose text in `text`
// already reads (with `separator`) as the number to be saved, whatever its
// number of digits. All other lines stay as they are; see
// WriteIniValues for where new keys and sections go and for `new_line`.
// Pure; any thread.
std::string SaveParamsToText(std::string_view text, const TTariffParams& params, char separator,
                             std::string_view new_line, const ColumnValueSet& left_alone = {});

struct SaveResult {
  bool ok = true;
  std::string message;  // when !ok: UnableToWriteMessage(FileName), all the operator is shown
  // When !ok, why: the system's error as the failing step returned it
  // (std::errc::not_enough_memory when memory ran out), and its text as the
  // system words it (cause.message(); may be empty when memory ran out).
  std::error_code cause;
  std::string cause_text;
};

// Writes the ten column values, but for those in `left_alone` (as
// SaveParamsToText), into the file, creating it when it does not exist, and
// replaces the file in one step: the file holds either its old text or the
// new one. The file keeps its encoding: a UTF-16 file is written back in
// UTF-16 of its byte order with its byte-order mark, every line not written
// byte for byte as it was (see RewriteSettingsFile). Fails, leaving the
// file as it was, when the file exists but cannot be read (never overwrite
// what could not be read), cannot be written or replaced, or memory runs
// out. The file is read and replaced through `files`. Never throws.
SaveResult SaveParams(const std::string& FileName, const TTariffParams& Params,
                      const ColumnValueSet& left_alone = {},
                      platform::FileSystem& files = platform::SystemFileSystem());

// The save of SaveParams with any edit of the text: reads the file (a
// missing one as empty text), decodes it (DecodeSettingsFile), hands the
// text to `edit`, encodes what it returns in the file's own encoding
// (EncodeSettingsText) and replaces the file with it as SaveParams does,
// failing as it does. When the edit changes nothing the file is not touched
// at all. `edit` may throw std::bad_alloc, which fails the save. Never
// throws otherwise.
SaveResult RewriteSettingsFile(const std::string& FileName,
                               const std::function<std::string(std::string_view)>& edit,
                               platform::FileSystem& files = platform::SystemFileSystem());

// A failed SaveResult for `file_name`, with `cause` and its text.
SaveResult SaveFailure(std::string_view file_name, std::error_code cause);

// "Unable to write to <file_name>".
std::string UnableToWriteMessage(std::string_view file_name);

}  // namespace zp

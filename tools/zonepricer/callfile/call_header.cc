#include "tools/zonepricer/callfile/call_header.h"

#include <string>
#include <vector>

#include "settings/text_bytes.h"
#include "tools/zonepricer/system/messages.h"

namespace zp::tool {
namespace {

enum class ColumnKind { kDate, kStart, kDuration, kZone, kCost };
constexpr int kColumnKinds = 5;

// The names a header may give each column, small letters, as
// FoldedColumnName leaves them. A Russian name of the four read columns makes
// the added cost column Russian too.
struct ColumnName {
  ColumnKind kind;
  std::string_view name;   // folded
  std::string_view shown;  // as messages name it
  bool russian;
};
constexpr ColumnName kColumnNames[] = {
    {ColumnKind::kDate, "date", "date", false},
    {ColumnKind::kDate, "дата", "Дата", true},
    {ColumnKind::kStart, "start", "start", false},
    {ColumnKind::kStart, "время", "Время", true},
    {ColumnKind::kStart, "начало", "Начало", true},
    {ColumnKind::kDuration, "duration", "duration", false},
    {ColumnKind::kDuration, "длительность", "Длительность", true},
    {ColumnKind::kDuration, "продолжительность", "Продолжительность", true},
    {ColumnKind::kZone, "zone", "zone", false},
    {ColumnKind::kZone, "зона", "Зона", true},
    {ColumnKind::kZone, "метка зоны", "Метка зоны", true},
    {ColumnKind::kCost, "cost", "cost", false},
    {ColumnKind::kCost, "стоимость", "Стоимость", true},
};

// Appends the code point `c` (below U+0800) as UTF-8.
void AppendSmallCodePoint(std::string& out, unsigned c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A column's name as UTF-8 with its Latin and Cyrillic capitals made small,
// so that "ДАТА", "Дата" and "дата" are one name, in UTF-8 or Windows-1251
// alike (a name that is no UTF-8 is read as Windows-1251, whatever the
// system's code page: the spreadsheets that write such files are Russian).
std::string FoldedColumnName(std::string_view name) {
  std::string out;
  out.reserve(name.size() * 2);
  const bool utf8 = IsValidUtf8(name);
  for (std::size_t i = 0; i < name.size();) {
    const unsigned char b = static_cast<unsigned char>(name[i]);
    unsigned c = b;
    if (!utf8) {
      c = b >= 0xC0 ? 0x0410 + (b - 0xC0) : b == 0xA8 ? 0x0401 : b == 0xB8 ? 0x0451 : b;
      ++i;
    } else {
      const std::size_t length = Utf8SequenceLength(name.substr(i));
      if (length > 2) {  // no Latin or Cyrillic letter
        out.append(name.substr(i, length));
        i += length;
        continue;
      }
      if (length == 2) c = ((b & 0x1F) << 6) | (static_cast<unsigned char>(name[i + 1]) & 0x3F);
      i += length;
    }
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c >= 0x0410 && c <= 0x042F) c += 0x20;  // А..Я
    if (c == 0x0401) c = 0x0451;                // Ё
    AppendSmallCodePoint(out, c);
  }
  return out;
}

}  // namespace

std::optional<CallColumns> ParseHeader(std::string_view record, const CsvDialect& dialect,
                                       std::string& error) {
  const auto raw = SplitFields(record, dialect.delimiter);
  std::vector<std::string_view> names(raw.size());
  std::vector<std::string> scratch(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (!FieldValue(raw[i], scratch[i], names[i])) names[i] = TrimBlanks(raw[i]);
  }
  std::vector<std::string> folded(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) folded[i] = FoldedColumnName(names[i]);
  CallColumns columns;
  columns.count = names.size();
  std::size_t* const slots[kColumnKinds] = {&columns.date, &columns.start, &columns.duration,
                                            &columns.zone, &columns.cost};
  bool found[kColumnKinds] = {};
  // A file's first column of a kind counts, whichever of its names it has.
  for (std::size_t i = 0; i < folded.size(); ++i) {
    for (const ColumnName& row : kColumnNames) {
      const int kind = static_cast<int>(row.kind);
      if (found[kind] || folded[i] != row.name) continue;
      *slots[kind] = i;
      found[kind] = true;
      if (row.russian && row.kind != ColumnKind::kCost) columns.russian = true;
      if (row.russian && !IsValidUtf8(names[i])) columns.single_byte = true;
    }
  }
  for (int kind = 0; kind < static_cast<int>(ColumnKind::kCost); ++kind) {
    if (found[kind]) continue;
    std::string known;
    for (const ColumnName& row : kColumnNames) {
      if (static_cast<int>(row.kind) != kind) continue;
      if (!known.empty()) known += Tr(" or ");
      // A column's name, quoted as the language quotes.
      known += FormatMessageText(Tr("\"{1}\""), {row.shown});
    }
    error =
        FormatMessageText(Tr("the header has no {1} column (expected date,start,duration,zone or "
                             "Дата,Время,Длительность,Зона)"),
                          {known});
    return std::nullopt;
  }
  return columns;
}

std::string_view CostColumnName(const CallColumns& columns) {
  if (!columns.russian) return "cost";
  // "Стоимость" in the bytes of the header it is added to.
  return columns.single_byte ? std::string_view("\xD1\xF2\xEE\xE8\xEC\xEE\xF1\xF2\xFC")
                             : std::string_view("Стоимость");
}

}  // namespace zp::tool

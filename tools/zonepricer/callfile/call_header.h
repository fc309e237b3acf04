// The header of a call file: which column holds which value, found by the
// columns' English or Russian names, and the name of the cost column a
// priced file gets. Text in, values out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tools/zonepricer/callfile/csv_reader.h"

namespace zp::tool {

// Where each of the four columns is in a row, found from the header line.
struct CallColumns {
  std::size_t date = 0, start = 0, duration = 0, zone = 0;
  std::size_t count = 0;         // columns in the header
  std::size_t cost = kNoColumn;  // a cost column of an already priced file
  bool russian = false;          // a read column has a Russian name
  bool single_byte = false;      // ... written in Windows-1251 rather than UTF-8

  static constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
};

// The header must name the four columns, in English or in Russian (any order,
// any case, blanks around names allowed, names may be quoted; Russian names in
// UTF-8 or Windows-1251):
//   date      Дата
//   start     Время, Начало
//   duration  Длительность, Продолжительность
//   zone      Зона, Метка зоны
//   cost      Стоимость (optional: the column a priced file already has)
// Other columns are carried along. Returns nullopt and sets `error`
// otherwise. Reads one record of the file's dialect.
std::optional<CallColumns> ParseHeader(std::string_view record, const CsvDialect& dialect,
                                       std::string& error);

// The name of the cost column added to a header that has none: "cost", or
// "Стоимость" (in the header's own encoding) when it names a column in Russian.
std::string_view CostColumnName(const CallColumns& columns);

}  // namespace zp::tool

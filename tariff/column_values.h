// The ten column values: the numbers of TTariffParams that the parameters
// dialog edits and that the settings file's [Area1] and [Area2] hold.
#pragma once

#include <bitset>

#include "tariff/tariff_params.h"

namespace zp {

// Where a value stands within its column, in the order the settings file
// lists a column's keys (MarkPrice, PriceWE, Price1, Price2, Price3).
enum class ColumnField { kMarkPrice = 0, kPriceWE = 1, kPrice1 = 2, kPrice2 = 3, kPrice3 = 4 };

inline constexpr int kFieldsPerColumn = 2 + kPeriodCount;
inline constexpr int kColumnValueCount = kColumnCount * kFieldsPerColumn;

// A set of column values, bit ColumnValueIndex(column, field) for each.
using ColumnValueSet = std::bitset<kColumnValueCount>;

// The value's number, 0..9: column 1's five values, then column 2's.
// `column` is 1 or 2.
constexpr int ColumnValueIndex(int column, ColumnField field) {
  return (column - 1) * kFieldsPerColumn + static_cast<int>(field);
}

// The field of Price[period] (period 0..2, as stored).
constexpr ColumnField PriceField(int period) {
  return static_cast<ColumnField>(static_cast<int>(ColumnField::kPrice1) + period);
}

// The field of `area` that `field` names.
constexpr double& ColumnValue(TAreaTariff& area, ColumnField field) {
  switch (field) {
    case ColumnField::kMarkPrice:
      return area.MarkPrice;
    case ColumnField::kPriceWE:
      return area.PriceWE;
    default:
      return area.Price[static_cast<int>(field) - static_cast<int>(ColumnField::kPrice1)];
  }
}

constexpr double ColumnValue(const TAreaTariff& area, ColumnField field) {
  return ColumnValue(const_cast<TAreaTariff&>(area), field);  // only read
}

}  // namespace zp

// Two tariffs compared field by field, each field its own expectation, so
// that a failure names the field that differs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tariff/tariff_params.h"

namespace zp::test {

// The fields beside the columns: the titles, the boundaries and the step.
inline void ExpectSameNonColumnFields(const TTariffParams& got, const TTariffParams& want) {
  EXPECT_STREQ(got.Col1label, want.Col1label);
  EXPECT_STREQ(got.Col2label, want.Col2label);
  EXPECT_EQ(got.TimeBoundary1, want.TimeBoundary1);
  EXPECT_EQ(got.TimeBoundary2, want.TimeBoundary2);
  EXPECT_EQ(got.TimeBoundary3, want.TimeBoundary3);
  EXPECT_EQ(got.RoundPeriod, want.RoundPeriod);
}

// Every field: those beside the columns, then each column's values.
inline void ExpectSameTariff(const TTariffParams& got, const TTariffParams& want) {
  ExpectSameNonColumnFields(got, want);
  for (int c = 0; c < kColumnCount; ++c) {
    SCOPED_TRACE("column " + std::to_string(c + 1));
    EXPECT_EQ(got.Area[c].MarkPrice, want.Area[c].MarkPrice);
    EXPECT_EQ(got.Area[c].PriceWE, want.Area[c].PriceWE);
    for (int p = 0; p < kPeriodCount; ++p) EXPECT_EQ(got.Area[c].Price[p], want.Area[c].Price[p]);
  }
}

}  // namespace zp::test

// What pricing under a host's floating-point state must give, bit for bit,
// for the Linux and the Windows end-to-end tests alike. `Fixture` is a test
// fixture with InitUnderHostState(settings) and PriceUnderHostState(day,
// start, duration, zone), each calling the export under the host's state and
// checking what it leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "tests/cases/fpu_cases.h"
#include "tests/cases/pricing_cases.h"

namespace zp::test {

inline std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Decimals read exactly, and zone marks written as decimals still match.
template <typename Fixture>
void ExpectDecimalMarkCosts(Fixture& host) {
  for (const TDecimalMarkCase& c : kDecimalMarkCases) {
    SCOPED_TRACE(c.Name);
    host.InitUnderHostState(DecimalMarkSettings(c));
    const double cost = host.PriceUnderHostState(kDecimalMarkCallDay, kDecimalMarkCallStart,
                                                 kDecimalMarkCallDuration, c.Mark);
    EXPECT_EQ(Bits(cost), Bits(kDecimalMarkCallCost)) << cost;
  }
}

// The shared pricing cases cost what they cost under the default state.
template <typename Fixture>
void ExpectSharedCaseCosts(Fixture& host) {
  const char* loaded = nullptr;
  for (const PricingCase& c : kPricingCases) {
    SCOPED_TRACE(c.name);
    if (c.settings != loaded) host.InitUnderHostState(c.settings);
    loaded = c.settings;
    const double cost = host.PriceUnderHostState(c.day, c.start, c.duration, c.zone);
    EXPECT_EQ(Bits(cost), Bits(c.cost)) << cost << " instead of " << c.cost;
  }
}

// Overflow on the way (of the 64-bit hundredths, then of the double) is
// masked inside and never reaches a host that unmasks it.
template <typename Fixture>
void ExpectOverflowingCost(Fixture& host) {
  host.InitUnderHostState(kOverflowingIni);
  const double cost = host.PriceUnderHostState(kWednesday, 8 * 3600, kOverflowingDuration, 1.5);
  EXPECT_EQ(Bits(cost), Bits(kOverflowingCost)) << cost;
}

}  // namespace zp::test

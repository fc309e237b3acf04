// What pricing under a host's floating-point state must give, bit for bit,
// for the Linux and the Windows end-to-end tests alike. `Fixture` is a test
// fixture with InitUnderHostState(settings) and PriceUnderHostState(day,
// start, duration, zone), each calling the export under the host's state and
// checking what it leaves behind; InitUnderHostState returns what it left,
// AfterLastPrice() gives what the last PriceUnderHostState left.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "tests/cases/fpu_cases.h"
#include "tests/cases/pricing_cases.h"
#include "tests/support/example_tariff.h"
#include "tests/support/host_fpu_state.h"

namespace zp::test {

inline std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Decimals read exactly, and zone marks written as decimals still match.
template <typename Fixture>
void ExpectDecimalMarkCosts(Fixture& host) {
  for (const DecimalMarkCase& c : kDecimalMarkCases) {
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

// MXCSR's exception flags, and how far above them its masks lie.
inline constexpr std::uint32_t kMxcsrFlags = 0x3F;
inline constexpr int kMxcsrMaskShift = 7;
// MXCSR's inexact flag.
inline constexpr std::uint32_t kMxcsrInexact = 0x20;

// The flags Init raises inside on the example settings are the host's sticky
// record where the host masks them: they are left set beside the host's own
// control bits (0x9F80 comes back 0x9FA0 where `raised` is inexact), and
// those the host unmasks are cleared. `raised` is what the build's Init
// raises in SSE under the default state.
template <typename Fixture>
void ExpectMaskedSseFlagsLeftSet(Fixture& host, const HostFpuState& state, std::uint32_t raised) {
  const FpuAfterCall after = host.InitUnderHostState(kExampleTariffIni);
  const std::uint32_t masked = (state.Mxcsr >> kMxcsrMaskShift) & kMxcsrFlags;
  const std::uint32_t expected = state.Mxcsr | (raised & masked);
  EXPECT_EQ(after.Mxcsr, expected)
      << std::hex << "MXCSR 0x" << after.Mxcsr << " instead of 0x" << expected;
}

// The x87 the same way: the overflowing call raises inexact on the way, with
// overflow (whose flags the host's unmasking clears, as WhatChanged checks).
// A host that masks inexact finds it set afterwards, also where it unmasks
// overflow.
template <typename Fixture>
void ExpectMaskedX87FlagsLeftSet(Fixture& host, const HostFpuState& state) {
  constexpr std::uint16_t kX87Inexact = 0x20;
  host.InitUnderHostState(kOverflowingIni);
  host.PriceUnderHostState(kWednesday, 8 * 3600, kOverflowingDuration, 1.5);
  const bool masked = (state.X87Control & kX87Inexact) != 0;
  EXPECT_EQ((host.AfterLastPrice().X87Status & kX87Inexact) != 0, masked)
      << std::hex << "x87 status 0x" << host.AfterLastPrice().X87Status;
}

}  // namespace zp::test

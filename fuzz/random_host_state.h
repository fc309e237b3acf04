// Runs code of the plug-in as an export does, under a host floating-point
// state picked from the input: any x87 precision, rounding and exception
// masks, any MXCSR rounding, masks, FTZ and DAZ. The result must be what the
// default state gives, and the host's state must come back whole. x86 only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "plugin/fpu_guard.h"
#include "tests/support/host_fpu_state.h"

namespace zp::fuzz {

// A host state made from the input's bytes (FNV-1a), so that a saved input
// replays under the same state.
inline test::HostFpuState RandomHostState(const std::uint8_t* data, std::size_t size) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001B3u;
  constexpr std::uint16_t kPrecisions[] = {0x0000, 0x0200, 0x0300};  // 24, 53, 64 bits
  const auto x87 = static_cast<std::uint16_t>((hash & 0x3F) | 0x40 | kPrecisions[(hash >> 6) % 3] |
                                              (((hash >> 8) & 3) << 10));
  // Masks, rounding, DAZ and FTZ; no flags.
  const auto mxcsr = static_cast<std::uint32_t>((hash >> 16) & 0xFFC0);
  return {"random", x87, mxcsr};
}

// `run()` inside the plug-in's guard, entered from `state`.
template <typename TRun>
auto UnderHostState(const test::HostFpuState& state, TRun run) {
  decltype(run()) result{};
  const test::FpuAfterCall after = test::CallUnderHostState(state, [&] {
    const FpuGuard fpu;
    result = run();
  });
  const std::string changed = test::WhatChanged(state, after);
  char what[64];
  std::snprintf(what, sizeof what, "host state x87 %04X, MXCSR %04X: ", state.X87Control,
                state.Mxcsr);
  ZP_FUZZ_CHECK(changed.empty(), what + changed);
  return result;
}

}  // namespace zp::fuzz

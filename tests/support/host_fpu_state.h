// Floating-point states a host may leave the x87 and SSE units in, and a way
// to call into the plug-in under one of them and see what it left behind.
// x86 only (32- and 64-bit); header-only, for the Linux and the Windows tests.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/fpu_instructions.h"

namespace zp::test {

// x87 control word: exception masks in bits 0-5, precision in 8-9 (00 is 24
// bits, 10 is 53, 11 is 64), rounding in 10-11. MXCSR: flags in bits 0-5,
// DAZ bit 6, masks 7-12, rounding 13-14, FTZ bit 15.
struct THostFpuState {
  const char* Name;
  std::uint16_t X87Control;
  std::uint32_t Mxcsr;
};

inline constexpr std::uint16_t kDefaultX87Control = 0x037F;
inline constexpr std::uint32_t kDefaultMxcsr = 0x1F80;

inline constexpr THostFpuState kHostFpuStates[] = {
    {"default", kDefaultX87Control, kDefaultMxcsr},
    {"x87 at 24 bits", 0x007F, kDefaultMxcsr},
    {"x87 at 53 bits", 0x027F, kDefaultMxcsr},
    {"x87 at 53 bits rounding up", 0x0A7F, kDefaultMxcsr},
    {"x87 rounding down", 0x077F, kDefaultMxcsr},
    {"x87 rounding up", 0x0B7F, kDefaultMxcsr},
    {"x87 rounding toward zero", 0x0F7F, kDefaultMxcsr},
    {"SSE rounding down", kDefaultX87Control, 0x3F80},
    {"SSE rounding up", kDefaultX87Control, 0x5F80},
    {"SSE rounding toward zero", kDefaultX87Control, 0x7F80},
    {"SSE flush-to-zero", kDefaultX87Control, 0x9F80},
    {"SSE denormals-are-zero", kDefaultX87Control, 0x1FC0},
    // Delphi and Free Pascal: 53 bits; invalid, zero-divide and overflow
    // unmasked in both units.
    {"Pascal-family default", 0x1332, 0x1900},
    {"every exception unmasked", 0x0340, 0x0000},
    {"every exception unmasked, 53 bits toward zero, FTZ and DAZ", 0x0E40, 0xE040},
};

// The state's name with only its letters and digits, for a test's name.
inline std::string TestNameOf(const THostFpuState& state) {
  std::string name;
  for (const char* p = state.Name; *p != '\0'; ++p) {
    const char c = *p;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
  }
  return name;
}

// What an export left in the unit.
struct TFpuAfterCall {
  std::uint16_t X87Control;
  std::uint16_t X87Status;
  std::uint16_t X87Tags;  // 0xFFFF: every register empty
  std::uint32_t Mxcsr;
};

namespace fpu_detail {

inline void Set(std::uint16_t x87_control, std::uint32_t mxcsr) {
  // Flags cleared first: unmasking a pending one would raise it.
  ClearAllX87Exceptions();
  WriteX87Control(x87_control);
  WriteMxcsr(mxcsr);
}

inline TFpuAfterCall Observe() {
  TFpuAfterCall after;
  const TX87Environment environment = ReadX87Environment();
  after.X87Control = static_cast<std::uint16_t>(environment.Control);
  after.X87Status = static_cast<std::uint16_t>(environment.Status);
  after.X87Tags = static_cast<std::uint16_t>(environment.Tags);
  after.Mxcsr = ReadMxcsr();
  return after;
}

}  // namespace fpu_detail

// Runs `call` with the units in `state` and returns what it left there; the
// units are back in the default state afterwards. `call` must do no
// floating-point arithmetic of its own: it runs in the host's state, which
// may unmask exceptions.
template <typename TCall>
[[gnu::noinline]] TFpuAfterCall CallUnderHostState(const THostFpuState& state, TCall&& call) {
  fpu_detail::Set(state.X87Control, state.Mxcsr);
  call();
  const TFpuAfterCall after = fpu_detail::Observe();
  fpu_detail::Set(kDefaultX87Control, kDefaultMxcsr);
  return after;
}

// The unit as the host must find it after an export: its own control word and
// MXCSR control bits, no exception flag pending that the control word
// unmasks, an empty register stack. Empty when so, else what is wrong.
inline std::string WhatChanged(const THostFpuState& state, const TFpuAfterCall& after) {
  constexpr std::uint32_t kFlags = 0x3F;
  std::string problems;
  auto hex = [](std::uint32_t v) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) s += kDigits[(v >> shift) & 0xF];
    return s;
  };
  // Bit 6 of the control word is reserved and always reads as 1.
  const std::uint16_t control = state.X87Control | 0x40;
  if (after.X87Control != control) {
    problems += "x87 control word " + hex(after.X87Control) + " instead of " + hex(control) + "; ";
  }
  if ((after.X87Status & ~state.X87Control & kFlags) != 0 || (after.X87Status & 0x80) != 0) {
    problems += "x87 exception pending, status " + hex(after.X87Status) + "; ";
  }
  if (after.X87Tags != 0xFFFF || (after.X87Status & 0x3800) != 0) {
    problems += "x87 stack not empty, tags " + hex(after.X87Tags) + "; ";
  }
  if ((after.Mxcsr & ~kFlags) != (state.Mxcsr & ~kFlags)) {
    problems += "MXCSR " + hex(after.Mxcsr) + " instead of " + hex(state.Mxcsr) + "; ";
  }
  if ((after.Mxcsr & ~(state.Mxcsr >> 7) & kFlags & ~state.Mxcsr) != 0) {
    problems += "MXCSR flag set that the host unmasks: " + hex(after.Mxcsr) + "; ";
  }
  return problems;
}

}  // namespace zp::test

// The x86 instructions that read and set the floating-point units' control
// and status words, one inline function each: for the plug-in's fixed state
// and for the tests and fuzz targets that put the units into a host's state
// or look at what was left there. x86 only (32- and 64-bit).
#pragma once

#include <cstdint>

namespace zp {

inline std::uint16_t ReadX87Control() {
  std::uint16_t control;
  asm volatile("fnstcw %0" : "=m"(control));
  return control;
}

inline void WriteX87Control(std::uint16_t control) { asm volatile("fldcw %0" : : "m"(control)); }

inline std::uint16_t ReadX87Status() {
  std::uint16_t status;
  asm volatile("fnstsw %0" : "=m"(status));
  return status;
}

// Clears every x87 exception flag.
inline void ClearAllX87Exceptions() { asm volatile("fnclex"); }

// The 28-byte environment fnstenv stores in protected mode.
struct TX87Environment {
  std::uint32_t Control, Status, Tags, Rest[4];
};

// The x87 environment. fnstenv masks every exception as a side effect, so
// the environment is loaded back at once; the caller changes a copy.
inline TX87Environment ReadX87Environment() {
  TX87Environment environment;
  asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(environment) : : "memory");
  return environment;
}

inline void WriteX87Environment(const TX87Environment& environment) {
  asm volatile("fldenv %0" : : "m"(environment));
}

// Clears the exception flags in `flags` and the summary and busy bits,
// leaving every other flag as it is: fnclex would clear them all, and with
// them the host's sticky record of the flags it masks.
inline void ClearX87Exceptions(std::uint16_t flags) {
  constexpr std::uint32_t kSummaryAndBusy = 0x8080;
  TX87Environment environment = ReadX87Environment();
  environment.Status &= ~(flags | kSummaryAndBusy);
  WriteX87Environment(environment);
}

inline std::uint32_t ReadMxcsr() {
  std::uint32_t mxcsr;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  return mxcsr;
}

inline void WriteMxcsr(std::uint32_t mxcsr) { asm volatile("ldmxcsr %0" : : "m"(mxcsr)); }

}  // namespace zp

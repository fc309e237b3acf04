// The x86 instructions that read and set the floating-point units' control
// and status words, one inline function each: for the plug-in's fixed state
// and for the tests, benchmarks and fuzz targets that put the units into a
// host's state or look at what was left there. x86 only (32- and 64-bit).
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

inline void ClearX87Exceptions() { asm volatile("fnclex"); }

inline std::uint32_t ReadMxcsr() {
  std::uint32_t mxcsr;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  return mxcsr;
}

inline void WriteMxcsr(std::uint32_t mxcsr) { asm volatile("ldmxcsr %0" : : "m"(mxcsr)); }

}  // namespace zp

// The fixed floating-point state on x86 (32- and 64-bit): the x87 control word
// and MXCSR, set and put back with single instructions.
//
// Hosts run the unit as they please: at 24 or 53 bits (Direct3D, Delphi),
// rounding up or down, flushing or reading denormals as zero, or with the
// invalid, zero-divide and overflow exceptions unmasked (every Pascal-family
// program). Number text and pricing would follow any of these, and an
// unmasked exception would end the host. Every step below is skipped when
// the state already is what is wanted: pricing runs for every call, and
// fldcw, ldmxcsr and above all fnclex cost more than the checks.
#include <cpuid.h>

#include "plugin/fpu_guard.h"
#include "plugin/fpu_instructions.h"

namespace zp {
namespace {

constexpr std::uint16_t kFixedX87Control = 0x037F;  // 64-bit precision, nearest, all masked
constexpr std::uint32_t kFixedMxcsr = 0x1F80;       // nearest, no FTZ or DAZ, all masked
constexpr std::uint32_t kExceptionFlags = 0x3F;     // the same six bits in both units
constexpr int kMxcsrMaskShift = 7;                  // MXCSR's masks lie above its flags

// A 32-bit build may meet a processor without SSE, where MXCSR does not exist
// and touching it faults; where the compiler already assumes SSE of every
// processor there is nothing to ask.
bool HasSse() {
#if defined(__SSE__)
  return true;
#else
  static const bool has_sse = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE) != 0;
  }();
  return has_sse;
#endif
}

}  // namespace

TFpuHostState EnterFixedX87State() noexcept {
  TFpuHostState host;
  host.X87Control = ReadX87Control();
  if (host.X87Control != kFixedX87Control) WriteX87Control(kFixedX87Control);
  host.Mxcsr = kFixedMxcsr;
  return host;
}

void LeaveFixedX87State(const TFpuHostState& host) noexcept {
  // An x87 flag whose exception the host unmasks would be raised by the
  // host's next waiting floating-point instruction: clear it before the
  // host's control word comes back; the flags the host masks stay. Reading
  // the status word waits for every x87 instruction in flight, so it is read
  // only for such a host.
  const std::uint16_t host_unmasked = ~host.X87Control & kExceptionFlags;
  if (host_unmasked != 0 && (ReadX87Status() & host_unmasked) != 0) {
    ClearX87Exceptions(host_unmasked);
  }
  if (host.X87Control != kFixedX87Control) WriteX87Control(host.X87Control);
}

TFpuHostState EnterFixedFpuState() noexcept {
  TFpuHostState host = EnterFixedX87State();
  if (HasSse()) {
    host.Mxcsr = ReadMxcsr();
    // The host's flags stay as they are: they are sticky records of its own.
    const std::uint32_t fixed = kFixedMxcsr | (host.Mxcsr & kExceptionFlags);
    if (host.Mxcsr != fixed) WriteMxcsr(fixed);
  }
  return host;
}

void LeaveFixedFpuState(const TFpuHostState& host) noexcept {
  LeaveFixedX87State(host);
  // A host whose MXCSR was already the fixed one masks every exception: the
  // flags raised in between are its sticky record, and nothing is to undo.
  if (HasSse() && (host.Mxcsr & ~kExceptionFlags) != kFixedMxcsr) {
    const std::uint32_t now = ReadMxcsr();
    const std::uint32_t host_masked = (host.Mxcsr >> kMxcsrMaskShift) & kExceptionFlags;
    const std::uint32_t flags = (host.Mxcsr | (now & host_masked)) & kExceptionFlags;
    WriteMxcsr((host.Mxcsr & ~kExceptionFlags) | flags);
  }
}

}  // namespace zp

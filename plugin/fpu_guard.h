// The floating-point state the plug-in's own code runs in.
#pragma once

#include <cfenv>
#include <cstdint>

namespace zp {

// What the host's floating-point unit held when an export was entered. Only
// the fields of the build's own kind of unit are used.
struct FpuHostState {
  std::uint16_t X87Control;  // x86: the x87 control word
  std::uint32_t Mxcsr;       // x86 with SSE: control bits and exception flags
  std::fenv_t Environment;   // targets without an x87: the C library's environment
};

// Saves the host's floating-point control state and puts the unit into the
// plug-in's fixed state: on x86 the x87 at 64-bit precision, rounding to
// nearest, every exception masked, and SSE (where the processor has it)
// rounding to nearest, no flush-to-zero, no denormals-are-zero, every
// exception masked; elsewhere the C library's default environment with the
// exception flags clear. Returns what is needed to undo it. Any thread; it
// touches only the calling thread's unit.
FpuHostState EnterFixedFpuState() noexcept;

// Puts back the host's control state saved by EnterFixedFpuState: the x87
// control word and the MXCSR control bits exactly as they were. An exception
// flag raised in between never reaches the host where the host's own control
// word unmasks it (it would fire in the host's next floating-point
// instruction); on x86 a flag the host masks is kept, as the sticky record
// the host expects. The x87 register stack must be empty, as every function
// call leaves it.
void LeaveFixedFpuState(const FpuHostState& host) noexcept;

// The same for the x87 alone, leaving MXCSR as the host keeps it: for code
// that does no SSE arithmetic (pricing on the x87 compares doubles by their
// bits and moves them whole), where reading and restoring MXCSR would cost a
// fifth of the work. Where there is no x87 these are the two above.
FpuHostState EnterFixedX87State() noexcept;
void LeaveFixedX87State(const FpuHostState& host) noexcept;

// A fixed state for one scope, entered and left by the two functions given.
template <FpuHostState (*kEnter)() noexcept, void (*kLeave)(const FpuHostState&) noexcept>
class FpuScope {
 public:
  FpuScope() noexcept : host_(kEnter()) {}
  ~FpuScope() { kLeave(host_); }
  FpuScope(const FpuScope&) = delete;
  FpuScope& operator=(const FpuScope&) = delete;

 private:
  FpuHostState host_;
};

// The fixed state for one scope: every export holds one for its whole body,
// so that neither a number read or written nor a cost depends on the state
// the host keeps, and the host gets its own state back on every way out.
using FpuGuard = FpuScope<EnterFixedFpuState, LeaveFixedFpuState>;

// The same for the x87 alone: CalcPrice's.
using X87Guard = FpuScope<EnterFixedX87State, LeaveFixedX87State>;

}  // namespace zp

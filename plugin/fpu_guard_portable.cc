// The fixed floating-point state where there is no x87: the C library's
// default environment (rounding to nearest, no traps), set and put back
// through <cfenv>.
#include "plugin/fpu_guard.h"

namespace zp {

FpuHostState EnterFixedFpuState() noexcept {
  FpuHostState host{};
  std::fegetenv(&host.Environment);
  std::fesetenv(FE_DFL_ENV);
  return host;
}

void LeaveFixedFpuState(const FpuHostState& host) noexcept {
  // Restoring the whole environment also drops the flags raised in between,
  // so none of them can trap in the host.
  std::fesetenv(&host.Environment);
}

// No x87: pricing is the integer emulation, but the whole environment is
// fixed all the same, as cheaply as <cfenv> allows.
FpuHostState EnterFixedX87State() noexcept { return EnterFixedFpuState(); }

void LeaveFixedX87State(const FpuHostState& host) noexcept { LeaveFixedFpuState(host); }

}  // namespace zp

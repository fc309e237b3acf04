// Helpers of the Windows tests: files and folders through the Win32 API, and
// the plug-in loaded and called exactly as a 32-bit host does it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zp::test {

// The folder this test program runs from, with a trailing backslash. The
// plug-in is built into the same folder.
std::string ExeFolder();

// A new, empty folder under the system's temporary folder, removed with
// everything in it when the object goes away.
class TempFolder {
 public:
  explicit TempFolder(std::string_view name);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, without a trailing backslash.
  const std::string& path() const { return path_; }
  // path() + "\" + name.
  std::string File(std::string_view name) const;

 private:
  std::string path_;
};

// Writes `bytes` as the whole file (creating or truncating it); false on failure.
bool WriteBytes(const std::string& path, std::string_view bytes);

// The whole file, or `missing` when it cannot be opened.
std::string ReadBytes(const std::string& path, std::string_view missing = "<missing>");

// Names of the files in `folder` (not "." and ".."), sorted.
std::string ListFolder(const std::string& folder);

// An x87 control word and what it stands for.
struct ControlWord {
  const char* name;
  std::uint16_t value;
};

// The control words a host may run with: the default, Delphi's (53-bit,
// invalid operation, zero divide and overflow unmasked), 53 and 24 bits,
// and each rounding mode.
extern const ControlWord kHostControlWords[];
extern const std::size_t kHostControlWordCount;

std::uint16_t GetControlWord();
void SetControlWord(std::uint16_t value);

// One call of a stdcall export, made from assembly so that the stack pointer
// can be read before the arguments are pushed and right after the call.
struct StdcallResult {
  std::int32_t value;
  std::intptr_t stack_change;  // bytes: 0 when the callee removed its arguments
};
StdcallResult CallStdcall1(FARPROC fn, std::uint32_t a1);
StdcallResult CallStdcall2(FARPROC fn, std::uint32_t a1, std::uint32_t a2);

// ZonePricer.dll, loaded with LoadLibraryA from the test's folder and freed
// again by the destructor, so each object sees a freshly loaded module
// (unless another object holds it loaded). Every call checks, with gtest
// assertions, that the stack is balanced and the FPU control word unchanged.
class Plugin {
 public:
  Plugin();
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  bool loaded() const { return module_ != nullptr; }
  HMODULE module() const { return module_; }

  std::int32_t CalcPrice(void* call, const double* zone_mark) const;
  std::int32_t SetParams(std::int32_t reserved) const;
  std::int32_t Init(const char* folder, std::int32_t reserved) const;

  // Prices one call through a host-sized record filled with a pattern, and
  // checks that only the cost bytes changed. Returns the cost.
  double Price(std::int32_t day, std::int32_t start, std::int32_t duration, double zone) const;

  FARPROC calc_price = nullptr;
  FARPROC set_params = nullptr;
  FARPROC init = nullptr;

 private:
  HMODULE module_ = nullptr;
};

}  // namespace zp::test

/*
 * Gives the Windows tests scratch folders, whole-file reads and writes, and a checked way to call
 * ZonePricer.dll. Plugin loads the DLL from the test program's own folder and finds its exports;
 * CalcPrice, SetParams and Init then go through assembly thunks that measure the stack pointer,
 * and Checked turns a shifted stack or a changed x87 control word into a test failure. Price sits
 * on top of CalcPrice and also watches the call record for stray writes.
 */
#include "tests/windows/win32_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "plugin/fpu_instructions.h"
#include "tests/support/host_record.h"

namespace zp::test {

// The result keeps its trailing backslash, so callers append a bare file name: C:\t\a.exe gives
// C:\t\.
std::string ExeFolder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

namespace {

// Works depth first, because RemoveDirectoryA takes only an empty folder. A folder that does not
// exist is passed over silently.
void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      // DeleteFileA refuses a read-only file. The directory test below uses the attributes found
      // by the search, which this call does not alter.
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(find, &found));
    // An open search handle would keep the folder in use and block its removal.
    FindClose(find);
  }
  RemoveDirectoryA(folder.c_str());
}

}  // namespace

TempFolder::TempFolder(std::string_view name) {
  static LONG counter = 0;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // The process id separates test programs running at once, the counter the folders within one
  // program.
  path_ = std::string(temp) + "zp-" + std::string(name) + "-" +
          std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(InterlockedIncrement(&counter));
  // Process ids are reused, so an earlier run may have left a folder of this name.
  RemoveTree(path_);
  if (!CreateDirectoryA(path_.c_str(), nullptr)) ADD_FAILURE() << "cannot create " << path_;
}

TempFolder::~TempFolder() { RemoveTree(path_); }

std::string TempFolder::File(std::string_view name) const {
  return path_ + "\\" + std::string(name);
}

bool WriteBytes(const std::string& path, std::string_view bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  // CloseHandle comes first in the && so that the handle is closed after a failed write too.
  return CloseHandle(file) && ok;
}

// Returns `missing` when the file cannot be opened, which lets a caller tell that from an empty
// file. Sharing for writing allows a read while another handle still has the file open for output.
std::string ReadBytes(const std::string& path, std::string_view missing) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string(missing);
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

std::string ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  // The search order depends on the file system; sorting gives tests a fixed string to compare,
  // such as "a.ini b.txt".
  std::sort(names.begin(), names.end());
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : " ") + name;
  return list;
}

// Bits 8-9 of a word set the precision and bits 10-11 the rounding: 0x0A7F has 10 in both, which
// is 53-bit and toward +inf.
const ControlWord kHostControlWords[] = {
    {"default (64-bit, nearest)", 0x037F},
    {"Delphi's default (53-bit, exceptions unmasked)", 0x1332},
    {"53-bit, nearest", 0x027F},
    {"24-bit, nearest", 0x007F},
    {"64-bit, toward -inf", 0x077F},
    {"64-bit, toward +inf", 0x0B7F},
    {"64-bit, toward zero", 0x0F7F},
    {"53-bit, toward +inf", 0x0A7F},
    {"53-bit, toward zero", 0x0E7F},
};
const std::size_t kHostControlWordCount = sizeof kHostControlWords / sizeof kHostControlWords[0];

std::uint16_t GetControlWord() { return ReadX87Control(); }

void SetControlWord(std::uint16_t value) {
  // Clear pending exceptions first, or unmasking one would raise it.
  ClearAllX87Exceptions();
  WriteX87Control(value);
}

// Arguments go into registers the callee must not keep (ecx, edx), the
// stack pointer into ones it must preserve (esi, edi); the stack pointer is
// put back from esi whatever the callee did, so a wrong convention is a
// failed assertion, not a crash.
__attribute__((noinline)) StdcallResult CallStdcall1(FARPROC fn, std::uint32_t a1) {
  std::int32_t value;
  std::uint32_t before, after;
  // Every operand is pinned to a register, since one addressed through esp would shift at the
  // push. a1 is in-out because the callee may overwrite ecx.
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "pushl %[a1]\n\t"
      "call *%[fn]\n\t"
      "movl %%esp, %%edi\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(value), "=&S"(before), "=&D"(after), [a1] "+c"(a1)
      : [fn] "b"(fn)
      : "edx", "memory", "cc");
  // Zero when the callee popped its argument, as stdcall demands; a cdecl callee would leave -4.
  return {value, static_cast<std::intptr_t>(after) - static_cast<std::intptr_t>(before)};
}

// Pushes right to left, so a1 ends up nearest the return address. Here edx carries a2 and is
// therefore an operand, not a clobber; a callee that pops nothing gives -8.
__attribute__((noinline)) StdcallResult CallStdcall2(FARPROC fn, std::uint32_t a1,
                                                     std::uint32_t a2) {
  std::int32_t value;
  std::uint32_t before, after;
  __asm__ volatile(
      "movl %%esp, %%esi\n\t"
      "pushl %[a2]\n\t"
      "pushl %[a1]\n\t"
      "call *%[fn]\n\t"
      "movl %%esp, %%edi\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(value), "=&S"(before), "=&D"(after), [a1] "+c"(a1), [a2] "+d"(a2)
      : [fn] "b"(fn)
      : "memory", "cc");
  return {value, static_cast<std::intptr_t>(after) - static_cast<std::intptr_t>(before)};
}

Plugin::Plugin() {
  const std::string path = ExeFolder() + "ZonePricer.dll";
  module_ = LoadLibraryA(path.c_str());
  if (module_ == nullptr) {
    ADD_FAILURE() << "LoadLibraryA(" << path << ") failed, error " << GetLastError();
    return;
  }
  // The names are undecorated, so an export called _CalcPrice@8 would not be found.
  calc_price = GetProcAddress(module_, "CalcPrice");
  set_params = GetProcAddress(module_, "SetParams");
  init = GetProcAddress(module_, "Init");
  EXPECT_NE(calc_price, nullptr);
  EXPECT_NE(set_params, nullptr);
  EXPECT_NE(init, nullptr);
}

Plugin::~Plugin() {
  if (module_ != nullptr) FreeLibrary(module_);
}

namespace {

// The control word is read again here, after the call has returned, and compared with the caller's
// earlier reading.
std::int32_t Checked(const char* name, StdcallResult result, std::uint16_t control_word) {
  EXPECT_EQ(result.stack_change, 0) << name << " left the stack unbalanced";
  EXPECT_EQ(GetControlWord(), control_word) << name << " changed the FPU control word";
  return result.value;
}

// The cast loses nothing in a 32-bit process, the only kind the thunks' esp code can run in.
std::uint32_t Arg(const void* pointer) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

}  // namespace

std::int32_t Plugin::CalcPrice(void* call, const double* zone_mark) const {
  // Read in a statement of its own, because the order in which function arguments are evaluated is
  // not fixed.
  const std::uint16_t cw = GetControlWord();
  return Checked("CalcPrice", CallStdcall2(calc_price, Arg(call), Arg(zone_mark)), cw);
}

std::int32_t Plugin::SetParams(std::int32_t reserved) const {
  const std::uint16_t cw = GetControlWord();
  return Checked("SetParams", CallStdcall1(set_params, static_cast<std::uint32_t>(reserved)), cw);
}

std::int32_t Plugin::Init(const char* folder, std::int32_t reserved) const {
  const std::uint16_t cw = GetControlWord();
  return Checked("Init", CallStdcall2(init, Arg(folder), static_cast<std::uint32_t>(reserved)), cw);
}

double Plugin::Price(std::int32_t day, std::int32_t start, std::int32_t duration,
                     double zone) const {
  // Longer than the bytes the plug-in may touch, as a host's record is.
  constexpr std::size_t kRecordBytes = 160;
  unsigned char record[kRecordBytes];
  // The filler differs at each index and is nonzero for all 160, so zeroing or shifting filler
  // bytes shows up.
  for (std::size_t i = 0; i < kRecordBytes; ++i) record[i] = static_cast<unsigned char>(0xA5 ^ i);
  PutCall(record, day, start, duration);
  unsigned char before[kRecordBytes];
  // Taken after PutCall, so the call's input fields are guarded as well as the filler.
  std::memcpy(before, record, kRecordBytes);
  const double zone_mark = zone;
  EXPECT_EQ(CalcPrice(record, &zone_mark), 0);
  EXPECT_EQ(zone_mark, zone);
  for (std::size_t i = 0; i < kRecordBytes; ++i) {
    // The cost is the one field CalcPrice may write.
    if (IsCostByte(i)) continue;
    EXPECT_EQ(record[i], before[i]) << "CalcPrice changed byte " << i << " of the record";
  }
  return GetDouble(record, kCallCostAt);
}

}  // namespace zp::test

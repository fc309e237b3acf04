// The smallest host there is: loads a ZonePricer.dll from wherever an operator
// unpacked it, calls Init with a folder, prices one call and prints the cost,
// then prints the DLL's version resource as Explorer would show it. Used by
// package_test.sh on the release archive as built, so nothing here comes
// from the build tree: the record offsets are the host's own literals.
//
// Usage: release_host DLL FOLDER DAY START DURATION ZONE
// Prints, one per line (UTF-8):
//   cost <cost with two decimals and a point>
//   <resource string>=<value>   for the Russian and the English block
//   fixed <file version as four numbers>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using CalcPriceFn = std::int32_t(__stdcall*)(void*, const double*);
using InitFn = std::int32_t(__stdcall*)(const char*, std::int32_t);

// GetProcAddress returns a generic function pointer; going through void(*)()
// says the cast to the export's real type is meant.
template <typename Fn>
Fn Export(HMODULE dll, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(dll, name)));
}

void PutInt32(unsigned char* at, std::int32_t value) { std::memcpy(at, &value, 4); }

std::string Utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

int PrintVersion(const char* dll) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(dll, &ignored);
  if (size == 0) {
    std::printf("no version resource\n");
    return 1;
  }
  std::string data(size, '\0');
  if (!GetFileVersionInfoA(dll, 0, size, data.data())) return 1;
  static const wchar_t* const kBlocks[] = {L"041904B0", L"040904B0"};
  static const wchar_t* const kNames[] = {L"ProductName", L"FileDescription", L"FileVersion",
                                          L"ProductVersion"};
  for (const wchar_t* block : kBlocks) {
    for (const wchar_t* name : kNames) {
      const std::wstring query = std::wstring(L"\\StringFileInfo\\") + block + L"\\" + name;
      void* value = nullptr;
      UINT length = 0;
      if (VerQueryValueW(data.data(), query.c_str(), &value, &length) && length > 0) {
        std::printf("%s %s=%s\n", Utf8(block).c_str(), Utf8(name).c_str(),
                    Utf8(static_cast<const wchar_t*>(value)).c_str());
      }
    }
  }
  void* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(data.data(), L"\\", &fixed, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    std::printf("fixed %u.%u.%u.%u\n", unsigned{HIWORD(info->dwFileVersionMS)},
                unsigned{LOWORD(info->dwFileVersionMS)}, unsigned{HIWORD(info->dwFileVersionLS)},
                unsigned{LOWORD(info->dwFileVersionLS)});
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: release_host DLL FOLDER DAY START DURATION ZONE\n");
    return 2;
  }
  HMODULE dll = LoadLibraryA(argv[1]);
  if (dll == nullptr) {
    std::fprintf(stderr, "cannot load %s (error %lu)\n", argv[1], GetLastError());
    return 2;
  }
  const auto init = Export<InitFn>(dll, "Init");
  const auto calc_price = Export<CalcPriceFn>(dll, "CalcPrice");
  if (init == nullptr || calc_price == nullptr) {
    std::fprintf(stderr, "the exports are missing\n");
    return 2;
  }
  init(argv[2], 0);
  // The host's call record: CallDay at 0, CallCost at 69, CallDuration at
  // 98, CallStartTime at 102; a host keeps more than that.
  unsigned char record[256] = {};
  PutInt32(record + 0, std::atoi(argv[3]));
  PutInt32(record + 102, std::atoi(argv[4]));
  PutInt32(record + 98, std::atoi(argv[5]));
  const double zone = std::strtod(argv[6], nullptr);  // the C locale: a point
  calc_price(record, &zone);
  double cost = 0;
  std::memcpy(&cost, record + 69, 8);
  std::printf("cost %.2f\n", cost);
  return PrintVersion(argv[1]);
}

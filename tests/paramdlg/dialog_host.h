// Loading the built plug-in, or the seam stand-in, with dlopen as a host does;
// copies of them in folders of their own; settings files and call records.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tariff/tariff_params.h"
#include "tests/support/host_record.h"
#include "tests/support/temp_folder.h"

namespace zp::testing {

// A loaded shared object; never unloaded, since the dialog module it may
// pull in brings Qt, which stays for the life of the process.
class Library {
 public:
  explicit Library(const std::string& path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) ADD_FAILURE() << "dlopen " << path << ": " << dlerror();
  }
  template <class Fn>
  Fn Get(const char* name) const {
    void* symbol = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
    if (symbol == nullptr) ADD_FAILURE() << "no symbol " << name;
    return reinterpret_cast<Fn>(symbol);
  }
  bool loaded() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

// The exports of ZonePricer.so.
struct Plugin {
  explicit Plugin(const std::string& path) : library(path) {
    CalcPrice = library.Get<std::int32_t (*)(void*, const double*)>("CalcPrice");
    SetParams = library.Get<std::int32_t (*)(std::int32_t)>("SetParams");
    Init = library.Get<std::int32_t (*)(const char*, std::int32_t)>("Init");
  }

  // The cost of a call of `duration` seconds at `start` on `day`.
  double Price(std::int32_t day, std::int32_t start, std::int32_t duration, double zone) const {
    unsigned char record[160];
    std::memset(record, 0xA5, sizeof record);
    test::PutCall(record, day, start, duration);
    EXPECT_EQ(CalcPrice(record, &zone), 0);
    return test::GetDouble(record, test::kCallCostAt);
  }

  Library library;
  std::int32_t (*CalcPrice)(void*, const double*) = nullptr;
  std::int32_t (*SetParams)(std::int32_t) = nullptr;
  std::int32_t (*Init)(const char*, std::int32_t) = nullptr;
};

// The exports of the stand-in for ZonePricer.so (seam_host.cc).
struct SeamHost {
  explicit SeamHost(const std::string& path) : library(path) {
    EditParams = library.Get<int (*)(TTariffParams*)>("ZpTestEditParams");
    ShowSaveError = library.Get<void (*)(const char*)>("ZpTestShowSaveError");
  }
  Library library;
  int (*EditParams)(TTariffParams*) = nullptr;  // an EditOutcome
  void (*ShowSaveError)(const char*) = nullptr;
};

using test::ReadFile;
using test::TempFolder;

// Column 1 has a zone mark that its two-decimal text does not hold and a
// price that shows rounded; boundaries 8, 20, 23; 60-second steps.
inline constexpr char kDialogTariff[] =
    "[Parameters]\n"
    "Col1label=Local\n"
    "Col2label=Long distance\n"
    "TimeBoundary1=8\n"
    "TimeBoundary2=20\n"
    "TimeBoundary3=23\n"
    "RoundPeriod=60\n"
    "[Area1]\n"
    "MarkPrice=0.125\n"
    "PriceWE=0.5\n"
    "Price1=1.237\n"
    "Price2=0.8\n"
    "Price3=0.6\n"
    "[Area2]\n"
    "MarkPrice=2.5\n"
    "PriceWE=1.2\n"
    "Price1=2.4\n"
    "Price2=1.9\n"
    "Price3=1.5\n";

// Wednesday 15 March 2023, 08:00: a weekday call in period 1.
inline constexpr std::int32_t kWednesday = 45000;
inline constexpr std::int32_t kEightAm = 8 * 3600;

}  // namespace zp::testing

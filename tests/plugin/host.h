// A minimal host for end-to-end tests: loads the built plug-in with dlopen
// and calls its exports through a host-sized call record.
#pragma once

#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/host_record.h"
#include "tests/support/temp_folder.h"

namespace zp::test {

class Host {
 public:
  using CalcPriceFn = std::int32_t (*)(void*, const double*);
  using SetParamsFn = std::int32_t (*)(std::int32_t);
  using InitFn = std::int32_t (*)(const char*, std::int32_t);

  Host() {
    handle_ = dlopen(ZP_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) ADD_FAILURE() << dlerror();
    CalcPrice = reinterpret_cast<CalcPriceFn>(dlsym(handle_, "CalcPrice"));
    SetParams = reinterpret_cast<SetParamsFn>(dlsym(handle_, "SetParams"));
    Init = reinterpret_cast<InitFn>(dlsym(handle_, "Init"));
  }
  ~Host() {
    if (handle_ != nullptr) dlclose(handle_);
  }

  static constexpr std::size_t kRecordBytes = 160;
  static constexpr unsigned char kFill = 0xA5;

  struct Record {
    unsigned char bytes[kRecordBytes];
  };

  static Record MakeRecord(std::int32_t day, std::int32_t start, std::int32_t duration) {
    Record r;
    std::memset(r.bytes, kFill, sizeof r.bytes);
    PutCall(r.bytes, day, start, duration);
    return r;
  }

  // The cost field of a record, at the offset the host documents.
  static double Cost(const Record& r) { return GetDouble(r.bytes, kCallCostAt); }

  double Price(std::int32_t day, std::int32_t start, std::int32_t duration, double zone) const {
    Record r = MakeRecord(day, start, duration);
    EXPECT_EQ(CalcPrice(r.bytes, &zone), 0);
    return Cost(r);
  }

  CalcPriceFn CalcPrice = nullptr;
  SetParamsFn SetParams = nullptr;
  InitFn Init = nullptr;

 private:
  void* handle_ = nullptr;
};

}  // namespace zp::test

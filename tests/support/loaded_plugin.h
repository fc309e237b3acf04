// The built plug-in loaded with dlopen as a host loads it, its three exports
// looked up by name and a call priced through a host-sized record; and the
// loaded library itself, for the tests that load other shared objects too.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/support/host_record.h"

namespace zp::test {

// A loaded shared object. Kept for the life of the process unless
// `unload_at_end`: the dialog module the plug-in may pull in brings Qt,
// which stays for the life of the process.
class Library {
 public:
  explicit Library(const std::string& path, bool unload_at_end = false)
      : unload_at_end_(unload_at_end) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) ADD_FAILURE() << "dlopen " << path << ": " << dlerror();
  }
  ~Library() {
    if (unload_at_end_ && handle_ != nullptr) dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  template <class Fn>
  Fn Get(const char* name) const {
    void* symbol = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
    if (symbol == nullptr) ADD_FAILURE() << "no symbol " << name;
    return reinterpret_cast<Fn>(symbol);
  }
  bool loaded() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
  bool unload_at_end_;
};

// The exports of ZonePricer.so, called as a host calls them.
struct Plugin {
  using CalcPriceFn = std::int32_t (*)(void*, const double*);
  using SetParamsFn = std::int32_t (*)(std::int32_t);
  using InitFn = std::int32_t (*)(const char*, std::int32_t);

  explicit Plugin(const std::string& path, bool unload_at_end = false)
      : library(path, unload_at_end),
        CalcPrice(library.Get<CalcPriceFn>("CalcPrice")),
        SetParams(library.Get<SetParamsFn>("SetParams")),
        Init(library.Get<InitFn>("Init")) {}

  // A host's record: longer than the fields, every byte filled beforehand.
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

  // The cost of a call of `duration` seconds at `start` on `day`.
  double Price(std::int32_t day, std::int32_t start, std::int32_t duration, double zone) const {
    Record r = MakeRecord(day, start, duration);
    EXPECT_EQ(CalcPrice(r.bytes, &zone), 0);
    return Cost(r);
  }

  Library library;
  CalcPriceFn CalcPrice = nullptr;
  SetParamsFn SetParams = nullptr;
  InitFn Init = nullptr;
};

}  // namespace zp::test

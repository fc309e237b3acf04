// Loading the built plug-in, or the seam stand-in, with dlopen as a host does;
// copies of them in folders of their own; settings files and call records.
#pragma once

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
#include "tests/support/loaded_plugin.h"
#include "tests/support/temp_folder.h"

namespace zp::test {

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

}  // namespace zp::test

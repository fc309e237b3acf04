// The tariffs tests and benchmarks start from: the example settings file, as
// text and as the plug-in loads it, and the record the dialog tests start from. Tests that need
// something else change a copy, field by field, so that what they change is in plain sight.
#pragma once

#include <cstring>

#include "tariff/tariff_params.h"

namespace zp::test {

// Boundaries 8, 20, 23; 60-second steps; column 1 for zone 1.5 and column 2
// for zone 2.5. Decimals with a point.
inline constexpr char kExampleTariffIni[] =
    "[Parameters]\r\n"
    "Col1label=Local\r\n"
    "Col2label=Long distance\r\n"
    "TimeBoundary1=8\r\n"
    "TimeBoundary2=20\r\n"
    "TimeBoundary3=23\r\n"
    "RoundPeriod=60\r\n"
    "[Area1]\r\n"
    "MarkPrice=1.5\r\n"
    "PriceWE=0.5\r\n"
    "Price1=1\r\n"
    "Price2=0.8\r\n"
    "Price3=0.6\r\n"
    "[Area2]\r\n"
    "MarkPrice=2.5\r\n"
    "PriceWE=1.2\r\n"
    "Price1=2.4\r\n"
    "Price2=1.9\r\n"
    "Price3=1.5\r\n";

// Titles "Город" and "Межгород" (UTF-8); boundaries 8, 20, 23; 60-second
// steps; column 1 for zone 1.5 at 1, 0.8 and 0.6 (0.5 at weekends), column 2
// for zone 2.5 at 3, 2 and 1 (0.75 at weekends).
inline TTariffParams SampleTariff() {
  TTariffParams params{};
  std::strcpy(params.Col1label, "Город");
  std::strcpy(params.Col2label, "Межгород");
  params.TimeBoundary1 = 8;
  params.TimeBoundary2 = 20;
  params.TimeBoundary3 = 23;
  params.Area[0] = {1.5, 0.5, {1.0, 0.8, 0.6}};
  params.Area[1] = {2.5, 0.75, {3.0, 2.0, 1.0}};
  params.RoundPeriod = 60;
  return params;
}

// What the plug-in loads from kExampleTariffIni: the sample with the file's
// titles and its column 2 at 2.4, 1.9 and 1.5 (1.2 at weekends).
inline TTariffParams ExampleTariff() {
  TTariffParams params = SampleTariff();
  std::strcpy(params.Col1label, "Local");
  std::strcpy(params.Col2label, "Long distance");
  params.Area[1] = {2.5, 1.2, {2.4, 1.9, 1.5}};
  return params;
}

}  // namespace zp::test

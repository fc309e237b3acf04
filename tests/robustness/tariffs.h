// Two settings files for the robustness tests, as text: tariffs that differ
// in every field pricing uses, so that a cost priced by a mix of them, or a
// file holding parts of both, is caught.
#pragma once

#include <string>

#include "tests/support/example_tariff.h"

namespace zp::robustness {

// The example tariff between a comment, a blank line and a key of no
// interest: a save must keep them.
inline const std::string kTariffA =
    std::string("; tariff A\r\n") + test::kExampleTariffIni + "\r\n[Other]\r\nNote=left alone\r\n";

inline constexpr char kTariffB[] =
    "[Parameters]\n"
    "Col1label=City\n"
    "Col2label=Country\n"
    "TimeBoundary1=9\n"
    "TimeBoundary2=21\n"
    "TimeBoundary3=22\n"
    "RoundPeriod=30\n"
    "[Area1]\n"
    "MarkPrice=1.5\n"
    "PriceWE=2.5\n"
    "Price1=3\n"
    "Price2=4\n"
    "Price3=5\n"
    "[Area2]\n"
    "MarkPrice=2.5\n"
    "PriceWE=0.25\n"
    "Price1=0.75\n"
    "Price2=1.25\n"
    "Price3=1.75\n";

}  // namespace zp::robustness

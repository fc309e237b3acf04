// Two settings files for the robustness tests, as text: tariffs that differ
// in every field pricing uses, so that a cost priced by a mix of them, or a
// file holding parts of both, is caught.
#pragma once

namespace zp::robustness {

// Comments, a blank line and a key of no interest: a save must keep them.
inline constexpr char kTariffA[] =
    "; tariff A\r\n"
    "[Parameters]\r\n"
    "Col1label=Local\r\n"
    "Col2label=Long distance\r\n"
    "TimeBoundary1=8\r\n"
    "TimeBoundary2=20\r\n"
    "TimeBoundary3=23\r\n"
    "RoundPeriod=60\r\n"
    "\r\n"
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
    "Price3=1.5\r\n"
    "[Other]\r\n"
    "Note=left alone\r\n";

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

// The sections and keys a load of the settings file reads, spelled out by
// hand rather than taken from the loader, so that a test comparing the two
// catches a key the loader renamed or moved.
#pragma once

#include "settings/ini_text.h"
#include "settings/tariff_file.h"

namespace zp::test {

// In the order of LoadedKey: titles, boundaries, the column values of
// [Area1] then [Area2], and RoundPeriod last.
inline constexpr IniKey kLoadedIniKeys[kLoadedKeyCount] = {
    {"Parameters", "Col1label"},
    {"Parameters", "Col2label"},
    {"Parameters", "TimeBoundary1"},
    {"Parameters", "TimeBoundary2"},
    {"Parameters", "TimeBoundary3"},
    {"Area1", "MarkPrice"},
    {"Area1", "PriceWE"},
    {"Area1", "Price1"},
    {"Area1", "Price2"},
    {"Area1", "Price3"},
    {"Area2", "MarkPrice"},
    {"Area2", "PriceWE"},
    {"Area2", "Price1"},
    {"Area2", "Price2"},
    {"Area2", "Price3"},
    {"Parameters", "RoundPeriod"},
};

}  // namespace zp::test

// ZonePricer.dll loaded and called as the 32-bit Windows host does it:
// LoadLibraryA, exports by name and by ordinal, stdcall calls whose stack
// balance is checked, and the FPU in whatever state the host keeps it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/cases/pricing_cases.h"
#include "tests/support/host_record.h"
#include "tests/windows/win32_test_support.h"

namespace zp::test {
namespace {

TEST(HostTest, ExportsResolveByNameAndByOrdinalToTheSameFunctions) {
  Plugin plugin;
  ASSERT_TRUE(plugin.loaded());
  struct Export {
    const char* name;
    WORD ordinal;
  };
  static const Export kExports[] = {{"CalcPrice", 1}, {"SetParams", 2}, {"Init", 3}};
  for (const Export& e : kExports) {
    const FARPROC by_name = GetProcAddress(plugin.module(), e.name);
    const FARPROC by_ordinal = GetProcAddress(plugin.module(), MAKEINTRESOURCEA(e.ordinal));
    EXPECT_NE(by_name, nullptr) << e.name;
    EXPECT_EQ(by_name, by_ordinal) << e.name << " is not ordinal " << e.ordinal;
  }
  // No fourth ordinal, and none of the names as the compiler decorates them.
  EXPECT_EQ(GetProcAddress(plugin.module(), MAKEINTRESOURCEA(4)), nullptr);
  for (const char* decorated : {"CalcPrice@8", "_CalcPrice@8", "SetParams@4", "Init@8"}) {
    EXPECT_EQ(GetProcAddress(plugin.module(), decorated), nullptr) << decorated;
  }
}

TEST(HostTest, BeforeInitEveryCallCostsZero) {
  Plugin plugin;
  ASSERT_TRUE(plugin.loaded());
  EXPECT_EQ(plugin.Price(kWednesday, 28800, 61, 1.5), 0.0);
  EXPECT_EQ(plugin.Price(kWednesday, 28800, 61, 0.0), 0.0);
}

// The shared table, priced with the FPU left as each kind of host leaves it.
// Init runs under the same control word: reading the decimals of the file
// must not depend on it either.
TEST(HostTest, PricesTheSharedCasesBitForBitUnderEveryControlWord) {
  Plugin plugin;
  ASSERT_TRUE(plugin.loaded());
  TempFolder folder("host-cases");
  const std::uint16_t original = GetControlWord();
  for (std::size_t w = 0; w < kHostControlWordCount; ++w) {
    const ControlWord& cw = kHostControlWords[w];
    const char* loaded = nullptr;
    for (const PricingCase& c : kPricingCases) {
      SCOPED_TRACE(std::string(c.name) + ", FPU " + cw.name);
      SetControlWord(cw.value);
      ASSERT_EQ(GetControlWord() & 0x1F3F, cw.value & 0x1F3F) << "the FPU did not take it";
      if (c.settings != loaded) {
        ASSERT_TRUE(WriteBytes(folder.File("ZonePricer.ini"), c.settings));
        EXPECT_EQ(plugin.Init(folder.path().c_str(), 0), 0);
        loaded = c.settings;
      }
      const double cost = plugin.Price(c.day, c.start, c.duration, c.zone);
      SetControlWord(original);
      std::uint64_t got_bits, want_bits;
      std::memcpy(&got_bits, &cost, 8);
      std::memcpy(&want_bits, &c.cost, 8);
      EXPECT_EQ(got_bits, want_bits) << "cost " << cost << ", expected " << c.cost;
    }
  }
}

TEST(HostTest, AnUnpricedCallOverwritesTheHostsCostWithPositiveZero) {
  Plugin plugin;
  ASSERT_TRUE(plugin.loaded());
  TempFolder folder("host-zero");
  ASSERT_TRUE(WriteBytes(folder.File("ZonePricer.ini"), kExampleTariffIni));
  plugin.Init(folder.path().c_str(), 0);
  // Exactly the bytes the plug-in may reach: the last field ends at 106.
  unsigned char record[106] = {};
  PutCall(record, kWednesday, 28800, 61);
  PutDouble(record, kCallCostAt, 123.45);
  const double zone = 3.7;
  EXPECT_EQ(plugin.CalcPrice(record, &zone), 0);
  const double cost = GetDouble(record, kCallCostAt);
  EXPECT_EQ(cost, 0.0);
  EXPECT_FALSE(std::signbit(cost));
  // The host always passes valid pointers; null ones are ignored all the same.
  EXPECT_EQ(plugin.CalcPrice(nullptr, nullptr), 0);
  EXPECT_EQ(plugin.CalcPrice(record, nullptr), 0);
  EXPECT_EQ(GetDouble(record, kCallCostAt), 0.0);
}

TEST(HostTest, FolderSpellingsThatNameTheSameSettingsFile) {
  Plugin plugin;
  ASSERT_TRUE(plugin.loaded());
  TempFolder folder("host-path");
  ASSERT_TRUE(WriteBytes(folder.File("ZonePricer.ini"), kExampleTariffIni));
  // A trailing '/' is no delimiter to the plug-in, which appends '\'; Windows
  // reads "dir/\ZonePricer.ini" as the same file.
  for (const std::string& spelling : {folder.path(), folder.path() + "\\", folder.path() + "/"}) {
    SCOPED_TRACE(spelling);
    plugin.Init(nullptr, 0);
    EXPECT_EQ(plugin.Price(kWednesday, 28800, 61, 1.5), 0.0);
    EXPECT_EQ(plugin.Init(spelling.c_str(), 0), 0);
    EXPECT_EQ(plugin.Price(kWednesday, 28800, 61, 1.5), 2.0);
  }
}

TEST(HostTest, ReloadingTheLibraryStartsFromZeroAgain) {
  TempFolder folder("host-reload");
  ASSERT_TRUE(WriteBytes(folder.File("ZonePricer.ini"), kExampleTariffIni));
  {
    Plugin plugin;
    ASSERT_TRUE(plugin.loaded());
    plugin.Init(folder.path().c_str(), 0);
    EXPECT_EQ(plugin.Price(kWednesday, 28800, 61, 1.5), 2.0);
  }
  Plugin again;
  ASSERT_TRUE(again.loaded());
  EXPECT_EQ(again.Price(kWednesday, 28800, 61, 1.5), 0.0);
}

}  // namespace
}  // namespace zp::test

// The built plug-in, loaded with dlopen and called as a host calls it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "tests/cases/pricing_cases.h"
#include "tests/plugin/host.h"
#include "tests/support/long_folder.h"
#include "tests/support/utf16_bytes.h"

namespace zp::test {
namespace {

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("ZonePricer.ini", kExampleTariffIni);
    ASSERT_EQ(host_.Init(folder_.path().c_str(), 0), 0);
  }
  Host host_;
  TempFolder folder_{"host"};
};

// The cases every build must price to the same bits (the Windows host test
// runs the same table under Wine).
TEST(HostPricing, PricesTheSharedCasesBitForBit) {
  Host host;
  TempFolder folder("host-cases");
  for (const PricingCase& c : kPricingCases) {
    folder.Write("ZonePricer.ini", c.settings);
    host.Init(folder.path().c_str(), 0);
    const double cost = host.Price(c.day, c.start, c.duration, c.zone);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(cost), std::bit_cast<std::uint64_t>(c.cost))
        << c.name << ": " << cost << " instead of " << c.cost;
  }
}

TEST_F(HostTest, WritesOnlyTheCostField) {
  Host::Record r = Host::MakeRecord(kWednesday, 28800, 61);
  const Host::Record before = r;
  const double zone = 1.5;
  ASSERT_EQ(host_.CalcPrice(r.bytes, &zone), 0);
  for (std::size_t i = 0; i < Host::kRecordBytes; ++i) {
    if (IsCostByte(i)) continue;
    EXPECT_EQ(r.bytes[i], before.bytes[i]) << "byte " << i;
  }
  // 2.00 as an IEEE double, little-endian, in bytes 69 to 76.
  const unsigned char two[8] = {0, 0, 0, 0, 0, 0, 0, 0x40};
  EXPECT_EQ(std::memcmp(r.bytes + 69, two, sizeof two), 0);
}

TEST_F(HostTest, AnUnpricedCallOverwritesTheOldCostWithZero) {
  Host::Record r = Host::MakeRecord(kWednesday, 28800, 61);
  PutDouble(r.bytes, kCallCostAt, 123.45);
  const double zone = 3.7;
  host_.CalcPrice(r.bytes, &zone);
  const double cost = Host::Cost(r);
  EXPECT_EQ(cost, 0.0);
  EXPECT_FALSE(std::signbit(cost));
}

TEST_F(HostTest, NullPointersAreHarmless) {
  EXPECT_EQ(host_.CalcPrice(nullptr, nullptr), 0);
  Host::Record r = Host::MakeRecord(kWednesday, 28800, 61);
  EXPECT_EQ(host_.CalcPrice(r.bytes, nullptr), 0);
  EXPECT_EQ(Host::Cost(r), 0.0);
}

TEST_F(HostTest, FolderWithOrWithoutTrailingSlashReadsTheSameFile) {
  const std::string with_slash = folder_.path() + "/";
  host_.Init(with_slash.c_str(), 0);
  EXPECT_EQ(host_.Price(kWednesday, 28800, 61, 1.5), 2.0);
}

// The example tariff as Notepad saves it as "Unicode", in both byte orders.
TEST(HostPricing, ReadsUtf16SettingsFilesWithAByteOrderMark) {
  Host host;
  TempFolder folder("host-utf16");
  std::u16string wide = u"\uFEFF";
  for (const char c : std::string_view(kExampleTariffIni)) wide += static_cast<char16_t>(c);
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "UTF-16 BE" : "UTF-16 LE");
    folder.Write("ZonePricer.ini", Utf16Bytes(wide, big_endian));
    host.Init(nullptr, 0);
    ASSERT_EQ(host.Init(folder.path().c_str(), 0), 0);
    EXPECT_EQ(host.Price(kWednesday, 28800, 61, 1.5), 2.0);
    // Without its mark the same file is no text to the reader, as to Windows.
    folder.Write("ZonePricer.ini", Utf16Bytes(wide.substr(1), big_endian));
    host.Init(folder.path().c_str(), 0);
    EXPECT_EQ(host.Price(kWednesday, 28800, 61, 1.5), 0.0);
  }
}

TEST_F(HostTest, InitAgainReplacesTheWholeTariff) {
  TempFolder other("host-other");
  other.Write("ZonePricer.ini", "[Area1]\nMarkPrice=7\nPrice3=3\n");
  host_.Init(other.path().c_str(), 0);
  // Nothing of the first tariff survives: zone 1.5 is gone, boundaries and
  // step are the defaults (every weekday call in period 3, 60 s steps).
  EXPECT_EQ(host_.Price(kWednesday, 28800, 61, 1.5), 0.0);
  EXPECT_EQ(host_.Price(kWednesday, 28800, 61, 7.0), 6.0);
}

TEST_F(HostTest, MissingFileGivesTheDefaults) {
  TempFolder empty("host-empty");
  host_.Init(empty.path().c_str(), 0);
  EXPECT_EQ(host_.Price(kWednesday, 28800, 61, 1.5), 0.0);
  EXPECT_EQ(host_.Price(kWednesday, 28800, 61, 0.0), 0.0);
}

TEST_F(HostTest, ThePathLimitIs255Bytes) {
  const struct {
    const char* name;
    std::size_t path_bytes;
    double cost;  // of the example's 61-second call at 08:00 in zone 1.5
  } cases[] = {
      {"255 bytes, the longest path kept: the file is read", 255, 2.0},
      {"256 bytes, one too many: the defaults", 256, 0.0},
  };
  for (const auto& c : cases) {
    TempFolder base("host-limit");
    const std::string folder = FolderWithSettingsPathOf(base.path(), c.path_bytes);
    const std::string path = folder + "/ZonePricer.ini";
    ASSERT_EQ(path.size(), c.path_bytes) << c.name;
    std::ofstream(path) << kExampleTariffIni;
    host_.Init(folder.c_str(), 0);
    EXPECT_EQ(host_.Price(kWednesday, 28800, 61, 1.5), c.cost) << c.name;
  }
}

TEST_F(HostTest, APathTooLongForTheModuleIsNeverCutIntoAnotherFile) {
  // A folder whose settings path needs more than 255 bytes. Cut at 255 it
  // would name "<folder>/ZonePricer.in" or some prefix of it: put a tariff
  // there too, which must not be read.
  std::string deep = folder_.path();
  while (deep.size() < 250) deep += "/dddddddddddddddddddd";
  std::filesystem::create_directories(deep);
  const std::string path = deep + "/ZonePricer.ini";
  ASSERT_GT(path.size(), 255u);
  std::ofstream(path) << kExampleTariffIni;
  std::ofstream(path.substr(0, 255)) << kExampleTariffIni;
  host_.Init(deep.c_str(), 0);
  EXPECT_EQ(host_.Price(kWednesday, 28800, 61, 1.5), 0.0);
}

}  // namespace
}  // namespace zp::test

// The built plug-in, loaded with dlopen and called as a host calls it.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/plugin/host.h"

namespace zp::test {
namespace {

constexpr std::int32_t kWednesday = 45000;  // 15 March 2023
constexpr std::int32_t kSaturday = 45003;
constexpr std::int32_t kSunday = 45004;

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("ZonePricer.ini", kExampleTariff);
    ASSERT_EQ(host_.Init(folder_.path().c_str(), 0), 0);
  }
  Host host_;
  TempFolder folder_{"host"};
};

TEST_F(HostTest, PricesCallsByTheLoadedTariff) {
  struct Case {
    const char* name;
    std::int32_t day, start, duration;
    double zone, cost;
  };
  static const Case kCases[] = {
      {"period 1, two steps", kWednesday, 28800, 61, 1.5, 2.00},
      {"a second before period 1 is period 3", kWednesday, 28799, 61, 1.5, 1.20},
      {"20:00 starts period 2", kWednesday, 72000, 61, 1.5, 1.60},
      {"23:00 starts period 3", kWednesday, 82800, 61, 1.5, 1.20},
      {"Saturday is the weekend rate", kSaturday, 28800, 61, 1.5, 1.00},
      {"Sunday is the weekend rate", kSunday, 28800, 61, 1.5, 1.00},
      {"zero duration costs nothing", kWednesday, 28800, 0, 1.5, 0.00},
      {"column 2 by its zone mark", kWednesday, 28800, 61, 2.5, 4.80},
      {"a zone matching no column", kWednesday, 28800, 61, 3.7, 0.00},
      {"zone 0", kWednesday, 28800, 61, 0.0, 0.00},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(host_.Price(c.day, c.start, c.duration, c.zone), c.cost) << c.name;
  }
}

TEST_F(HostTest, WritesOnlyTheCostField) {
  Host::Record r = Host::MakeRecord(kWednesday, 28800, 61);
  const Host::Record before = r;
  const double zone = 1.5;
  ASSERT_EQ(host_.CalcPrice(r.bytes, &zone), 0);
  for (std::size_t i = 0; i < Host::kRecordBytes; ++i) {
    if (i >= TCallRecord::kCallCost && i < TCallRecord::kCallCost + 8) continue;
    EXPECT_EQ(r.bytes[i], before.bytes[i]) << "byte " << i;
  }
  EXPECT_EQ(ReadDoubleLE(r.bytes + TCallRecord::kCallCost), 2.0);
}

TEST_F(HostTest, AnUnpricedCallOverwritesTheOldCostWithZero) {
  Host::Record r = Host::MakeRecord(kWednesday, 28800, 61);
  WriteDoubleLE(r.bytes + TCallRecord::kCallCost, 123.45);
  const double zone = 3.7;
  host_.CalcPrice(r.bytes, &zone);
  const double cost = ReadDoubleLE(r.bytes + TCallRecord::kCallCost);
  EXPECT_EQ(cost, 0.0);
  EXPECT_FALSE(std::signbit(cost));
}

TEST_F(HostTest, NullPointersAreHarmless) {
  EXPECT_EQ(host_.CalcPrice(nullptr, nullptr), 0);
  Host::Record r = Host::MakeRecord(kWednesday, 28800, 61);
  EXPECT_EQ(host_.CalcPrice(r.bytes, nullptr), 0);
  EXPECT_EQ(ReadDoubleLE(r.bytes + TCallRecord::kCallCost), 0.0);
}

TEST_F(HostTest, FolderWithOrWithoutTrailingSlashReadsTheSameFile) {
  const std::string with_slash = folder_.path() + "/";
  host_.Init(with_slash.c_str(), 0);
  EXPECT_EQ(host_.Price(kWednesday, 28800, 61, 1.5), 2.0);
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

TEST_F(HostTest, APathTooLongForTheModuleIsNeverCutIntoAnotherFile) {
  // A folder whose settings path needs more than 255 bytes. Cut at 255 it
  // would name "<folder>/ZonePricer.in" or some prefix of it: put a tariff
  // there too, which must not be read.
  std::string deep = folder_.path();
  while (deep.size() < 250) deep += "/dddddddddddddddddddd";
  std::filesystem::create_directories(deep);
  const std::string path = deep + "/ZonePricer.ini";
  ASSERT_GT(path.size(), 255u);
  std::ofstream(path) << kExampleTariff;
  std::ofstream(path.substr(0, 255)) << kExampleTariff;
  host_.Init(deep.c_str(), 0);
  EXPECT_EQ(host_.Price(kWednesday, 28800, 61, 1.5), 0.0);
}

}  // namespace
}  // namespace zp::test

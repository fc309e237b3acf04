// The decimal separator of the settings file is the user's locale setting as
// it stood when the library was loaded. The setting is changed for the test
// through SetLocaleInfoW and put back afterwards.
#include <gtest/gtest.h>

#include <string>

#include "tests/cases/pricing_cases.h"
#include "tests/windows/win32_test_support.h"

namespace zp::test {
namespace {

class LocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, original_, 8), 0);
  }
  void TearDown() override { SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, original_); }

  static void SetSeparator(const wchar_t* separator) {
    ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator));
    wchar_t now[8] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, now, 8);
    ASSERT_EQ(std::wstring(now), separator) << "the locale setting did not change";
  }

  // A tariff whose Price1 is 1.5 written with `separator`: a call at 08:00
  // of 61 seconds costs 3.00 when the plug-in reads it, 0 when not.
  double PriceWithPrice1Written(const Plugin& plugin, const std::string& separator) {
    const std::string text =
        "[Parameters]\r\nTimeBoundary1=8\r\nTimeBoundary2=20\r\n"
        "TimeBoundary3=23\r\n[Area1]\r\nMarkPrice=2\r\nPrice1=1" +
        separator + "5\r\n";
    EXPECT_TRUE(WriteBytes(folder_.File("ZonePricer.ini"), text));
    plugin.Init(folder_.path().c_str(), 0);
    return plugin.Price(kWednesday, 28800, 61, 2.0);
  }

  wchar_t original_[8] = {};
  TempFolder folder_{"locale"};
};

TEST_F(LocaleTest, TheSeparatorComesFromTheUsersLocale) {
  struct Case {
    const char* name;
    const wchar_t* locale_separator;
    const char* in_file;  // the notation the plug-in must read
  };
  static const Case kCases[] = {
      {"a comma", L",", ","},
      {"a point", L".", "."},
      {"another single character", L"/", "/"},
      {"two characters count as a point", L"::", "."},
      {"a character outside ASCII counts as a point", L"\x066B", "."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetSeparator(c.locale_separator);
    Plugin plugin;
    ASSERT_TRUE(plugin.loaded());
    EXPECT_EQ(PriceWithPrice1Written(plugin, c.in_file), 3.0);
    if (std::string(c.in_file) != ".") {
      EXPECT_EQ(PriceWithPrice1Written(plugin, "."), 0.0);
    }
  }
}

TEST_F(LocaleTest, ASeparatorChangedWhileLoadedIsNotSeen) {
  SetSeparator(L",");
  Plugin plugin;
  ASSERT_TRUE(plugin.loaded());
  SetSeparator(L".");
  EXPECT_EQ(PriceWithPrice1Written(plugin, ","), 3.0);
  EXPECT_EQ(PriceWithPrice1Written(plugin, "."), 0.0);
}

}  // namespace
}  // namespace zp::test

// Settings files that Notepad saved as "Unicode" (UTF-16 with a byte-order
// mark), read by ZonePricer.dll on a Russian Windows (code page 1251, decimal
// comma) as the system's private-profile functions read them, and saved back
// in their own encoding.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "settings/file_encoding.h"
#include "settings/ini_text.h"
#include "settings/tariff_file.h"
#include "tests/cases/pricing_cases.h"
#include "tests/support/utf16_bytes.h"
#include "tests/windows/win32_test_support.h"

namespace zp::test {
namespace {

// The README's example tariff as a Russian operator writes it.
constexpr std::u16string_view kRussianTariff =
    u"\uFEFF[Parameters]\r\nCol1label=Город\r\nCol2label=Межгород\r\nTimeBoundary1=8\r\n"
    u"TimeBoundary2=20\r\nTimeBoundary3=23\r\nRoundPeriod=60\r\n[Area1]\r\nMarkPrice=1,5\r\n"
    u"PriceWE=0,5\r\nPrice1=1\r\nPrice2=0,8\r\nPrice3=0,6\r\n[Area2]\r\nMarkPrice=2,5\r\n"
    u"PriceWE=1,2\r\nPrice1=2,4\r\nPrice2=1,9\r\nPrice3=1,5\r\n";

struct Utf16File {
  const char* name;
  std::string (*bytes)(std::u16string_view text);
};
const Utf16File kFiles[] = {{"UTF-16 LE", &Utf16Le}, {"UTF-16 BE", &Utf16Be}};

// What GetPrivateProfileStringA gives for a key, in the ANSI code page;
// "\x01" for a missing one.
std::string SystemValue(const std::string& path, std::string_view section, std::string_view key) {
  char buffer[512] = {};
  const DWORD n = GetPrivateProfileStringA(std::string(section).c_str(), std::string(key).c_str(),
                                           "\x01", buffer, sizeof buffer, path.c_str());
  return std::string(buffer, n);
}

// Writes the Russian tariff into `folder` as each of kFiles in turn, and
// after each runs `check` with the settings file's path and the file's kind.
template <typename Check>
void ForEachByteOrder(const TempFolder& folder, Check check) {
  const std::string path = folder.File("ZonePricer.ini");
  for (const Utf16File& file : kFiles) {
    SCOPED_TRACE(file.name);
    ASSERT_TRUE(WriteBytes(path, file.bytes(kRussianTariff)));
    check(path, file);
    if (::testing::Test::HasFatalFailure()) return;  // as a failed ASSERT in the loop would
  }
}

TEST(UnicodeSettingsTest, TheExampleCallCostsTwoFromEitherByteOrder) {
  ASSERT_EQ(platform::DecimalSeparator(), ',') << "expected a Russian user locale";
  Plugin plugin;
  ASSERT_TRUE(plugin.loaded());
  TempFolder folder("utf16-host");
  ForEachByteOrder(folder, [&](const std::string&, const Utf16File&) {
    plugin.Init(nullptr, 0);
    EXPECT_EQ(plugin.Init(folder.path().c_str(), 0), 0);
    EXPECT_EQ(plugin.Price(kWednesday, 28800, 61, 1.5), 2.0);
    EXPECT_EQ(plugin.Price(kWednesday, 28800, 61, 2.5), 4.8);
  });
}

// Every key the plug-in reads, as GetPrivateProfileStringA returns it (in the
// ANSI code page) and as our loader reads it (titles in UTF-8).
TEST(UnicodeSettingsTest, KeysReadAsTheSystemReadsThem) {
  TempFolder folder("utf16-system");
  ForEachByteOrder(folder, [](const std::string& path, const Utf16File&) {
    TTariffParams params{};
    const LoadReport report = LoadParamsWithReport(path, params);
    for (const KeyReading& r : report.keys) {
      EXPECT_EQ(r.found.value_or("\x01"),
                platform::SingleByteToUtf8(SystemValue(path, r.section, r.key)))
          << r.section << "." << r.key;
    }
  });
}

TEST(UnicodeSettingsTest, ASaveKeepsTheEncodingAndEveryOtherLine) {
  TempFolder folder("utf16-save");
  ForEachByteOrder(folder, [](const std::string& path, const Utf16File& file) {
    TTariffParams params{};
    LoadParams(path, params);
    ASSERT_TRUE(SaveParams(path, params).ok);
    EXPECT_EQ(ReadBytes(path), file.bytes(kRussianTariff)) << "nothing edited: the same bytes";
    params.Area[0].Price[0] = 1.25;
    ASSERT_TRUE(SaveParams(path, params).ok);
    std::u16string edited(kRussianTariff);
    edited.replace(edited.find(u"Price1=1\r"), 9, u"Price1=1,25\r");
    EXPECT_EQ(ReadBytes(path), file.bytes(edited));
    // And the system still reads it as Unicode.
    EXPECT_EQ(SystemValue(path, "Parameters", "Col1label"), "\xC3\xEE\xF0\xEE\xE4");
    EXPECT_EQ(SystemValue(path, "Area1", "Price1"), "1,25");
  });
}

}  // namespace
}  // namespace zp::test

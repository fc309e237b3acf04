// Built once per locale environment (see CMakeLists.txt):
// ZP_EXPECT_COMMA says whether that environment names a comma locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "settings/tariff_file.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

constexpr bool kExpectComma = ZP_EXPECT_COMMA;

TEST(DecimalSeparator, TakenFromTheEnvironmentsLocale) {
  EXPECT_EQ(platform::DecimalSeparator(), kExpectComma ? ',' : '.');
}

// Passing nullptr to setlocale only queries. A C program starts in the "C" locale, so any other
// answer means the lookup of the separator changed process-wide state.
TEST(DecimalSeparator, GlobalLocaleUntouched) {
  platform::DecimalSeparator();
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

TEST(DecimalSeparator, UsedByLoadAndSave) {
  test::TempFolder dir;
  const std::string path = dir.File("ZonePricer.ini");
  test::WriteFile(path, "[Area1]\nMarkPrice=1,5\nPriceWE=1.5\n");
  TTariffParams params{};
  LoadParams(path, params);
  // The two keys are spelled with different separators, so exactly one reads as 1.5 in either
  // environment. The other is no number there and ends as 0.
  EXPECT_EQ(params.Area[0].MarkPrice, kExpectComma ? 1.5 : 0);
  EXPECT_EQ(params.Area[0].PriceWE, kExpectComma ? 0 : 1.5);

  params.Area[0].MarkPrice = 2.25;
  ASSERT_TRUE(SaveParams(path, params).ok);
  const std::string text = test::ReadFile(path);
  // The closing newline pins the whole value: 2.250 would not match.
  EXPECT_NE(text.find(kExpectComma ? "MarkPrice=2,25\n" : "MarkPrice=2.25\n"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace zp

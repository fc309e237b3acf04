// The settings files the Windows release ships: the one beside the DLL is
// for a Russian Windows (decimal comma, Windows-1251 titles, CRLF), the one
// in decimal-point/ for a Windows whose separator is a point (UTF-8 with a
// byte order mark, so the titles show on any code page). Both must hold the
// tariff of examples/ZonePricer.ini, value for value, and every value must
// read under the separator it is written for.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "settings/tariff_file.h"
#include "tests/support/tariff_expect.h"

namespace zp {
namespace {

std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(ZP_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool EveryLineEndsInCrLf(const std::string& text) {
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    if (at == 0 || text[at - 1] != '\r') return false;
  }
  return !text.empty() && text.back() == '\n';
}

struct ShippedFile {
  const char* path;
  char separator;
  const char* title1;  // exact bytes
  const char* title2;
  bool bom;
};

constexpr ShippedFile kShipped[] = {
    {"packaging/windows/ZonePricer.ini", ',', "\xC3\xEE\xF0\xEE\xE4",
     "\xCC\xE5\xE6\xE3\xEE\xF0\xEE\xE4", false},
    {"packaging/windows/decimal-point/ZonePricer.ini", '.', "Город", "Межгород", true},
};

TEST(ReleaseSettingsTest, HoldTheExampleTariffInTheirOwnNotation) {
  TTariffParams example{};
  for (const KeyReading& r :
       LoadParamsFromText(ReadSourceFile("examples/ZonePricer.ini"), '.', example)) {
    ASSERT_EQ(r.outcome, KeyOutcome::kRead) << "example " << r.section << "." << r.key;
  }
  for (const ShippedFile& file : kShipped) {
    SCOPED_TRACE(file.path);
    const std::string text = ReadSourceFile(file.path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0) == 0, file.bom);
    EXPECT_TRUE(EveryLineEndsInCrLf(text));

    TTariffParams shipped{};
    for (const KeyReading& r : LoadParamsFromText(text, file.separator, shipped)) {
      EXPECT_EQ(r.outcome, KeyOutcome::kRead) << r.section << "." << r.key;
    }
    // The example's boundaries and step, with the file's own titles.
    TTariffParams want = example;
    std::strcpy(want.Col1label, file.title1);
    std::strcpy(want.Col2label, file.title2);
    test::ExpectSameNonColumnFields(shipped, want);
    EXPECT_EQ(std::memcmp(shipped.Area, example.Area, sizeof example.Area), 0)
        << "the marks and prices differ from the example's";
  }
}

}  // namespace
}  // namespace zp

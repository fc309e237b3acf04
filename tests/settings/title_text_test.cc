// Column titles as every view shows them: one rule for the file's bytes.
// The single-byte rows expect Windows-1251, the code page of the Linux build
// and of a Russian Windows, under which the Windows build runs this test.
#include "settings/title_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zp {
namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct TitleCase {
  const char* name;
  std::string bytes;
  bool utf8_file;  // the file starts with a UTF-8 byte-order mark
  std::string shown;
};

const TitleCase kTitleCases[] = {
    {"UTF-8 without a byte-order mark", "Город", false, "Город"},
    {"UTF-8 in a UTF-8 file", "Межгород", true, "Межгород"},
    {"Windows-1251", "\xC3\xEE\xF0\xEE\xE4", false, "Город"},
    {"Windows-1251 outside the alphabet", "\xA8\xB8\xB9\x88\xAB\xBB", false, "Ёё№€«»"},
    {"unassigned 0x98", "\x98", false, "\xC2\x98"},
    {"one Windows-1251 letter that looks like a UTF-8 lead byte", "\xD0", false, "Р"},
    {"cut short below the limit is Windows-1251", "ab\xD0", false, "abР"},
    {"overlong form is not UTF-8", "\xC0\xAF", false, "АЇ"},
    {"surrogate is not UTF-8", "\xED\xA0\x80", false, "н\xC2\xA0Ђ"},
    {"Windows-1251 in a UTF-8 file shows replacement characters", "\xC3\xEE\xF0", true,
     "\uFFFD\uFFFD\uFFFD"},
    {"invalid bytes among UTF-8 in a UTF-8 file", "Цена \xFF 1", true, "Цена \uFFFD 1"},
    {"a broken sequence in a UTF-8 file", "a\xE2\x82z", true, "a\uFFFD\uFFFDz"},
    {"3-byte UTF-8 cut at the limit", "a" + Repeat("Ж", 126) + "\xE2\x82", false,
     "a" + Repeat("Ж", 126)},
    {"Windows-1251 at the limit", Repeat("\xD6", 255), false, Repeat("Ц", 255)},
};

TEST(TitleToUtf8, OneRuleForEveryView) {
  for (const TitleCase& c : kTitleCases) {
    EXPECT_EQ(TitleToUtf8(c.bytes, c.utf8_file), c.shown) << c.name;
  }
}

// Bytes that show the same whether or not the file starts with a UTF-8
// byte-order mark.
struct EitherFileCase {
  const char* name;
  std::string bytes;
  std::string shown;
};

const EitherFileCase kEitherFileCases[] = {
    {"empty", "", ""},
    {"ASCII", "Zone A", "Zone A"},
    {"UTF-8 cut at the limit", Repeat("Ж", 127) + "\xD0", Repeat("Ж", 127)},
};

TEST(TitleToUtf8, TheSameInEitherFile) {
  for (const EitherFileCase& c : kEitherFileCases) {
    for (const bool utf8_file : {false, true}) {
      EXPECT_EQ(TitleToUtf8(c.bytes, utf8_file), c.shown)
          << c.name << (utf8_file ? " in a UTF-8 file" : "");
    }
  }
}

}  // namespace
}  // namespace zp

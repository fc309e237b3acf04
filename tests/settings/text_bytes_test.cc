// The byte rules every subsystem shares: ASCII case, hex digits, UTF-8.
#include "settings/text_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zp {
namespace {

// Letter case in ASCII is a difference of 0x20, and so is each pair in the neighbours row: 0x40
// against 0x60, 0x5B against 0x7B. A fold that sets that bit without first checking for a letter
// would call them equal.
TEST(SameAsciiName, FoldsOnlyAsciiLetters) {
  const struct {
    const char* name;
    std::string_view a, b;
    bool same;
  } kCases[] = {
      {"same bytes", "Area1", "Area1", true},
      {"other case", "ROUNDPERIOD", "roundperiod", true},
      {"mixed case", "tImEbOuNdArY1", "TimeBoundary1", true},
      {"other length", "Price1", "Price12", false},
      {"neighbours of the letters", "@[`{", "`{@[", false},
      {"Windows-1251 capital and small", "\xC0", "\xE0", false},  // not folded
      {"UTF-8 capital and small", "Ц", "ц", false},
      {"empty", "", "", true},
  };
  for (const auto& c : kCases) EXPECT_EQ(SameAsciiName(c.a, c.b), c.same) << c.name;
  // The byte 0xC0 stays as it is while the Z right after it is lowered.
  EXPECT_EQ(AsciiLowered("Col1Label \xC0Z"), "col1label \xC0z");
}

TEST(HexBytes, TwoSmallDigitsEachByte) {
  EXPECT_EQ(HexBytes(""), "");
  EXPECT_EQ(HexBytes("\xC3\xEE\xF0"), "c3eef0");
  // The length is given because the first byte is NUL: a view made from the bare literal would be
  // empty. 0x0A must keep its leading zero.
  EXPECT_EQ(HexBytes(std::string_view("\x00\x0A\xFF", 3)), "000aff");
}

TEST(Utf8CharacterCount, CountsCharactersNotBytes) {
  EXPECT_EQ(Utf8CharacterCount(""), 0u);
  EXPECT_EQ(Utf8CharacterCount("Area1"), 5u);
  // Five letters of two bytes each, so a byte count would give 10.
  EXPECT_EQ(Utf8CharacterCount("Город"), 5u);
  EXPECT_EQ(Utf8CharacterCount("\xF0\x9F\x98\x80"), 1u);
}

// The rows sit on both sides of each change of length: 0x7F takes one byte and 0x80 two, since
// 0x80 >> 6 is 2 (0xC0 | 2 = 0xC2) and its low six bits are 0 (0x80).
TEST(AppendUtf8, EachLengthAtItsLimits) {
  const struct {
    char32_t code_point;
    const char* utf8;
  } rows[] = {{0x41, "A"},
              {0x7F, "\x7F"},
              {0x80, "\xC2\x80"},
              {0x7FF, "\xDF\xBF"},
              {0x800, "\xE0\xA0\x80"},
              {0xD800, "\xED\xA0\x80"},  // a surrogate's value, as a UTF-16 file keeps it
              {0xFFFF, "\xEF\xBF\xBF"},
              {0x10000, "\xF0\x90\x80\x80"},
              {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
  for (const auto& row : rows) {
    // Starting from a non-empty string shows that the bytes are added after what is there.
    std::string out = "x";
    AppendUtf8(out, row.code_point);
    EXPECT_EQ(out, std::string("x") + row.utf8)
        << std::hex << static_cast<std::uint32_t>(row.code_point);
  }
}

TEST(CheckUtf8Sequence, TellsACutShortSequenceFromABadOne) {
  // 0xE2 announces three bytes and the two present fit, so more input could complete it. In
  // "\xE2\x41" the second byte is no continuation byte, so nothing that follows could help.
  EXPECT_EQ(CheckUtf8Sequence("\xE2\x82").kind, Utf8Start::kCutShort);
  EXPECT_EQ(CheckUtf8Sequence("\xE2\x82\xAC").kind, Utf8Start::kValid);
  EXPECT_EQ(CheckUtf8Sequence("\xE2\x82\xAC").length, 3u);
  EXPECT_EQ(CheckUtf8Sequence("\xE2\x41").kind, Utf8Start::kInvalid);
  EXPECT_EQ(CheckUtf8Sequence("\x80").kind, Utf8Start::kInvalid);
  // Empty input counts as invalid, not as cut short.
  EXPECT_EQ(CheckUtf8Sequence("").kind, Utf8Start::kInvalid);
}

// The second byte's range depends on the lead: after 0xE0 it starts at 0xA0, as E0 9F BF would
// spell 0x7FF, which fits in two bytes. ED A0 80 is rejected here although AppendUtf8 writes it
// for 0xD800, so appended text is not always valid.
TEST(IsValidUtf8, SequencesAtTheirLimits) {
  const struct {
    std::string_view text;
    bool valid;
  } kCases[] = {
      {"", true},
      {"plain", true},
      {"\xC2\x80", true},
      {"\xDF\xBF", true},
      {"\xE0\xA0\x80", true},
      {"\xED\x9F\xBF", true},
      {"\xF0\x90\x80\x80", true},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xC0\x80", false},          // overlong NUL
      {"\xC1\xBF", false},          // overlong
      {"\xE0\x9F\xBF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF0\x8F\xBF\xBF", false},  // overlong
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xD0", false},  // cut short
      {"\xE2\x82", false},
      {"\x80", false},
      {"\xC3\xEE", false},  // Windows-1251
  };
  for (const auto& c : kCases) {
    // PrintToString escapes the bytes, so a failing row stays readable.
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << ::testing::PrintToString(std::string(c.text));
  }
}

TEST(IsValidUtf8, RejectsWhatIsNotUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    bool well_formed;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"Cyrillic", "Цена", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"Windows-1251", "\xD6\xE5\xED\xE0", false},
      {"cut short", "\xD0", false},
      {"overlong", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.well_formed) << c.name;
}

}  // namespace
}  // namespace zp

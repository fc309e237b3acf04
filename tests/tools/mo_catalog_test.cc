// The .mo reader of the Windows tool, against the catalogue msgfmt built
// from po/ru.po in both byte orders, and against damaged copies of it.
#include "tools/zonepricer/system/mo_catalog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tools/zonepricer/system/messages.h"

namespace zp::tool {
namespace {

// Checks the translation path of the tool: a catalogue's bytes are parsed together with a plural
// rule, texts are looked up by their English original, a number picks the plural form, and
// numbered placeholders are filled in. ReadBytes loads the built catalogues as raw bytes; a file
// that cannot be opened gives an empty string, which Parse refuses. The damaged copies are made
// from the good catalogue in memory, one fault at a time.
std::string ReadBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PluralIndex, RussianAndEnglishForms) {
  struct Row {
    unsigned long long n;
    unsigned russian, english;
  };
  // Russian: 1 звонок, 2 звонка, 5 звонков.
  const Row rows[] = {{0, 2, 1},   {1, 0, 0},       {2, 1, 1},
                      {4, 1, 1},   {5, 2, 1},       {11, 2, 1},
                      {12, 2, 1},  {14, 2, 1},      {20, 2, 1},
                      {21, 0, 1},  {22, 1, 1},      {25, 2, 1},
                      {101, 0, 1}, {111, 2, 1},     {112, 2, 1},
                      {122, 1, 1}, {1000001, 0, 1}, {18446744073709551615ull, 2, 1}};
  // In Russian, form 0 is for numbers ending in 1, form 1 for those ending in 2 to 4, and form 2
  // for the rest; endings 11 to 14 also take form 2. So 21 gives 0 but 111 gives 2. English has
  // form 0 for 1 alone.
  for (const Row& r : rows) {
    EXPECT_EQ(PluralIndex(PluralRule::kRussian, r.n), r.russian) << "n = " << r.n;
    EXPECT_EQ(PluralIndex(PluralRule::kEnglish, r.n), r.english) << "n = " << r.n;
  }
}

TEST(PluralRuleOf, RussianByLanguageCodeOnly) {
  struct Row {
    const char* language;
    PluralRule rule;
  };
  // The code must be exactly "ru", ended by the string's end, "_" or "@"; "rue" shares the prefix
  // but is another language.
  const Row rows[] = {{"ru", PluralRule::kRussian},    {"ru_RU.UTF-8", PluralRule::kRussian},
                      {"ru_UA", PluralRule::kRussian}, {"ru@latin", PluralRule::kRussian},
                      {"en", PluralRule::kEnglish},    {"rue", PluralRule::kEnglish},
                      {"", PluralRule::kEnglish},      {"r", PluralRule::kEnglish}};
  for (const Row& r : rows) EXPECT_EQ(PluralRuleOf(r.language), r.rule) << r.language;
}

class MoCatalogTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MoCatalogTest, FindsTranslationsAndPluralForms) {
  const auto catalog = MoCatalog::Parse(ReadBytes(GetParam()), PluralRule::kRussian);
  ASSERT_TRUE(catalog.has_value()) << GetParam();
  EXPECT_STREQ(catalog->Find("No warnings."), "Предупреждений нет.");
  EXPECT_STREQ(catalog->Find("unknown command \"{1}\""), "неизвестная команда «{1}»");
  EXPECT_EQ(catalog->Find("a text no catalogue has"), nullptr);
  EXPECT_EQ(catalog->Find(""), nullptr) << "the header is no translation";
  struct Row {
    unsigned long long n;
    const char* form;
  };
  const Row rows[] = {{1, "{1} звонок рассчитан"},   {2, "{1} звонка рассчитано"},
                      {5, "{1} звонков рассчитано"}, {11, "{1} звонков рассчитано"},
                      {21, "{1} звонок рассчитан"},  {0, "{1} звонков рассчитано"}};
  // The key is the English singular alone, and the rule handed to Parse turns n into a form: 21
  // reads like 1, while 11 reads like 5.
  for (const Row& r : rows) {
    EXPECT_STREQ(catalog->FindPlural("{1} call priced", r.n), r.form) << "n = " << r.n;
  }
  EXPECT_EQ(catalog->FindPlural("a text no catalogue has", 1), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, MoCatalogTest,
                         ::testing::Values(ZP_RU_MO, ZP_RU_MO_BIG_ENDIAN));

TEST(MoCatalog, RejectsWhatIsNoCatalogue) {
  const std::string good = ReadBytes(ZP_RU_MO);
  // Without this check an unreadable file would leave the damaged copies meaningless, and the word
  // offsets below would lie outside the string.
  ASSERT_GT(good.size(), 100u);
  // Overwrites one 32-bit word, low byte first, in a fresh copy, so each case has just one fault.
  auto with_word = [&](std::size_t at, std::uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  // The word at 12 holds the offset of the table of originals; two bytes suffice while it is below
  // 65536. Each entry is a length followed by an offset, so this is the first string's length and
  // 4 bytes on is its position.
  const std::uint32_t originals =
      static_cast<unsigned char>(good[12]) | static_cast<unsigned char>(good[13]) << 8;
  struct Row {
    const char* name;
    std::string bytes;
  };
  // The huge values also probe the bounds arithmetic: in 32 bits, 0xFFFFFFF0 plus 16 wraps to 0
  // and would seem to lie within the file.
  const Row rows[] = {
      {"empty", ""},
      {"the header only, cut", good.substr(0, 19)},
      {"a bad magic number", with_word(0, 0x12345678)},
      {"cut in its string tables", good.substr(0, good.size() / 2)},
      {"cut before the last string's NUL", good.substr(0, good.size() - 1)},
      {"a table beyond the end", with_word(12, 0xFFFFFFF0)},
      {"a count that runs past the tables", with_word(8, 0x7FFFFFFF)},
      {"a string beyond the end", with_word(originals + 4, 0xFFFFFF00)},
      {"a string longer than the file", with_word(originals, 0xFFFFFFFF)},
  };
  for (const Row& r : rows) {
    EXPECT_FALSE(MoCatalog::Parse(r.bytes, PluralRule::kRussian).has_value()) << r.name;
  }
}

TEST(FormatMessageText, NumberedPlaceholders) {
  struct Row {
    const char* name;
    const char* text;
    std::string expected;
  };
  // A placeholder is one digit from 1 in braces; whatever has no value or another shape stays in
  // the text as written.
  const Row rows[] = {
      {"in order", "{1} of {2}", "a of b"},
      {"reordered", "{2}, {1}", "b, a"},
      {"repeated", "{1}{1}", "aa"},
      {"no value for it", "{1} {3}", "a {3}"},
      {"not a placeholder", "{0} {x} {12} {", "{0} {x} {12} {"},
      {"unclosed", "{1", "{1"},
      {"a value that looks like one", "{1}", "a"},
  };
  for (const Row& r : rows) EXPECT_EQ(FormatMessageText(r.text, {"a", "b"}), r.expected) << r.name;
  EXPECT_EQ(FormatMessageText("{1}", {"{2}", "x"}), "{2}") << "values are not filled again";
}

}  // namespace
}  // namespace zp::tool

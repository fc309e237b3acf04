/*
 * Pins down the rules for reading and writing INI text as the Windows private-profile functions
 * see it, and then holds the functions under test against each other. What a write produces is
 * read back, the listing of entries is compared with lookups, and the call that finds lines must
 * give the same value as the plain read. Tables fix exact results, random texts from fixed seeds
 * try combinations of the format's special bytes, and the last tests use very large and binary
 * input. Throughout, a lookup goes by the first copy of a section and the first line of a key in
 * it.
 */
#include "settings/ini_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zp {
namespace {

using namespace std::string_view_literals;
using Found = std::optional<std::string>;

Found ReadOne(std::string_view text, std::string_view section, std::string_view key) {
  const IniKey keys[] = {{section, key}};
  return ReadIniValues(text, keys).front();
}

struct ReadCase {
  const char* name;
  // A view, as some texts hold a NUL; those rows use the sv suffix, since a plain literal would
  // end at the first NUL.
  std::string_view text;
  std::string_view section;
  std::string_view key;
  // Missing and empty differ: nullopt when there is no such key or its line has no '=', an empty
  // string for a bare k=.
  Found expected;
};

// Each row is one rule of the private-profile reader that a naive INI
// parser gets wrong.
const ReadCase kReadCases[] = {
    {"plain", "[S]\nk=v\n", "S", "k", "v"},
    {"names ignore ASCII case", "[area1]\nMARKPRICE=1\n", "Area1", "MarkPrice", "1"},
    {"blanks around names and value", " \t[ \tS\f ]\v\n \tk \t= \v v w \f\x1A\n", "S", "k", "v w"},
    {"no-break space is no blank", "[S]\nk=\xA0v\xA0\n", "S", "k", "\xA0v\xA0"},
    {"FS is no blank",
     "[S]\nk=\x1C"
     "5\n",
     "S", "k",
     "\x1C"
     "5"},
    {"missing key", "[S]\nj=1\n", "S", "k", std::nullopt},
    {"missing section", "[T]\nk=1\n", "S", "k", std::nullopt},
    {"empty value", "[S]\nk=\n", "S", "k", ""},
    {"blank value", "[S]\nk= \t \n", "S", "k", ""},
    {"double quotes removed, inner blanks kept", "[S]\nk=\" v \"\n", "S", "k", " v "},
    {"single quotes removed", "[S]\nk='v'\n", "S", "k", "v"},
    {"blanks outside quotes removed", "[S]\nk=  \"v\"  \n", "S", "k", "v"},
    {"mismatched quotes kept", "[S]\nk=\"v'\n", "S", "k", "\"v'"},
    {"lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
    {"unpaired quote kept", "[S]\nk=\"v\n", "S", "k", "\"v"},
    {"quote pair alone is empty", "[S]\nk=\"\"\n", "S", "k", ""},
    {"only one pair removed", "[S]\nk=\"\"v\"\"\n", "S", "k", "\"v\""},
    {"';' line is a key named ';k'", "[S]\n;k=1\n", "S", "k", std::nullopt},
    {"';' line found by its own name", "[S]\n;k=1\n", "S", ";k", "1"},
    {"'#' line is no comment either", "[S]\n#k=1\n", "S", "k", std::nullopt},
    {"inline comment is part of the value", "[S]\nk=1 ; note\n", "S", "k", "1 ; note"},
    {"line without '=' defines no value", "[S]\nk\n", "S", "k", std::nullopt},
    {"line without '=' hides a later key", "[S]\n k \nk=1\n", "S", "k", std::nullopt},
    {"line without '=' after the key changes nothing", "[S]\nk=1\nk\n", "S", "k", "1"},
    {"split at the first '='", "[S]\nk=a=b\n", "S", "k", "a=b"},
    {"blank inside a key name is part of it", "[S]\nMark Price=1\n", "S", "MarkPrice",
     std::nullopt},
    {"key with a blank found by that name", "[S]\nMark Price=1\n", "S", "Mark Price", "1"},
    {"first of two keys wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
    {"second copy of a section is not searched", "[S]\na=1\n[T]\n[s]\nk=2\n", "S", "k",
     std::nullopt},
    {"second copy cannot override", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "1"},
    {"keys before the first header are in section ''", "k=1\n[S]\n", "", "k", "1"},
    {"keys before the first header are not in a named one", "k=1\n[S]\n", "S", "k", std::nullopt},
    {"'[]' later is a second copy of ''", "[S]\n[]\nk=1\n", "", "k", std::nullopt},
    {"empty key name", "[S]\n=5\n", "S", "", "5"},
    {"'[' line without ']' is no header", "[S]\n[T\nk=1\n", "S", "k", "1"},
    {"nor does it open a section", "[S]\n[T\nk=1\n", "T", "k", std::nullopt},
    {"header name runs to the last ']'", "[A]B]\nk=1\n", "A]B", "k", "1"},
    {"so the first ']' does not end it", "[A]B]\nk=1\n", "A", "k", std::nullopt},
    {"text after the ']' is ignored", "[S] ; note\nk=1\n", "S", "k", "1"},
    {"CR line ends", "[S]\rj=1\rk=2", "S", "k", "2"},
    {"CRLF line ends", "[S]\r\nk=1\r\n", "S", "k", "1"},
    {"mixed line ends", "[T]\r\na=1\n[S]\rk=3\r\n", "S", "k", "3"},
    {"no final line end", "[S]\nk=1", "S", "k", "1"},
    {"byte-order mark skipped", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "1"},
    {"byte-order mark before a key of ''", "\xEF\xBB\xBFk=1\n", "", "k", "1"},
    {"byte-order mark elsewhere is text", "[S]\nk=\xEF\xBB\xBFv\n", "S", "k", "\xEF\xBB\xBFv"},
    {"value ends at NUL", "[S]\nk=0.8\0junk\n"sv, "S", "k", "0.8"},
    {"blank before NUL stays", "[S]\nk=0.8 \0junk  \n"sv, "S", "k", "0.8 "},
    {"NUL cut comes before quote removal", "[S]\nk=\"0.8\0\"\n"sv, "S", "k", "\"0.8"},
    {"key name ends at NUL", "[S]\nk\0x=7\n"sv, "S", "k", "7"},
    {"section name ends at NUL", "[Ar\0ea1]\nk=3\n"sv, "Ar", "k", "3"},
    {"so the full name is not found", "[Ar\0ea1]\nk=3\n"sv, "Area1", "k", std::nullopt},
    {"query names are trimmed", "[S]\nk=1\n", " S ", "\tk ", "1"},
    {"blank lines anywhere", "\n\n[S]\n \n\r\n\rk=1\n\n", "S", "k", "1"},
};

TEST(ReadIniValues, FollowsThePrivateProfileRules) {
  // The rows fix the order in which a value is cut down: blanks at the ends go first, then all
  // from a NUL on, then one pair of matching quotes. So 0.8, blank, NUL, junk reads as 0.8 with
  // its blank, and a quoted 0.8 with a NUL before the closing quote keeps the opening one. Tab,
  // VT, FF and 1A count as blanks; A0 and 1C do not.
  for (const ReadCase& c : kReadCases) {
    EXPECT_EQ(ReadOne(c.text, c.section, c.key), c.expected) << c.name;
  }
}

TEST(ReadIniValues, AnswersEveryKeyOfABatchInOrder) {
  // S/a is asked twice and answered twice. S/none stands in the second [S] alone, which is not
  // searched, and U is there but empty, so both are missing; p belongs to section '', the lines
  // before the first header.
  const IniKey keys[] = {{"S", "a"}, {"T", "b"}, {"S", "a"}, {"S", "none"}, {"U", "a"}, {"", "p"}};
  const auto values = ReadIniValues("p=0\n[T]\nb=2\n[S]\na=1\n[U]\n[S]\nnone=3\n", keys);
  const std::vector<Found> expected = {"1", "2", "1", std::nullopt, std::nullopt, "0"};
  EXPECT_EQ(values, expected);
}

// The answer is as long as the list of keys, whatever the text: one nullopt for one key in an
// empty text, nothing for no keys.
TEST(ReadIniValues, EmptyTextAndNoKeys) {
  const IniKey keys[] = {{"S", "k"}};
  EXPECT_EQ(ReadIniValues("", keys), std::vector<Found>{std::nullopt});
  EXPECT_TRUE(ReadIniValues("[S]\nk=1\n", {}).empty());
}

struct WriteCase {
  const char* name;
  std::string_view text;
  // Their order decides where new keys and sections go, and the later of two values for one key
  // wins.
  std::vector<IniAssignment> values;
  std::string_view expected;
};

// The order matters to the rows that use it: a new file gets sections and keys in this order,
// while a file with [Area2] first keeps its own and gets the missing keys after the last key line
// of each section.
const std::vector<IniAssignment> kTenValues = {
    {"Area1", "MarkPrice", "1.5"}, {"Area1", "PriceWE", "0.5"}, {"Area1", "Price1", "1"},
    {"Area1", "Price2", "0.8"},    {"Area1", "Price3", "0.6"},  {"Area2", "MarkPrice", "2.5"},
    {"Area2", "PriceWE", "0"},     {"Area2", "Price1", "2"},    {"Area2", "Price2", "1.5"},
    {"Area2", "Price3", "1"},
};

// A replaced value runs from the first character after '=' that is no blank to the line end, so ';
// old' goes with it; a blank value is replaced from right after '='. A new key goes behind the
// last line of its section that is not blank, or behind the header. Added lines take the first
// line end found in the text: CRLF there gives k=1 a CRLF even after a line ending in CR. A last
// line without an end gets one if something follows it, not if just its value changes.
const WriteCase kWriteCases[] = {
    {"value replaced where it stands, spelling and prefix kept",
     "[area1]\n  MARKPRICE  =  1.5  ; old\n",
     {{"Area1", "MarkPrice", "2"}},
     "[area1]\n  MARKPRICE  =  2\n"},
    {"empty value filled", "[S]\nk=\n", {{"S", "k", "7"}}, "[S]\nk=7\n"},
    {"blank value filled", "[S]\nk=   \n", {{"S", "k", "7"}}, "[S]\nk=7\n"},
    {"quoted value replaced", "[S]\nk=\"1\"\n", {{"S", "k", "7"}}, "[S]\nk=7\n"},
    {"junk after NUL replaced with the value",
     "[S]\nk=0.8\0junk\n"sv,
     {{"S", "k", "7"}},
     "[S]\nk=7\n"},
    {"line without '=' gains one", "[S]\n  k  \nk=1\n", {{"S", "k", "7"}}, "[S]\n  k=7\nk=1\n"},
    {"first of two keys replaced", "[S]\nk=1\nk=2\n", {{"S", "k", "7"}}, "[S]\nk=7\nk=2\n"},
    {"new key goes into the first copy of its section",
     "[S]\na=1\n[S]\nk=2\n",
     {{"S", "k", "7"}},
     "[S]\na=1\nk=7\n[S]\nk=2\n"},
    {"new key after the last key line, before blank lines",
     "[S]\na=1\n\n[T]\n",
     {{"S", "k", "7"}},
     "[S]\na=1\nk=7\n\n[T]\n"},
    {"comment lines count as key lines",
     "[S]\na=1\n; note\n\n[T]\n",
     {{"S", "k", "7"}},
     "[S]\na=1\n; note\nk=7\n\n[T]\n"},
    {"new key right after a header without keys",
     "[S]\n\n[T]\n",
     {{"S", "k", "7"}},
     "[S]\nk=7\n\n[T]\n"},
    {"new keys keep their order",
     "[S]\na=0\n",
     {{"S", "x", "1"}, {"S", "y", "2"}},
     "[S]\na=0\nx=1\ny=2\n"},
    {"section matched without regard to case", "[s]\na=0\n", {{"S", "K", "1"}}, "[s]\na=0\nK=1\n"},
    {"keys before the first header are not the section's",
     "k=0\n[S]\n",
     {{"S", "k", "1"}},
     "k=0\n[S]\nk=1\n"},
    {"'[' line without ']' belongs to the section before",
     "[S]\na=0\n[T\nb=0\n",
     {{"S", "k", "1"}, {"T", "k", "2"}},
     "[S]\na=0\n[T\nb=0\nk=1\n[T]\nk=2\n"},
    {"new section at the end", "[S]\na=0\n", {{"T", "k", "1"}}, "[S]\na=0\n[T]\nk=1\n"},
    {"line end added before a new section", "[S]\na=0", {{"T", "k", "1"}}, "[S]\na=0\n[T]\nk=1\n"},
    {"line end added before a new key", "[S]\na=0", {{"S", "k", "1"}}, "[S]\na=0\nk=1\n"},
    {"header as last line without line end", "[S]", {{"S", "k", "1"}}, "[S]\nk=1\n"},
    {"value replaced on the last line without line end",
     "[S]\nk=1",
     {{"S", "k", "22"}},
     "[S]\nk=22"},
    {"replacement and new key at the end of the text",
     "[S]\nk=",
     {{"S", "k", "1"}, {"S", "j", "2"}},
     "[S]\nk=1\nj=2\n"},
    {"empty section and the next one both grow",
     "[S]\n[T]\n",
     {{"T", "b", "2"}, {"S", "a", "1"}},
     "[S]\na=1\n[T]\nb=2\n"},
    {"new keys after the last line and new sections after them",
     "[S]\na=0\n",
     {{"U", "u", "3"}, {"S", "k", "1"}, {"T", "t", "2"}},
     "[S]\na=0\nk=1\n[U]\nu=3\n[T]\nt=2\n"},
    {"CRLF text stays CRLF",
     "[S]\r\na=0\r\n",
     {{"S", "k", "1"}, {"T", "j", "2"}},
     "[S]\r\na=0\r\nk=1\r\n[T]\r\nj=2\r\n"},
    {"CR text stays CR", "[S]\ra=0\r", {{"S", "k", "1"}}, "[S]\ra=0\rk=1\r"},
    {"mixed text keeps each line end, added lines take the first",
     "[S]\r\na=0\nb=0\r",
     {{"S", "a", "5"}, {"S", "k", "1"}},
     "[S]\r\na=5\nb=0\rk=1\r\n"},
    {"byte-order mark kept", "\xEF\xBB\xBF[S]\na=0\n", {{"S", "a", "1"}}, "\xEF\xBB\xBF[S]\na=1\n"},
    {"byte-order mark alone", "\xEF\xBB\xBF", {{"S", "k", "1"}}, "\xEF\xBB\xBF[S]\nk=1\n"},
    {"section '' grows at the start",
     "\xEF\xBB\xBF[S]\n",
     {{"", "k", "1"}},
     "\xEF\xBB\xBFk=1\n[S]\n"},
    {"same key twice leaves the last value", "", {{"S", "k", "1"}, {"s", "K", "2"}}, "[S]\nk=2\n"},
    {"nothing to write", "[S]\r\nodd line\n", {}, "[S]\r\nodd line\n"},
    {"new file holds the sections in write order", "", kTenValues,
     "[Area1]\nMarkPrice=1.5\nPriceWE=0.5\nPrice1=1\nPrice2=0.8\nPrice3=0.6\n"
     "[Area2]\nMarkPrice=2.5\nPriceWE=0\nPrice1=2\nPrice2=1.5\nPrice3=1\n"},
    {"ten values replaced in a hand-made file",
     "; tariff\r\n[Parameters]\r\nCol1label=Day\r\n\r\n[Area2]\r\nPrice3 = 9\r\nMarkPrice=9\r\n"
     "[Area1]\r\nPrice1=9\r\n",
     kTenValues,
     "; tariff\r\n[Parameters]\r\nCol1label=Day\r\n\r\n[Area2]\r\nPrice3 = 1\r\nMarkPrice=2.5\r\n"
     "PriceWE=0\r\nPrice1=2\r\nPrice2=1.5\r\n[Area1]\r\nPrice1=1\r\nMarkPrice=1.5\r\n"
     "PriceWE=0.5\r\nPrice2=0.8\r\nPrice3=0.6\r\n"},
};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts keep bytes from 80 up out of the negative range, for which tolower is undefined
    // where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Whatever a write did, reading its keys back must give the values written
// last: the writer and the reader agree on which line holds a key.
void ExpectReadsBack(std::string_view text, const std::vector<IniAssignment>& values,
                     const std::string& context) {
  for (const IniAssignment& a : values) {
    std::string_view last;
    // The list is walked to its end so that the last match stays: after S/k = 1 and s/K = 2, both
    // are expected to read as 2.
    for (const IniAssignment& b : values) {
      if (SameName(a.section, b.section) && SameName(a.key, b.key)) last = b.value;
    }
    EXPECT_EQ(ReadOne(text, a.section, a.key), Found(last)) << context << ": " << a.key;
  }
}

TEST(WriteIniValues, ChangesOnlyWhatIsWritten) {
  for (const WriteCase& c : kWriteCases) {
    // The line end given here counts only for texts that have none of their own.
    const std::string out = WriteIniValues(c.text, c.values, "\n");
    EXPECT_EQ(out, c.expected) << c.name;
    ExpectReadsBack(out, c.values, c.name);
  }
}

TEST(WriteIniValues, NewLineOnlyForTextWithoutLineEnds) {
  // 24 characters are the first two lines: 7 + 2 for the header, 13 + 2 for MarkPrice=1.5.
  EXPECT_EQ(WriteIniValues("", kTenValues, "\r\n").substr(0, 24), "[Area1]\r\nMarkPrice=1.5\r\n");
  EXPECT_EQ(WriteIniValues("[S]", {{{"S", "k", "1"}}}, "\r\n"), "[S]\r\nk=1\r\n");
  EXPECT_EQ(WriteIniValues("[S]\n", {{{"S", "k", "1"}}}, "\r\n"), "[S]\nk=1\n");
}

// Random texts built from the bytes that matter to the format: any write must
// read back, and must leave a text that a second identical write keeps as is.
TEST(WriteIniValues, RandomTextsReadBack) {
  // Brackets, '=', line ends, NUL, blanks, quotes and the letters of the names written below, so
  // that random lines can collide with those keys and sections.
  constexpr std::string_view kAlphabet = "[]=\r\n\0 \t;\"'SsTkKa1"sv;
  // The seed is fixed and the output of mt19937 is laid down by the standard, so a round number in
  // a failure leads back to the same text.
  std::mt19937 rng(20240601);
  // Four different keys, asked for again in the same order below, so the expected answers can be
  // written out; the one in section '' makes the part before the first header grow too.
  const std::vector<IniAssignment> values = {
      {"S", "k", "1.5"}, {"T", "a", "2"}, {"S", "a", "x y"}, {"", "k", "0"}};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = static_cast<int>(rng() % 60);
    for (int i = 0; i < length; ++i) text += kAlphabet[rng() % kAlphabet.size()];
    const std::string context = "round " + std::to_string(round);
    const std::string once = WriteIniValues(text, values, "\n");
    const IniKey keys[] = {{"S", "k"}, {"T", "a"}, {"S", "a"}, {"", "k"}};
    const auto found = ReadIniValues(once, keys);
    const std::vector<Found> expected = {"1.5", "2", "x y", "0"};
    ASSERT_EQ(found, expected) << context;
    // After the first write each key has a line with its value, so the second has nothing to add
    // or change.
    ASSERT_EQ(WriteIniValues(once, values, "\n"), once) << context;
  }
}

// An entry as one line of text: "<line> [<section>]#<copy>" for a header,
// "<line> <section>#<copy> <key>=<value>" (or "<key> (no =)") for a key line,
// then " read" when a lookup takes it.
std::string Describe(const IniEntry& e) {
  std::string out = std::to_string(e.line) + " ";
  if (e.is_header) {
    out += "[" + std::string(e.section) + "]";
  } else {
    out += std::string(e.section);
  }
  // Copy 0 is the first section of that name and the one lookups search; higher numbers are
  // repeats.
  out += "#" + std::to_string(e.copy);
  if (!e.is_header) {
    out += " " + std::string(e.key);
    // Keeps an empty value apart from none: k= against k (no =).
    out += e.value ? "=" + std::string(*e.value) : " (no =)";
  }
  if (e.is_read) out += " read";
  return out;
}

struct ListCase {
  const char* name;
  std::string_view text;
  std::vector<std::string> expected;
};

const ListCase kListCases[] = {
    {"plain", "[S]\nk=v\n", {"1 [S]#0 read", "2 S#0 k=v read"}},
    {"empty text", "", {}},
    {"second line of a key is not read",
     "[S]\nk=1\nK=2\n",
     {"1 [S]#0 read", "2 S#0 k=1 read", "3 S#0 K=2"}},
    {"the same key in two sections",
     "[A]\nk=1\n[B]\nk=2\n",
     {"1 [A]#0 read", "2 A#0 k=1 read", "3 [B]#0 read", "4 B#0 k=2 read"}},
    {"second copy of a section is never read",
     "[S]\nk=1\n[T]\n[s]\nk=2\nj=3\n",
     {"1 [S]#0 read", "2 S#0 k=1 read", "3 [T]#0 read", "4 [s]#1", "5 s#1 k=2", "6 s#1 j=3"}},
    {"a third copy", "[S]\n[S]\n[S]\nk=1\n", {"1 [S]#0 read", "2 [S]#1", "3 [S]#2", "4 S#2 k=1"}},
    {"prologue is copy 0 of '', '[]' copy 1",
     "p=1\n[]\np=2\n",
     {"1 #0 p=1 read", "2 []#1", "3 #1 p=2"}},
    {"a line without '=' is the one taken",
     "[S]\nk\nk=1\n",
     {"1 [S]#0 read", "2 S#0 k (no =) read", "3 S#0 k=1"}},
    {"blank lines are counted, at every kind of line end",
     "\n[S]\r\n \r\rk=1\rj=2",
     {"2 [S]#0 read", "5 S#0 k=1 read", "6 S#0 j=2 read"}},
    {"byte-order mark is no line", "\xEF\xBB\xBF[S]\nk=1\n", {"1 [S]#0 read", "2 S#0 k=1 read"}},
    {"'[' without ']' is a key line of the section before",
     "[S]\n[T\nk=1\n",
     {"1 [S]#0 read", "2 S#0 [T (no =) read", "3 S#0 k=1 read"}},
    {"names and values as the reader gives them",
     " [ S ] ; x\n  Mark Price = \"1\" \n;k=2\n",
     {"1 [S]#0 read", "2 S#0 Mark Price=1 read", "3 S#0 ;k=2 read"}},
    {"names end at NUL", "[Ar\0ea1]\nk\0x=7\n"sv, {"1 [Ar]#0 read", "2 Ar#0 k=7 read"}},
};

TEST(ListIniEntries, ListsEveryLineAsTheReaderSeesIt) {
  for (const ListCase& c : kListCases) {
    std::vector<std::string> got;
    for (const IniEntry& e : ListIniEntries(c.text)) got.push_back(Describe(e));
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

bool SameIniName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// For every key line, a lookup of its section and key answers with the value
// of the one line the listing marks as read (or missing when there is none).
void ExpectListingAgreesWithReader(std::string_view text, const std::string& context) {
  const std::vector<IniEntry> entries = ListIniEntries(text);
  for (const IniEntry& e : entries) {
    if (e.is_header) continue;
    const IniEntry* taken = nullptr;
    for (const IniEntry& r : entries) {
      if (r.is_header || !r.is_read || !SameIniName(r.section, e.section) ||
          !SameIniName(r.key, e.key)) {
        continue;
      }
      // A second match means the listing marks two lines for one key. ASSERT leaves this function
      // but not the calling test, which goes on to its next text.
      ASSERT_EQ(taken, nullptr) << context << ": two lines read for line " << e.line;
      taken = &r;
    }
    // No line taken and a taken line without '=' both become nullopt, because the reader answers
    // the same for either.
    const Found expected = taken && taken->value ? Found(std::string(*taken->value)) : std::nullopt;
    ASSERT_EQ(ReadOne(text, e.section, e.key), expected) << context << ": line " << e.line;
  }
}

TEST(ListIniEntries, AgreesWithTheReader) {
  // No NUL here: a name cut at a NUL may keep blanks that a query loses, and
  // such a line is found by no lookup at all.
  constexpr std::string_view kAlphabet = "[]=\r\n \t;\"'SsTkKa1"sv;
  std::mt19937 rng(20240602);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = static_cast<int>(rng() % 60);
    for (int i = 0; i < length; ++i) text += kAlphabet[rng() % kAlphabet.size()];
    ExpectListingAgreesWithReader(text, "round " + std::to_string(round));
  }
  // Sections that come back: for S/k the reader must give 1 and not 3, j under [s] and [t] is
  // missing, and k after [] reads as the 0 from before the first header.
  ExpectListingAgreesWithReader("k=0\n[S]\nk=1\n[T]\nk=2\n[s]\nk=3\nj=4\n[]\nk=5\n[t]\nj=6\n",
                                "sections revisited");
}

struct LineCase {
  const char* name;
  std::string_view text;
  std::size_t line;  // of the key S/k as the reader takes it; 0: none
  // nullopt with a line other than 0 means that the line taken has no '='.
  Found value;
};

const LineCase kLineCases[] = {
    {"plain", "[S]\nk=v\n", 2, "v"},
    {"the first of two lines", "[S]\nj=0\nk=1\nK=2\n", 3, "1"},
    {"a line without '=' is the one taken", "[S]\n\nk\nk=1\n", 3, std::nullopt},
    {"lines counted at every kind of line end", "\r\n[S]\r\r\nk=1", 4, "1"},
    {"the byte-order mark is no line", "\xEF\xBB\xBF[S]\nk=1\n", 2, "1"},
    {"only in a second copy", "[S]\n[T]\n[S]\nk=1\n", 0, std::nullopt},
    {"missing", "[S]\nj=1\n", 0, std::nullopt},
};

TEST(FindIniValues, GivesTheLineEachKeyIsReadFrom) {
  for (const LineCase& c : kLineCases) {
    const IniKey keys[] = {{"S", "k"}, {"T", "k"}};
    const std::vector<IniFound> found = FindIniValues(c.text, keys);
    ASSERT_EQ(found.size(), 2u) << c.name;
    EXPECT_EQ(found[0].line, c.line) << c.name;
    EXPECT_EQ(found[0].value, c.value) << c.name;
    EXPECT_EQ(found[0].value, ReadOne(c.text, "S", "k")) << c.name;
    EXPECT_EQ(found[1].line, 0u) << c.name;
  }
}

TEST(IniText, VeryLongLine) {
  // 10 << 20 is 10,485,760 characters. The long line sits between ordinary ones, so the key after
  // it is found only if the line is passed over whole.
  const std::string title(10 << 20, 'x');
  const std::string text = "[Parameters]\nCol1label=" + title + "\nRoundPeriod=30";
  const IniKey keys[] = {{"Parameters", "Col1label"}, {"Parameters", "RoundPeriod"}};
  const auto found = ReadIniValues(text, keys);
  ASSERT_TRUE(found[0] && found[1]);
  EXPECT_EQ(found[0]->size(), title.size());
  EXPECT_EQ(*found[1], "30");
  // The text has no final line end, so the writer replaces 30 by 60, closes the line and adds
  // [Area1]; the text less its last two characters is the part that must stay.
  const std::string out = WriteIniValues(
      text, {{{"Parameters", "RoundPeriod", "60"}, {"Area1", "MarkPrice", "1"}}}, "\n");
  // Compared inside EXPECT_TRUE, so a failure does not print two texts of ten megabytes.
  EXPECT_TRUE(out == text.substr(0, text.size() - 2) + "60\n[Area1]\nMarkPrice=1\n");
}

TEST(IniText, ManySections) {
  std::string text;
  // Each section holds the same key name k, with its own number as value, so an answer from the
  // wrong section shows.
  for (int i = 0; i < 200000; ++i)
    text += "[S" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
  text += "[Target]\nk=found";
  const IniKey keys[] = {{"Target", "k"}, {"S199999", "k"}, {"S0", "k"}, {"Absent", "k"}};
  const std::vector<Found> expected = {"found", "199999", "0", std::nullopt};
  EXPECT_EQ(ReadIniValues(text, keys), expected);
  const std::string out =
      WriteIniValues(text, {{{"Target", "k", "new"}, {"Absent", "k", "1"}}}, "\n");
  // The last five characters are the old value, found; a line end is added before the new section
  // [Absent].
  EXPECT_EQ(out, text.substr(0, text.size() - 5) + "new\n[Absent]\nk=1\n");
}

TEST(IniText, BinaryGarbage) {
  std::mt19937 rng(7);
  std::string text(1 << 20, '\0');
  for (char& c : text) c = static_cast<char>(rng());
  const IniKey keys[] = {{"Parameters", "RoundPeriod"}};
  // The result is dropped: that the call returns at all on such a text is what counts.
  ReadIniValues(text, keys);
  const std::string out = WriteIniValues(text, {{{"Parameters", "RoundPeriod", "30"}}}, "\n");
  // The written key must be found again, whatever headers and line ends the bytes happen to form.
  EXPECT_EQ(ReadIniValues(out, keys).front(), Found("30"));
}

}  // namespace
}  // namespace zp

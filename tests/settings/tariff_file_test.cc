/*
 * Exercises loading a tariff from ini text or from a file, and saving its ten column values back
 * into existing text. Helpers turn a loaded record and the load's per-key readings into strings,
 * which are compared with each other and with golden files. Many tests load into a record filled
 * with a junk pattern, so that a field the load leaves unset shows. The save tests then follow
 * text through a save: which lines change, which stay byte for byte, and which values a load could
 * not read and the save must leave alone. The last tests cover encodings, file modes, links and
 * failing writes.
 */
#include "settings/tariff_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "settings/text_bytes.h"
#include "tests/support/child_process.h"
#include "tests/support/example_tariff.h"
#include "tests/support/file_modes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf16_bytes.h"

namespace zp {
namespace {

using test::ModeOf;
using test::ReadFile;
using test::ScopedUmask;
using test::TempFolder;
using test::WriteFile;

// ZP_TEST_DATA_DIR must be defined for the compile as a string holding the data folder's path; the
// slash is added here.
std::string DataFile(const std::string& name) { return std::string(ZP_TEST_DATA_DIR) + "/" + name; }

// Escapes control bytes, bytes from 0x7F up, quotes and backslashes as \x and the byte in hex, so
// that a title prints as plain ASCII and two different titles never look alike. The two UTF-8
// bytes D0 93 come out as \xd0\x93.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  // Taken as unsigned, so that a byte of a UTF-8 sequence compares as 0x80 or more and not as a
  // negative number.
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      out += "\\x";
      AppendHexByte(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Without a precision, to_chars writes the fewest digits that read back as the same double, so two
// finite values share a text only if they are equal: 1.5 gives "1.5". It writes no terminating
// NUL, which is why the string is built up to the returned end pointer.
std::string Shortest(double value) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

// The field values as they stand in `Params`, in load order.
std::vector<std::string> FieldTexts(const TTariffParams& p) {
  // Sixteen strings come out: two titles, three boundaries, five values for each of two columns,
  // and the round period. Callers pair them with the readings by position alone, so a change of
  // the load order has to be made here as well.
  std::vector<std::string> out = {Quoted(p.Col1label), Quoted(p.Col2label),
                                  std::to_string(p.TimeBoundary1), std::to_string(p.TimeBoundary2),
                                  std::to_string(p.TimeBoundary3)};
  for (const TAreaTariff& area : p.Area) {
    out.push_back(Shortest(area.MarkPrice));
    out.push_back(Shortest(area.PriceWE));
    for (double price : area.Price) out.push_back(Shortest(price));
  }
  // Last, after the columns, although the key belongs to [Parameters] like the first five: this is
  // where the load reads it.
  out.push_back(std::to_string(p.RoundPeriod));
  return out;
}

// Formats a reading's value by the same rules as FieldTexts, so that the two can be compared as
// strings. The final std::get throws if the variant holds something other than the three types
// handled here.
std::string UsedText(const KeyValue& used) {
  if (const auto* text = std::get_if<std::string>(&used)) return Quoted(*text);
  if (const auto* integer = std::get_if<std::int32_t>(&used)) return std::to_string(*integer);
  return Shortest(std::get<double>(used));
}

// One line per key: "Section.Key = value (outcome)", the value taken from
// the tariff itself.
std::string Listing(const TTariffParams& params, const KeyReadings& readings) {
  // Names and outcomes come from the readings, the values from the record, matched by position.
  // The readings must be in load order and no more than the fields, since the index is not
  // checked.
  const std::vector<std::string> fields = FieldTexts(params);
  std::string out;
  std::size_t i = 0;
  for (const KeyReading& r : readings) {
    out.append(r.section).append(".").append(r.key);
    out.append(" = ").append(fields[i++]).append(" (").append(KeyOutcomeName(r.outcome));
    out.append(")\n");
  }
  return out;
}

// Gives a load a starting record in which no byte is zero, so a number the load forgets to set
// keeps an odd value and a title it forgets has no terminator. Padding is filled too, which lets
// whole records be compared with memcmp. The record has to stay a plain struct of numbers and char
// arrays for memset to be allowed.
TTariffParams Garbage() {
  TTariffParams p;
  std::memset(&p, 0xAB, sizeof p);
  return p;
}

// Each name stands for a pair in the data folder: name.ini is loaded, and name.expected holds the
// text that Listing must give for it. A new case needs both files and an entry here.
const char* const kGoldenFiles[] = {
    "basic",        "empty",           "quotes",       "blanks",
    "duplicates",   "prologue",        "comments",     "nul_bytes",
    "cr_only",      "mixed_line_ends", "bom",          "no_final_newline",
    "hex",          "hex_limits",      "out_of_range", "long_title",
    "empty_values", "garbage",         "valueless",    "case",
    "headers",      "decimals",
};

TEST(LoadParams, GoldenFiles) {
  for (const char* name : kGoldenFiles) {
    SCOPED_TRACE(name);
    const std::string ini = DataFile(std::string(name) + ".ini");
    const platform::ReadResult file = platform::ReadWholeFile(ini);
    // Stops the test here, since a data file that could not be read might otherwise be compared as
    // if it were an empty tariff.
    ASSERT_EQ(file.status, platform::ReadStatus::kOk);
    TTariffParams params = Garbage();
    const KeyReadings readings = LoadParamsFromText(file.text, '.', params);
    EXPECT_EQ(Listing(params, readings), ReadFile(DataFile(std::string(name) + ".expected")));

    // The report shows exactly what went into the tariff.
    const std::vector<std::string> fields = FieldTexts(params);
    std::size_t i = 0;
    for (const KeyReading& r : readings) {
      // Compares the report with the record field by field, both as text, so a reading that names
      // one value while another was stored is caught.
      EXPECT_EQ(UsedText(r.used), fields[i++]) << r.key;
      // A key that is present with nothing after its equals sign still has a found text, an empty
      // one. Only a missing key has none.
      EXPECT_EQ(r.found.has_value(), r.outcome != KeyOutcome::kMissing) << r.key;
    }

    // The file-level load is the same load (this test runs under LC_ALL=C).
    TTariffParams from_file = Garbage();
    LoadParams(ini, from_file);
    // A byte comparison covers padding and the title bytes behind the terminator as well. It can
    // hold only because both records start from the same pattern.
    EXPECT_EQ(std::memcmp(&from_file, &params, sizeof params), 0);
  }
}

TEST(LoadParams, ReportKeepsTheTextFound) {
  TTariffParams params = Garbage();
  // The quotes around " 0" are dropped but the blank inside them is kept in the found text. The
  // text still reads as the number 0, so the outcome is kReplaced and not kUnreadable, and 60 is
  // used.
  const KeyReadings r = LoadParamsFromText(
      "[Parameters]\nRoundPeriod=\" 0\"\nCol1label=x\n[Area2]\nPrice3=1,5\n", '.', params);
  EXPECT_EQ(r[LoadedKey::kCol1label].section, "Parameters");
  EXPECT_EQ(r[LoadedKey::kCol1label].key, "Col1label");
  EXPECT_EQ(r[LoadedKey::kCol1label].found, "x");
  EXPECT_EQ(r[LoadedKey::kArea2Price3].section, "Area2");
  EXPECT_EQ(r[LoadedKey::kArea2Price3].key, "Price3");
  EXPECT_EQ(r[LoadedKey::kArea2Price3].found, "1,5");
  EXPECT_EQ(r[LoadedKey::kArea2Price3].outcome, KeyOutcome::kUnreadable);
  EXPECT_EQ(r[LoadedKey::kRoundPeriod].key, "RoundPeriod");
  EXPECT_EQ(r[LoadedKey::kRoundPeriod].found, " 0");
  EXPECT_EQ(r[LoadedKey::kRoundPeriod].outcome, KeyOutcome::kReplaced);
  EXPECT_EQ(std::get<std::int32_t>(r[LoadedKey::kRoundPeriod].used), 60);
  EXPECT_EQ(r[LoadedKey::kCol2label].found, std::nullopt);
}

// Each key's reading is reached by its name, whatever order a load reads
// the keys in: the text gives every key a value of its own.
TEST(LoadParams, EachReadingIsTheKeyItNames) {
  // The column values are distinct multiples of a quarter, which a double holds exactly, so they
  // can be compared with plain equality and none can pass for another key's value.
  const struct {
    LoadedKey name;
    const char* section;
    const char* key;
    const char* value;
  } kKeys[] = {
      {LoadedKey::kCol1label, "Parameters", "Col1label", "one"},
      {LoadedKey::kCol2label, "Parameters", "Col2label", "two"},
      {LoadedKey::kTimeBoundary1, "Parameters", "TimeBoundary1", "3"},
      {LoadedKey::kTimeBoundary2, "Parameters", "TimeBoundary2", "4"},
      {LoadedKey::kTimeBoundary3, "Parameters", "TimeBoundary3", "5"},
      {LoadedKey::kArea1MarkPrice, "Area1", "MarkPrice", "1.25"},
      {LoadedKey::kArea1PriceWE, "Area1", "PriceWE", "1.5"},
      {LoadedKey::kArea1Price1, "Area1", "Price1", "1.75"},
      {LoadedKey::kArea1Price2, "Area1", "Price2", "2.25"},
      {LoadedKey::kArea1Price3, "Area1", "Price3", "2.5"},
      {LoadedKey::kArea2MarkPrice, "Area2", "MarkPrice", "3.25"},
      {LoadedKey::kArea2PriceWE, "Area2", "PriceWE", "3.5"},
      {LoadedKey::kArea2Price1, "Area2", "Price1", "3.75"},
      {LoadedKey::kArea2Price2, "Area2", "Price2", "4.25"},
      {LoadedKey::kArea2Price3, "Area2", "Price3", "4.5"},
      {LoadedKey::kRoundPeriod, "Parameters", "RoundPeriod", "30"},
  };
  // Each section once, in another order than the table's, and its keys last
  // one first, so that no key's place in the file matches its row.
  std::string text;
  // The loop variable is a std::string so that the comparison with k->section below compares
  // characters. Two const char pointers would compare addresses.
  for (const std::string section : {"Area2", "Parameters", "Area1"}) {
    text += "[" + section + "]\n";
    for (auto k = std::rbegin(kKeys); k != std::rend(kKeys); ++k) {
      // Under [Area2] this writes Price3=4.5 first and MarkPrice=3.25 last.
      if (k->section == section) text += std::string(k->key) + "=" + k->value + "\n";
    }
  }
  TTariffParams params = Garbage();
  const KeyReadings r = LoadParamsFromText(text, '.', params);
  for (const auto& k : kKeys) {
    EXPECT_EQ(r[k.name].section, k.section) << k.key;
    EXPECT_EQ(r[k.name].key, k.key) << k.section;
    EXPECT_EQ(r[k.name].found, k.value) << k.section << "." << k.key;
    EXPECT_EQ(r[k.name].outcome, KeyOutcome::kRead) << k.section << "." << k.key;
  }
  EXPECT_STREQ(params.Col1label, "one");
  EXPECT_EQ(params.TimeBoundary3, 5);
  EXPECT_EQ(params.Area[0].PriceWE, 1.5);
  // Key names count columns and prices from one, the arrays from zero: Price3 of [Area2] is
  // Area[1].Price[2].
  EXPECT_EQ(params.Area[1].Price[2], 4.5);
  EXPECT_EQ(params.RoundPeriod, 30);
  // The keys that hold column values, by column and field.
  EXPECT_EQ(ColumnValueKey(1, ColumnField::kMarkPrice), LoadedKey::kArea1MarkPrice);
  EXPECT_EQ(ColumnValueKey(2, ColumnField::kPrice3), LoadedKey::kArea2Price3);
  // Unlike ColumnValueKey, which takes the column counted from one, this index counts from zero,
  // so 2 gives the third boundary.
  EXPECT_EQ(TimeBoundaryKey(2), LoadedKey::kTimeBoundary3);
}

struct RoundPeriodCase {
  const char* line;  // nullptr: no such key
  std::int32_t expected;
  KeyOutcome outcome;
};

// A number below 1 counts as read but is replaced by 60, while text that is no whole number is
// unreadable and gives 60 as well. A dollar sign starts a hex number: $1E is 16 + 14 = 30.
// $FFFFFFFF has the bits of -1 in a signed 32-bit integer, so it falls under the replaced ones.
const RoundPeriodCase kRoundPeriodCases[] = {
    {"RoundPeriod=30", 30, KeyOutcome::kRead},
    {"RoundPeriod=1", 1, KeyOutcome::kRead},
    {"RoundPeriod=$1E", 30, KeyOutcome::kRead},
    {"RoundPeriod=0", 60, KeyOutcome::kReplaced},
    {"RoundPeriod=-5", 60, KeyOutcome::kReplaced},
    {"RoundPeriod=$FFFFFFFF", 60, KeyOutcome::kReplaced},
    {"RoundPeriod=abc", 60, KeyOutcome::kUnreadable},
    {"RoundPeriod=", 60, KeyOutcome::kUnreadable},
    {"RoundPeriod=30.0", 60, KeyOutcome::kUnreadable},
    {nullptr, 60, KeyOutcome::kMissing},
};

TEST(LoadParams, RoundPeriodIsAlwaysPositive) {
  for (const RoundPeriodCase& c : kRoundPeriodCases) {
    // The row without a line still writes the section header, so what is missing is the key and
    // not the section.
    const std::string text = std::string("[Parameters]\n") + (c.line ? c.line : "") + "\n";
    TTariffParams params = Garbage();
    const KeyReadings r = LoadParamsFromText(text, '.', params);
    EXPECT_EQ(params.RoundPeriod, c.expected) << text;
    EXPECT_EQ(r[LoadedKey::kRoundPeriod].outcome, c.outcome) << text;
  }
}

TEST(LoadParams, DecimalsFollowTheSeparator) {
  // One text serves both separators: MarkPrice reads only with the comma and PriceWE only with the
  // point. Price1 has blanks on both sides and reads as 2 regardless of them.
  const std::string text = "[Area1]\nMarkPrice=1,5\nPriceWE=1.5\nPrice1= 2 \n";
  TTariffParams params = Garbage();
  LoadParamsFromText(text, ',', params);
  EXPECT_EQ(params.Area[0].MarkPrice, 1.5);
  EXPECT_EQ(params.Area[0].PriceWE, 0);
  EXPECT_EQ(params.Area[0].Price[0], 2);
  // Loads into the record just filled, without resetting it: MarkPrice has to fall from 1.5 to 0,
  // so an unreadable value must overwrite the field with its default and not leave the old number.
  LoadParamsFromText(text, '.', params);
  EXPECT_EQ(params.Area[0].MarkPrice, 0);
  EXPECT_EQ(params.Area[0].PriceWE, 1.5);
}

TEST(LoadParams, MissingOrUnreadableFileGivesDefaults) {
  TempFolder dir;
  std::filesystem::create_directory(dir.File("folder"));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  // A missing parent folder counts as a missing file. A folder or a FIFO exists but cannot be
  // loaded as a file, so it is unreadable. In all four cases the load must still fill every field.
  const struct {
    std::string path;
    platform::ReadStatus status;
  } cases[] = {
      {dir.File("absent.ini"), platform::ReadStatus::kMissing},
      {dir.File("no/folder.ini"), platform::ReadStatus::kMissing},
      {dir.File("folder"), platform::ReadStatus::kUnreadable},
      {dir.File("fifo"), platform::ReadStatus::kUnreadable},  // must not wait for a writer
  };
  // Titles "?", boundaries 0, the ten column values 0, RoundPeriod 60.
  const std::vector<std::string> defaults = {"\"?\"", "\"?\"", "0", "0", "0", "0", "0", "0",
                                             "0",     "0",     "0", "0", "0", "0", "0", "60"};
  for (const auto& c : cases) {
    TTariffParams params = Garbage();
    const LoadReport report = LoadParamsWithReport(c.path, params);
    EXPECT_EQ(report.file, c.status) << c.path;
    EXPECT_EQ(FieldTexts(params), defaults) << c.path;
    EXPECT_EQ(report.text, "") << c.path;
  }
}

// Hides the shared test::SampleTariff for the unqualified calls in this file. The first column
// comes from the shared record, the titles, second column and round period are set here. The
// expected texts below spell these numbers out, so they change together.
TTariffParams SampleTariff() {
  TTariffParams p = test::SampleTariff();
  std::strcpy(p.Col1label, "Day");
  std::strcpy(p.Col2label, "Night");
  // The order is MarkPrice, PriceWE, then the three prices. 1.0 / 3 has no short decimal form, so
  // it shows that a save writes fifteen significant digits.
  p.Area[1] = {2.5, 1.25, {3, 2.4, 1.0 / 3}};
  p.RoundPeriod = 30;
  return p;
}

// There is no [Parameters] section because a save writes column values only; the titles and the
// round period of the sample do not appear.
constexpr std::string_view kSampleNewFile =
    "[Area1]\nMarkPrice=1.5\nPriceWE=0.5\nPrice1=1\nPrice2=0.8\nPrice3=0.6\n"
    "[Area2]\nMarkPrice=2.5\nPriceWE=1.25\nPrice1=3\nPrice2=2.4\nPrice3=0.333333333333333\n";

// kOldText (below) with the sample saved into it: [Parameters] as it was,
// the one value of [Area1] replaced where it stands, the rest added.
constexpr std::string_view kSampleSavedOverOldText =
    "[Parameters]\nRoundPeriod=30\n"
    "[Area1]\nMarkPrice=1.5\nPriceWE=0.5\nPrice1=1\nPrice2=0.8\nPrice3=0.6\n"
    "[Area2]\nMarkPrice=2.5\nPriceWE=1.25\nPrice1=3\nPrice2=2.4\nPrice3=0.333333333333333\n";

// Benchmarks price through the plug-in what they check against the numbers:
// the text and the record must be the same tariff.
TEST(LoadParams, ExampleTextLoadsAsTheExampleTariff) {
  TTariffParams params = Garbage();
  LoadParamsFromText(test::kExampleTariffIni, '.', params);
  // Compares field texts and not bytes, so what the junk pattern leaves behind a title's
  // terminator does not count.
  EXPECT_EQ(FieldTexts(params), FieldTexts(test::ExampleTariff()));
}

TEST(SaveParamsToText, NewFileHoldsOnlyTheColumns) {
  EXPECT_EQ(SaveParamsToText("", SampleTariff(), '.', "\n"), kSampleNewFile);
  const std::string comma = SaveParamsToText("", SampleTariff(), ',', "\r\n");
  // 47 characters are the first four lines with their line ends: 9 + 15 + 13 + 10.
  EXPECT_EQ(comma.substr(0, 47), "[Area1]\r\nMarkPrice=1,5\r\nPriceWE=0,5\r\nPrice1=1\r\n");

  // Loaded back, a new file gives the columns and every other default.
  TTariffParams loaded = Garbage();
  LoadParamsFromText(kSampleNewFile, '.', loaded);
  EXPECT_STREQ(loaded.Col1label, "?");
  EXPECT_EQ(loaded.TimeBoundary1, 0);
  EXPECT_EQ(loaded.RoundPeriod, 60);
  EXPECT_EQ(loaded.Area[1].PriceWE, 1.25);
  // The number stored in the text comes back, with its fifteen digits, and not the 1.0 / 3 that
  // was saved.
  EXPECT_EQ(loaded.Area[1].Price[2], 0.333333333333333);
}

TEST(SaveParamsToText, ReplacesValuesWhereTheyStand) {
  const std::string before = ReadFile(DataFile("basic.ini"));
  TTariffParams p = SampleTariff();
  // The value basic.ini already holds, so this line must stay as it is. Only the two values set
  // next differ from the file.
  p.Area[1].Price[2] = 1.8;
  p.Area[0].Price[1] = 0.75;
  p.Area[1].MarkPrice = -2;
  std::string expected = before;
  // Replaces the first match only, so the text searched for must occur first on the line that is
  // meant. ASSERT_NE leaves just the lambda when nothing is found; the test itself runs on and
  // then fails on the comparison as well.
  auto swap = [&](std::string_view from, std::string_view to) {
    const std::size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, from.size(), to);
  };
  swap("Price2=0.8", "Price2=0.75");
  swap("MarkPrice=2.5", "MarkPrice=-2");
  EXPECT_EQ(SaveParamsToText(before, p, '.', "\n"), expected);
  // Saving the same tariff over its own result must change nothing.
  EXPECT_EQ(SaveParamsToText(expected, p, '.', "\n"), expected);
}

TEST(SaveParamsToText, SavedTariffLoadsBack) {
  TTariffParams p = SampleTariff();
  const std::string text =
      SaveParamsToText("[Parameters]\r\nRoundPeriod=30\r\nCol1label=Day\r\n", p, ',', "\n");
  TTariffParams loaded = Garbage();
  LoadParamsFromText(text, ',', loaded);
  p.Area[1].Price[2] = 0.333333333333333;  // fifteen digits are stored
  // The text saved into has no Col2label and no boundaries, and the save does not add them, so the
  // load gives their defaults. Col1label and RoundPeriod match because the text already held them.
  std::strcpy(p.Col2label, "?");
  p.TimeBoundary1 = p.TimeBoundary2 = p.TimeBoundary3 = 0;
  EXPECT_EQ(FieldTexts(loaded), FieldTexts(p)) << text;
}

// A tariff written with decimal points, mixed line ends and a note after a
// value, as it reads where the separator is a comma: only the whole numbers
// read.
constexpr std::string_view kPointFile =
    "[Parameters]\r\nCol1label=Day\r\n"
    "[Area1]\r\nMarkPrice=1.5\r\nPriceWE = 0.5 ; weekend\nPrice1=1\r\nPrice2=0.8\r\n"
    "Price3=0.6\r\n"
    "[Area2]\nMarkPrice=2.5\nPriceWE=1.2\nPrice1=2\nPrice2=1.9\nPrice3=1.5";

TEST(UnreadColumnValues, NamesTheValuesPresentThatDidNotRead) {
  TTariffParams p = Garbage();
  const ColumnValueSet unread = UnreadColumnValues(LoadParamsFromText(kPointFile, ',', p));
  // Starts with all ten column values marked and clears the two whole numbers, which read under
  // either separator. The eight with a decimal point remain.
  ColumnValueSet expected;
  expected.set();
  expected.reset(ColumnValueIndex(1, ColumnField::kPrice1));  // "1" reads
  expected.reset(ColumnValueIndex(2, ColumnField::kPrice1));  // "2" reads
  EXPECT_EQ(unread, expected) << unread;
  p = Garbage();
  EXPECT_TRUE(UnreadColumnValues(LoadParamsFromText("[Area1]\nPrice1=x\n", '.', p))
                  .test(ColumnValueIndex(1, ColumnField::kPrice1)));
  EXPECT_TRUE(UnreadColumnValues(LoadParamsFromText("", '.', p)).none()) << "missing is not unread";
}

TEST(SaveParamsToText, ValuesLeftAloneKeepTheirLinesByteForByte) {
  TTariffParams p = Garbage();
  const ColumnValueSet unread = UnreadColumnValues(LoadParamsFromText(kPointFile, ',', p));
  p.Area[0].Price[2] = 0.75;  // the operator's one edit, a value that did not read
  ColumnValueSet edited;
  edited.set(ColumnValueIndex(1, ColumnField::kPrice3));
  // Unread values were loaded as 0, and writing them would put 0 where the file says 1.5. Eight
  // values are unread; taking out the edited one leaves seven untouched. Of the three that may be
  // written, both Price1 values still match their text, so only Price3 of the first column
  // changes.
  const std::string saved = SaveParamsToText(kPointFile, p, ',', "\n", unread & ~edited);
  std::string expected(kPointFile);
  // 10 is the length of "Price3=0.6", and the first match is the one in [Area1].
  expected.replace(expected.find("Price3=0.6"), 10, "Price3=0,75");
  EXPECT_EQ(saved, expected);

  // Left alone, a missing key stays missing; the others are written as always.
  ColumnValueSet all;
  // With every value left alone, the save must not add section headers either.
  all.set();
  EXPECT_EQ(SaveParamsToText("[Parameters]\nRoundPeriod=30\n", p, ',', "\n", all),
            "[Parameters]\nRoundPeriod=30\n");
  ColumnValueSet marks;
  marks.set(ColumnValueIndex(1, ColumnField::kMarkPrice));
  marks.set(ColumnValueIndex(2, ColumnField::kMarkPrice));
  const std::string without_marks = SaveParamsToText("", SampleTariff(), '.', "\n", marks);
  EXPECT_EQ(without_marks,
            "[Area1]\nPriceWE=0.5\nPrice1=1\nPrice2=0.8\nPrice3=0.6\n"
            "[Area2]\nPriceWE=1.25\nPrice1=3\nPrice2=2.4\nPrice3=0.333333333333333\n");
}

// A value whose text already reads as the number saved keeps its text,
// however many digits it has; only a changed number is written anew.
TEST(SaveParamsToText, UnchangedNumbersKeepTheirText) {
  // Several values are spelled in a way the save would not choose itself: it would turn 0.50 into
  // 0.5, 8E-1 into 0.8, and cut the seventeen digits of MarkPrice to fifteen. Any needless rewrite
  // therefore shows up as a changed text.
  constexpr std::string_view kPrecise =
      "[Area1]\nMarkPrice=1.2345678901234567\nPriceWE=0.50\nPrice1 = 1.0 \nPrice2=8E-1\n"
      "Price3=0.6\n"
      "[Area2]\nMarkPrice=2.5\nPriceWE=1.25\nPrice1=3\nPrice2=2.4\n"
      "Price3=0.33333333333333331\n";
  struct Case {
    const char* name;
    void (*edit)(TTariffParams& p);
    std::string_view from, to;  // the one line that changes; none when empty
  };
  // The text Price1=3 is found in [Area2], since the first column's line has blanks around its
  // equals sign and does not match.
  const Case cases[] = {
      {"nothing edited", [](TTariffParams&) {}, {}, {}},
      {"another value edited", [](TTariffParams& p) { p.Area[1].Price[0] = 3.5; }, "Price1=3",
       "Price1=3.5"},
      {"the precise mark edited", [](TTariffParams& p) { p.Area[0].MarkPrice = 1.25; },
       "MarkPrice=1.2345678901234567", "MarkPrice=1.25"},
      {"a price of many digits edited",
       [](TTariffParams& p) { p.Area[1].Price[2] = 0.1234567890123456; },
       "Price3=0.33333333333333331", "Price3=0.123456789012346"},
  };
  for (const Case& c : cases) {
    TTariffParams p = Garbage();
    LoadParamsFromText(kPrecise, '.', p);
    // Makes sure that all seventeen digits took part in the load. Otherwise the unchanged line
    // would prove little about precision.
    ASSERT_EQ(p.Area[0].MarkPrice, 1.2345678901234567);
    c.edit(p);
    std::string expected(kPrecise);
    if (!c.from.empty()) expected.replace(expected.find(c.from), c.from.size(), c.to);
    EXPECT_EQ(SaveParamsToText(kPrecise, p, '.', "\n"), expected) << c.name;
  }
  // Under a comma, the same text with points does not read: it is written
  // (unless left alone as unread, above).
  TTariffParams p = Garbage();
  LoadParamsFromText(kPrecise, '.', p);
  // Fifteen significant digits are one before the comma and fourteen after it, the last one
  // rounded up.
  EXPECT_NE(SaveParamsToText(kPrecise, p, ',', "\n").find("MarkPrice=1,23456789012346"),
            std::string::npos);
}

TEST(LoadParamsWithReport, TellsWhetherTheFileStartsWithAUtf8Mark) {
  TempFolder dir;
  const std::string path = dir.File("ZonePricer.ini");
  struct Case {
    const char* name;
    std::string text;
    bool utf8_bom;
  };
  // Only the first three bytes of the file count as the mark; the same bytes inside a title do
  // not. The reported text keeps the mark.
  const Case cases[] = {
      {"UTF-8 with a mark", "\xEF\xBB\xBF[Parameters]\nCol1label=Город\n", true},
      {"UTF-8 without one", "[Parameters]\nCol1label=Город\n", false},
      {"the mark's bytes later on", "[Parameters]\nCol1label=\xEF\xBB\xBF\n", false},
      {"a mark alone", "\xEF\xBB\xBF", true},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.text);
    TTariffParams p = Garbage();
    const LoadReport report = LoadParamsWithReport(path, p);
    EXPECT_EQ(report.utf8_bom, c.utf8_bom) << c.name;
    EXPECT_EQ(report.text, c.text) << c.name << ": the text loaded, byte for byte";
  }
  TTariffParams p = Garbage();
  EXPECT_FALSE(LoadParamsWithReport(dir.File("none.ini"), p).utf8_bom);
}

// One tariff file, as each editor may have saved it.
struct EncodedFile {
  const char* name;
  FileEncoding encoding;
  std::string (*bytes)(std::u16string_view text);  // the file's bytes for a text
};

// Encodes each UTF-16 unit as a code point of its own: U+0413 becomes D0 93. A character above
// U+FFFF takes two units and would have to be joined first.
std::string Utf8Bytes(std::u16string_view text, bool mark) {
  std::string out = mark ? "\xEF\xBB\xBF" : "";
  for (const char16_t unit : text) AppendUtf8(out, unit);  // the texts hold no surrogates
  return out;
}

// Both UTF-16 rows put U+FEFF in front of the text, which becomes FF FE or FE FF by byte order.
// The read and write tests below run over every row, so a new encoding needs only a row here.
const EncodedFile kEncodedFiles[] = {
    {"UTF-8", FileEncoding::kUtf8, [](std::u16string_view t) { return Utf8Bytes(t, false); }},
    {"UTF-8 with a mark", FileEncoding::kUtf8Bom,
     [](std::u16string_view t) { return Utf8Bytes(t, true); }},
    {"UTF-16 LE", FileEncoding::kUtf16Le,
     [](std::u16string_view t) { return test::Utf16Le(u"\uFEFF" + std::u16string(t)); }},
    {"UTF-16 BE", FileEncoding::kUtf16Be,
     [](std::u16string_view t) { return test::Utf16Be(u"\uFEFF" + std::u16string(t)); }},
};

// Mixes both line ends, has blanks around one equals sign and no line end after the last value, so
// that a save which tidies any of these fails the byte comparison.
constexpr std::u16string_view kEncodedTariff =
    u"[Parameters]\r\nCol1label=Город\r\nCol2label=Межгород\r\nTimeBoundary1=8\r\n"
    u"TimeBoundary2=20\r\nTimeBoundary3=23\r\nRoundPeriod=30\r\n\r\n"
    u"[Area1]\r\nMarkPrice = 1.5 \r\nPriceWE=0.5\r\nPrice1=1\r\nPrice2=0.8\r\nPrice3=0.6\r\n"
    u"[Area2]\nMarkPrice=2.5\nPriceWE=0.75\nPrice1=3\nPrice2=2\nPrice3=1";

TEST(LoadParamsWithReport, ReadsEveryEncodingAlike) {
  TempFolder dir;
  const std::string path = dir.File("ZonePricer.ini");
  for (const EncodedFile& file : kEncodedFiles) {
    SCOPED_TRACE(file.name);
    WriteFile(path, file.bytes(kEncodedTariff));
    TTariffParams p = Garbage();
    const LoadReport report = LoadParamsWithReport(path, p);
    EXPECT_EQ(report.encoding, file.encoding);
    EXPECT_FALSE(report.odd_byte);
    EXPECT_EQ(std::string(p.Col1label), "Город") << "titles as a UTF-8 file's";
    EXPECT_EQ(std::string(p.Col2label), "Межгород");
    // The flag is set for the UTF-16 files too, not only for UTF-8 with a mark.
    EXPECT_EQ(report.utf8_bom, file.encoding != FileEncoding::kUtf8);
    // The first title is spelled out byte by byte, five letters of two bytes each, so that the
    // check does not depend on Quoted alone.
    EXPECT_EQ(FieldTexts(p),
              (std::vector<std::string>{"\"\\xd0\\x93\\xd0\\xbe\\xd1\\x80\\xd0\\xbe"
                                        "\\xd0\\xb4\"",
                                        Quoted("Межгород"), "8", "20", "23", "1.5", "0.5", "1",
                                        "0.8", "0.6", "2.5", "0.75", "3", "2", "1", "30"}));
  }
}

TEST(SaveParams, WritesEveryEncodingBackInItself) {
  TempFolder dir;
  const std::string path = dir.File("ZonePricer.ini");
  struct Edit {
    const char* name;
    void (*change)(TTariffParams& p);
    std::u16string_view after;  // the file's text after the save
  };
  // The unedited row demands a file identical to the one before. In the other, 1 becomes 1.25, so
  // the file grows by three characters and the text behind must move along unharmed.
  const Edit edits[] = {
      {"not edited", [](TTariffParams&) {}, kEncodedTariff},
      {"Price1 of column 1 edited", [](TTariffParams& p) { p.Area[0].Price[0] = 1.25; },
       u"[Parameters]\r\nCol1label=Город\r\nCol2label=Межгород\r\nTimeBoundary1=8\r\n"
       u"TimeBoundary2=20\r\nTimeBoundary3=23\r\nRoundPeriod=30\r\n\r\n"
       u"[Area1]\r\nMarkPrice = 1.5 \r\nPriceWE=0.5\r\nPrice1=1.25\r\nPrice2=0.8\r\nPrice3=0.6\r\n"
       u"[Area2]\nMarkPrice=2.5\nPriceWE=0.75\nPrice1=3\nPrice2=2\nPrice3=1"},
  };
  for (const EncodedFile& file : kEncodedFiles) {
    for (const Edit& edit : edits) {
      SCOPED_TRACE(std::string(file.name) + ", " + edit.name);
      // Written anew each time, because the save in the previous round may have changed the file.
      WriteFile(path, file.bytes(kEncodedTariff));
      TTariffParams p{};
      LoadParams(path, p);
      edit.change(p);
      const SaveResult saved = SaveParams(path, p);
      ASSERT_TRUE(saved.ok) << saved.message;
      EXPECT_EQ(ReadFile(path), file.bytes(edit.after));
    }
  }
}

TEST(SaveParams, AUtf16FileKeepsItsOddLastByteAndLoneSurrogates) {
  TempFolder dir;
  const std::string path = dir.File("ZonePricer.ini");
  // A surrogate without its partner is not a valid character, yet it has to come back as the same
  // two bytes. The extra byte at the end makes the length odd, so it belongs to no UTF-16 unit.
  const std::string before =
      test::Utf16Le(u"\uFEFF[Parameters]\r\nCol1label=\xD800!\r\n[Area1]\r\nPrice1=1\r\n") + "\x07";
  WriteFile(path, before);
  TTariffParams p{};
  const LoadReport report = LoadParamsWithReport(path, p);
  EXPECT_TRUE(report.odd_byte);
  EXPECT_EQ(p.Area[0].Price[0], 1.0);
  p.Area[0].Price[0] = 2;
  ASSERT_TRUE(SaveParams(path, p).ok);
  const std::string after = ReadFile(path);
  // Changing 1 to 2 keeps the length; the growth comes from the nine column values the file lacked
  // and the save adds. That is why the edited text is compared as a prefix only.
  ASSERT_GT(after.size(), before.size());
  const std::string edited =
      test::Utf16Le(u"\uFEFF[Parameters]\r\nCol1label=\xD800!\r\n[Area1]\r\nPrice1=2\r\n");
  EXPECT_EQ(after.substr(0, edited.size()), edited);
  EXPECT_EQ(after.back(), '\x07') << "the odd byte stays last";
}

TEST(SaveParams, CreatesTheFile) {
  TempFolder dir;
  // Fixes the mask so that the mode checked below, 0666 without 022 = 0644, does not depend on who
  // runs the test.
  ScopedUmask mask(022);
  const std::string path = dir.File("ZonePricer.ini");
  const SaveResult result = SaveParams(path, SampleTariff());
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(ReadFile(path), kSampleNewFile);
  EXPECT_EQ(ModeOf(path), 0644u);
  // Counts the folder's entries: one means that no temporary file stayed behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SaveParams, KeepsTheRestOfTheFileAndItsMode) {
  TempFolder dir;
  const std::string path = dir.File("ZonePricer.ini");
  // What follows the 9 belongs to the value, so the whole of "9 ; x" gives way to 1, while the
  // blanks around the equals sign stay. The missing keys of [Area1] go in after it, and [Area2] is
  // added at the end.
  const std::string before = "[Parameters]\r\nCol1label=Day\r\n\r\n[Area1]\r\nPrice1 = 9 ; x\r\n";
  WriteFile(path, before);
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(SaveParams(path, SampleTariff()).ok);
  // Lines the save adds end as the file's own lines do.
  EXPECT_EQ(ReadFile(path),
            "[Parameters]\r\nCol1label=Day\r\n\r\n"
            "[Area1]\r\nPrice1 = 1\r\nMarkPrice=1.5\r\nPriceWE=0.5\r\nPrice2=0.8\r\nPrice3=0.6\r\n"
            "[Area2]\r\nMarkPrice=2.5\r\nPriceWE=1.25\r\nPrice1=3\r\nPrice2=2.4\r\n"
            "Price3=0.333333333333333\r\n");
  EXPECT_EQ(ModeOf(path), 0640u);
}

TEST(SaveParams, ThroughASymbolicLinkReplacesItsTarget) {
  TempFolder dir;
  std::filesystem::create_directory(dir.File("real"));
  const std::string target = dir.File("real/ZonePricer.ini");
  const std::string link = dir.File("ZonePricer.ini");
  WriteFile(target, "[Parameters]\nRoundPeriod=30\n");
  // The link's text is relative and resolves from the folder the link is in, not from the working
  // directory.
  std::filesystem::create_symlink("real/ZonePricer.ini", link);
  ASSERT_TRUE(SaveParams(link, SampleTariff()).ok);
  // Replacing the file at the given path itself would have turned the link into a plain file and
  // left the target with its old text.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(target), "[Parameters]\nRoundPeriod=30\n" + std::string(kSampleNewFile));
}

struct SaveFaultCase {
  const char* name;
  const char* file;  // relative to the scratch folder
  // Runs after the test has written both files with kOldText, and changes them into the state the
  // case needs.
  std::function<void(const TempFolder&)> setup;
  bool ok;
  std::errc cause;  // when !ok: what the save says caused it
};

// MarkPrice is 9 here and 1.5 in the sample, so a save that did go through cannot be mistaken for
// an untouched file.
constexpr std::string_view kOldText = "[Parameters]\nRoundPeriod=30\n[Area1]\nMarkPrice=9\n";

// Tests run as root, which ignores permission bits; the rule that a file
// without any write bit is read-only still holds for it.
const SaveFaultCase kSaveFaultCases[] = {
    {"folder missing", "missing/ZonePricer.ini", [](const TempFolder&) {}, false,
     std::errc::no_such_file_or_directory},
    {"file read-only", "ZonePricer.ini",
     [](const TempFolder& d) { ::chmod(d.File("ZonePricer.ini").c_str(), 0444); }, false,
     std::errc::permission_denied},
    {"folder read-only, file writable",
     "ro/ZonePricer.ini",
     [](const TempFolder& d) { ::chmod(d.File("ro").c_str(), 0555); },
     true,
     {}},
    {"folder and file read-only", "ro/ZonePricer.ini",
     [](const TempFolder& d) {
       ::chmod(d.File("ro/ZonePricer.ini").c_str(), 0444);
       ::chmod(d.File("ro").c_str(), 0555);
     },
     false, std::errc::permission_denied},
    {"path is a folder", "ZonePricer.ini",
     [](const TempFolder& d) {
       // The plain file has to go first, as the folder takes its name.
       std::filesystem::remove(d.File("ZonePricer.ini"));
       std::filesystem::create_directory(d.File("ZonePricer.ini"));
     },
     false, std::errc::is_a_directory},
    {"path is a FIFO", "ZonePricer.ini",
     [](const TempFolder& d) {
       std::filesystem::remove(d.File("ZonePricer.ini"));
       ::mkfifo(d.File("ZonePricer.ini").c_str(), 0666);
     },
     false, std::errc::invalid_argument},
    // One byte past the 256 MiB that a load reads (sparse, so it costs no
    // disk): saving over it would leave only the ten column values.
    {"file too large to read", "ZonePricer.ini",
     [](const TempFolder& d) {
       // 256 shifted left by 20 is 268,435,456 bytes. Growing the file with truncate keeps the old
       // text at its start and fills the rest with zeros.
       ASSERT_EQ(::truncate(d.File("ZonePricer.ini").c_str(), (off_t{256} << 20) + 1), 0);
     },
     false, std::errc::file_too_large},
};

// Sorted, because a directory iterator gives entries in no fixed order. Two equal lists mean the
// same names, in subfolders too; they say nothing about contents or modes.
std::vector<std::string> FolderContents(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(e.path().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SaveParams, Faults) {
  for (const SaveFaultCase& c : kSaveFaultCases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    std::filesystem::create_directory(dir.File("ro"));
    WriteFile(dir.File("ZonePricer.ini"), kOldText);
    WriteFile(dir.File("ro/ZonePricer.ini"), kOldText);
    c.setup(dir);
    const std::string path = dir.File(c.file);
    // The state before the save is recorded after the setup, so that the setup's own changes are
    // not counted as the save's.
    const bool regular = std::filesystem::is_regular_file(path);
    const mode_t mode = ModeOf(path);
    const std::uintmax_t size = regular ? std::filesystem::file_size(path) : 0;
    const auto files = FolderContents(dir.path());

    const SaveResult result = SaveParams(path, SampleTariff());
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(FolderContents(dir.path()), files);  // no temporary file left behind
    if (c.ok) {
      EXPECT_EQ(ReadFile(path), kSampleSavedOverOldText);
    } else {
      // The message is the same for every failure; only the cause tells them apart.
      EXPECT_EQ(result.message, "Unable to write to " + path);
      EXPECT_EQ(result.cause, c.cause) << result.cause_text;
      if (regular) {
        EXPECT_EQ(std::filesystem::file_size(path), size);
        // Leaves the oversized file out, which would otherwise be read whole just to compare it
        // with a few lines.
        if (size == kOldText.size()) {
          EXPECT_EQ(ReadFile(path), kOldText);
        }
      }
    }
    EXPECT_EQ(ModeOf(path), mode);
  }
}

// A failing write, as on a full disk: the file-size limit makes the write of
// the new text fail in a child process.
TEST(SaveParams, FailedWriteLeavesTheOldFile) {
  TempFolder dir;
  const std::string path = dir.File("ZonePricer.ini");
  WriteFile(path, kOldText);
  const auto files = FolderContents(dir.path());
  // The limit applies to the whole process and a lowered hard limit cannot normally be raised
  // again, so it is set in a child.
  const int child = test::RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // 16 bytes is less than the new text needs. With SIGXFSZ ignored, a write past the limit fails
    // with EFBIG instead of ending the process, and the save reports that as file_too_large.
    const rlimit limit{16, 16};
    // The exit code carries the result to the parent, where the expectations run: 2 is a failed
    // setup, 3 to 5 name the check that failed, and 0 is success.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const SaveResult result = SaveParams(path, SampleTariff());
    if (result.ok) return 3;
    if (result.message != "Unable to write to " + path) return 4;
    return result.cause == std::errc::file_too_large ? 0 : 5;
  });
  if (child == -1) GTEST_SKIP() << "cannot run a child process";
  EXPECT_EQ(child, 0);
  EXPECT_EQ(ReadFile(path), kOldText);
  EXPECT_EQ(FolderContents(dir.path()), files);
}

TEST(UnableToWriteMessage, NamesTheFile) {
  // The path goes into the message unchanged; each doubled backslash in these literals is a single
  // one.
  EXPECT_EQ(UnableToWriteMessage("C:\\Data\\ZonePricer.ini"),
            "Unable to write to C:\\Data\\ZonePricer.ini");
}

}  // namespace
}  // namespace zp

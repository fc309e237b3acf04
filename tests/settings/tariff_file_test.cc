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
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/settings/test_files.h"

namespace zp {
namespace {

using testing::ModeOf;
using testing::ReadFile;
using testing::ScopedUmask;
using testing::TempDir;
using testing::WriteFile;

std::string DataFile(const std::string& name) { return std::string(ZP_TEST_DATA_DIR) + "/" + name; }

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Shortest(double value) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

// The field values as they stand in `Params`, in load order.
std::vector<std::string> FieldTexts(const TTariffParams& p) {
  std::vector<std::string> out = {Quoted(p.Col1label), Quoted(p.Col2label),
                                  std::to_string(p.TimeBoundary1), std::to_string(p.TimeBoundary2),
                                  std::to_string(p.TimeBoundary3)};
  for (const TAreaTariff& area : p.Area) {
    out.push_back(Shortest(area.MarkPrice));
    out.push_back(Shortest(area.PriceWE));
    for (double price : area.Price) out.push_back(Shortest(price));
  }
  out.push_back(std::to_string(p.RoundPeriod));
  return out;
}

std::string UsedText(const KeyValue& used) {
  if (const auto* text = std::get_if<std::string>(&used)) return Quoted(*text);
  if (const auto* integer = std::get_if<std::int32_t>(&used)) return std::to_string(*integer);
  return Shortest(std::get<double>(used));
}

// One line per key: "Section.Key = value (outcome)", the value taken from
// the tariff itself.
std::string Listing(const TTariffParams& params, const KeyReadings& readings) {
  const std::vector<std::string> fields = FieldTexts(params);
  std::string out;
  for (std::size_t i = 0; i < kLoadedKeyCount; ++i) {
    out.append(readings[i].section).append(".").append(readings[i].key);
    out.append(" = ").append(fields[i]).append(" (").append(KeyOutcomeName(readings[i].outcome));
    out.append(")\n");
  }
  return out;
}

TTariffParams Garbage() {
  TTariffParams p;
  std::memset(&p, 0xAB, sizeof p);
  return p;
}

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
    ASSERT_EQ(file.status, platform::ReadStatus::kOk);
    TTariffParams params = Garbage();
    const KeyReadings readings = LoadParamsFromText(file.text, '.', params);
    EXPECT_EQ(Listing(params, readings), ReadFile(DataFile(std::string(name) + ".expected")));

    // The report shows exactly what went into the tariff.
    const std::vector<std::string> fields = FieldTexts(params);
    for (std::size_t i = 0; i < kLoadedKeyCount; ++i) {
      EXPECT_EQ(UsedText(readings[i].used), fields[i]) << readings[i].key;
      EXPECT_EQ(readings[i].found.has_value(), readings[i].outcome != KeyOutcome::kMissing)
          << readings[i].key;
    }

    // The file-level load is the same load (this test runs under LC_ALL=C).
    TTariffParams from_file = Garbage();
    LoadParams(ini, from_file);
    EXPECT_EQ(std::memcmp(&from_file, &params, sizeof params), 0);
  }
}

TEST(LoadParams, ReportKeepsTheTextFound) {
  TTariffParams params = Garbage();
  const KeyReadings r = LoadParamsFromText(
      "[Parameters]\nRoundPeriod=\" 0\"\nCol1label=x\n[Area2]\nPrice3=1,5\n", '.', params);
  EXPECT_EQ(r[0].section, "Parameters");
  EXPECT_EQ(r[0].key, "Col1label");
  EXPECT_EQ(r[0].found, "x");
  EXPECT_EQ(r[14].section, "Area2");
  EXPECT_EQ(r[14].key, "Price3");
  EXPECT_EQ(r[14].found, "1,5");
  EXPECT_EQ(r[14].outcome, KeyOutcome::kUnreadable);
  EXPECT_EQ(r[15].key, "RoundPeriod");
  EXPECT_EQ(r[15].found, " 0");
  EXPECT_EQ(r[15].outcome, KeyOutcome::kReplaced);
  EXPECT_EQ(std::get<std::int32_t>(r[15].used), 60);
  EXPECT_EQ(r[1].found, std::nullopt);
}

struct RoundPeriodCase {
  const char* line;  // nullptr: no such key
  std::int32_t expected;
  KeyOutcome outcome;
};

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
    const std::string text = std::string("[Parameters]\n") + (c.line ? c.line : "") + "\n";
    TTariffParams params = Garbage();
    const KeyReadings r = LoadParamsFromText(text, '.', params);
    EXPECT_EQ(params.RoundPeriod, c.expected) << text;
    EXPECT_EQ(r[15].outcome, c.outcome) << text;
  }
}

TEST(LoadParams, DecimalsFollowTheSeparator) {
  const std::string text = "[Area1]\nMarkPrice=1,5\nPriceWE=1.5\nPrice1= 2 \n";
  TTariffParams params = Garbage();
  LoadParamsFromText(text, ',', params);
  EXPECT_EQ(params.Area[0].MarkPrice, 1.5);
  EXPECT_EQ(params.Area[0].PriceWE, 0);
  EXPECT_EQ(params.Area[0].Price[0], 2);
  LoadParamsFromText(text, '.', params);
  EXPECT_EQ(params.Area[0].MarkPrice, 0);
  EXPECT_EQ(params.Area[0].PriceWE, 1.5);
}

TEST(LoadParams, MissingOrUnreadableFileGivesDefaults) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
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
  }
}

TTariffParams SampleTariff() {
  TTariffParams p{};
  std::strcpy(p.Col1label, "Day");
  std::strcpy(p.Col2label, "Night");
  p.TimeBoundary1 = 8;
  p.TimeBoundary2 = 20;
  p.TimeBoundary3 = 23;
  p.Area[0] = {1.5, 0.5, {1, 0.8, 0.6}};
  p.Area[1] = {2.5, 1.25, {3, 2.4, 1.0 / 3}};
  p.RoundPeriod = 30;
  return p;
}

constexpr std::string_view kSampleNewFile =
    "[Area1]\nMarkPrice=1.5\nPriceWE=0.5\nPrice1=1\nPrice2=0.8\nPrice3=0.6\n"
    "[Area2]\nMarkPrice=2.5\nPriceWE=1.25\nPrice1=3\nPrice2=2.4\nPrice3=0.333333333333333\n";

// kOldText (below) with the sample saved into it: [Parameters] as it was,
// the one value of [Area1] replaced where it stands, the rest added.
constexpr std::string_view kSampleSavedOverOldText =
    "[Parameters]\nRoundPeriod=30\n"
    "[Area1]\nMarkPrice=1.5\nPriceWE=0.5\nPrice1=1\nPrice2=0.8\nPrice3=0.6\n"
    "[Area2]\nMarkPrice=2.5\nPriceWE=1.25\nPrice1=3\nPrice2=2.4\nPrice3=0.333333333333333\n";

TEST(SaveParamsToText, NewFileHoldsOnlyTheColumns) {
  EXPECT_EQ(SaveParamsToText("", SampleTariff(), '.', "\n"), kSampleNewFile);
  const std::string comma = SaveParamsToText("", SampleTariff(), ',', "\r\n");
  EXPECT_EQ(comma.substr(0, 47), "[Area1]\r\nMarkPrice=1,5\r\nPriceWE=0,5\r\nPrice1=1\r\n");

  // Loaded back, a new file gives the columns and every other default.
  TTariffParams loaded = Garbage();
  LoadParamsFromText(kSampleNewFile, '.', loaded);
  EXPECT_STREQ(loaded.Col1label, "?");
  EXPECT_EQ(loaded.TimeBoundary1, 0);
  EXPECT_EQ(loaded.RoundPeriod, 60);
  EXPECT_EQ(loaded.Area[1].PriceWE, 1.25);
  EXPECT_EQ(loaded.Area[1].Price[2], 0.333333333333333);
}

TEST(SaveParamsToText, ReplacesValuesWhereTheyStand) {
  const std::string before = ReadFile(DataFile("basic.ini"));
  TTariffParams p = SampleTariff();
  p.Area[1].Price[2] = 1.8;
  p.Area[0].Price[1] = 0.75;
  p.Area[1].MarkPrice = -2;
  std::string expected = before;
  auto swap = [&](std::string_view from, std::string_view to) {
    const std::size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, from.size(), to);
  };
  swap("Price2=0.8", "Price2=0.75");
  swap("MarkPrice=2.5", "MarkPrice=-2");
  EXPECT_EQ(SaveParamsToText(before, p, '.', "\n"), expected);
  EXPECT_EQ(SaveParamsToText(expected, p, '.', "\n"), expected);
}

TEST(SaveParamsToText, SavedTariffLoadsBack) {
  TTariffParams p = SampleTariff();
  const std::string text =
      SaveParamsToText("[Parameters]\r\nRoundPeriod=30\r\nCol1label=Day\r\n", p, ',', "\n");
  TTariffParams loaded = Garbage();
  LoadParamsFromText(text, ',', loaded);
  p.Area[1].Price[2] = 0.333333333333333;  // fifteen digits are stored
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
  ColumnValueSet expected;
  expected.set();
  expected.reset(ColumnValueIndex(1, TColumnField::kPrice1));  // "1" reads
  expected.reset(ColumnValueIndex(2, TColumnField::kPrice1));  // "2" reads
  EXPECT_EQ(unread, expected) << unread;
  p = Garbage();
  EXPECT_TRUE(UnreadColumnValues(LoadParamsFromText("[Area1]\nPrice1=x\n", '.', p))
                  .test(ColumnValueIndex(1, TColumnField::kPrice1)));
  EXPECT_TRUE(UnreadColumnValues(LoadParamsFromText("", '.', p)).none()) << "missing is not unread";
}

TEST(SaveParamsToText, ValuesLeftAloneKeepTheirLinesByteForByte) {
  TTariffParams p = Garbage();
  const ColumnValueSet unread = UnreadColumnValues(LoadParamsFromText(kPointFile, ',', p));
  p.Area[0].Price[2] = 0.75;  // the operator's one edit, a value that did not read
  ColumnValueSet edited;
  edited.set(ColumnValueIndex(1, TColumnField::kPrice3));
  const std::string saved = SaveParamsToText(kPointFile, p, ',', "\n", unread & ~edited);
  std::string expected(kPointFile);
  expected.replace(expected.find("Price3=0.6"), 10, "Price3=0,75");
  EXPECT_EQ(saved, expected);

  // Left alone, a missing key stays missing; the others are written as always.
  ColumnValueSet all;
  all.set();
  EXPECT_EQ(SaveParamsToText("[Parameters]\nRoundPeriod=30\n", p, ',', "\n", all),
            "[Parameters]\nRoundPeriod=30\n");
  ColumnValueSet marks;
  marks.set(ColumnValueIndex(1, TColumnField::kMarkPrice));
  marks.set(ColumnValueIndex(2, TColumnField::kMarkPrice));
  const std::string without_marks = SaveParamsToText("", SampleTariff(), '.', "\n", marks);
  EXPECT_EQ(without_marks,
            "[Area1]\nPriceWE=0.5\nPrice1=1\nPrice2=0.8\nPrice3=0.6\n"
            "[Area2]\nPriceWE=1.25\nPrice1=3\nPrice2=2.4\nPrice3=0.333333333333333\n");
}

TEST(LoadParamsWithReport, TellsWhetherTheFileStartsWithAUtf8Mark) {
  TempDir dir;
  const std::string path = dir.File("ZonePricer.ini");
  struct Case {
    const char* name;
    std::string text;
    bool utf8_bom;
  };
  const Case cases[] = {
      {"UTF-8 with a mark", "\xEF\xBB\xBF[Parameters]\nCol1label=Город\n", true},
      {"UTF-8 without one", "[Parameters]\nCol1label=Город\n", false},
      {"the mark's bytes later on", "[Parameters]\nCol1label=\xEF\xBB\xBF\n", false},
      {"a mark alone", "\xEF\xBB\xBF", true},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.text);
    TTariffParams p = Garbage();
    EXPECT_EQ(LoadParamsWithReport(path, p).utf8_bom, c.utf8_bom) << c.name;
  }
  TTariffParams p = Garbage();
  EXPECT_FALSE(LoadParamsWithReport(dir.File("none.ini"), p).utf8_bom);
}

TEST(SaveParams, CreatesTheFile) {
  TempDir dir;
  ScopedUmask mask(022);
  const std::string path = dir.File("ZonePricer.ini");
  const SaveResult result = SaveParams(path, SampleTariff());
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(ReadFile(path), kSampleNewFile);
  EXPECT_EQ(ModeOf(path), 0644u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SaveParams, KeepsTheRestOfTheFileAndItsMode) {
  TempDir dir;
  const std::string path = dir.File("ZonePricer.ini");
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
  TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  const std::string target = dir.File("real/ZonePricer.ini");
  const std::string link = dir.File("ZonePricer.ini");
  WriteFile(target, "[Parameters]\nRoundPeriod=30\n");
  std::filesystem::create_symlink("real/ZonePricer.ini", link);
  ASSERT_TRUE(SaveParams(link, SampleTariff()).ok);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(target), "[Parameters]\nRoundPeriod=30\n" + std::string(kSampleNewFile));
}

struct SaveFaultCase {
  const char* name;
  const char* file;  // relative to the scratch folder
  std::function<void(const TempDir&)> setup;
  bool ok;
  std::errc cause;  // when !ok: what the save says caused it
};

constexpr std::string_view kOldText = "[Parameters]\nRoundPeriod=30\n[Area1]\nMarkPrice=9\n";

// Tests run as root, which ignores permission bits; the rule that a file
// without any write bit is read-only still holds for it.
const SaveFaultCase kSaveFaultCases[] = {
    {"folder missing", "missing/ZonePricer.ini", [](const TempDir&) {}, false,
     std::errc::no_such_file_or_directory},
    {"file read-only", "ZonePricer.ini",
     [](const TempDir& d) { ::chmod(d.File("ZonePricer.ini").c_str(), 0444); }, false,
     std::errc::permission_denied},
    {"folder read-only, file writable", "ro/ZonePricer.ini",
     [](const TempDir& d) { ::chmod(d.File("ro").c_str(), 0555); }, true, {}},
    {"folder and file read-only", "ro/ZonePricer.ini",
     [](const TempDir& d) {
       ::chmod(d.File("ro/ZonePricer.ini").c_str(), 0444);
       ::chmod(d.File("ro").c_str(), 0555);
     },
     false, std::errc::permission_denied},
    {"path is a folder", "ZonePricer.ini",
     [](const TempDir& d) {
       std::filesystem::remove(d.File("ZonePricer.ini"));
       std::filesystem::create_directory(d.File("ZonePricer.ini"));
     },
     false, std::errc::is_a_directory},
    {"path is a FIFO", "ZonePricer.ini",
     [](const TempDir& d) {
       std::filesystem::remove(d.File("ZonePricer.ini"));
       ::mkfifo(d.File("ZonePricer.ini").c_str(), 0666);
     },
     false, std::errc::invalid_argument},
    // One byte past the 256 MiB that a load reads (sparse, so it costs no
    // disk): saving over it would leave only the ten column values.
    {"file too large to read", "ZonePricer.ini",
     [](const TempDir& d) {
       ASSERT_EQ(::truncate(d.File("ZonePricer.ini").c_str(), (off_t{256} << 20) + 1), 0);
     },
     false, std::errc::file_too_large},
};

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
    TempDir dir;
    std::filesystem::create_directory(dir.File("ro"));
    WriteFile(dir.File("ZonePricer.ini"), kOldText);
    WriteFile(dir.File("ro/ZonePricer.ini"), kOldText);
    c.setup(dir);
    const std::string path = dir.File(c.file);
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
      EXPECT_EQ(result.message, "Unable to write to " + path);
      EXPECT_EQ(result.cause, c.cause) << result.cause_text;
      if (regular) {
        EXPECT_EQ(std::filesystem::file_size(path), size);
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
  TempDir dir;
  const std::string path = dir.File("ZonePricer.ini");
  WriteFile(path, kOldText);
  const auto files = FolderContents(dir.path());
  const int child = testing::RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, 16};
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
  EXPECT_EQ(UnableToWriteMessage("C:\\Data\\ZonePricer.ini"),
            "Unable to write to C:\\Data\\ZonePricer.ini");
}

}  // namespace
}  // namespace zp

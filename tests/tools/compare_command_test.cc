// `zonepricer compare` end to end, as a child process: two tariffs that
// differ in one thing each, then the billed column's cells and Russian
// headers; and the billed cell's reading on its own.
//
// The first tariff is the example (examples/ZonePricer.ini): column 1 (zone
// 1.5) pays 1.0, 0.8, 0.6 a minute in periods 1, 2, 3 (boundaries 8, 20, 23)
// and 0.5 at weekends; column 2 (zone 2.5) 2.4, 1.9, 1.5 and 1.2; 60-second
// steps. 2023-03-15 is a Wednesday, 2023-03-18 a Saturday.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"
#include "tools/zonepricer/compare/billed_cost.h"
#include "tools/zonepricer/compare/compare_tally.h"

namespace zp::test {
namespace {

using zp::tool::BilledCell;

// Reads in binary so that expected strings are compared with the bytes as written. A file that
// cannot be opened gives an empty string, not an error, so a missing output shows up as a failed
// comparison in the caller.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A call of each column in each period, and one of no column; each costs
// its two minutes (61 seconds) at the period's price.
const char kCalls[] =
    "date,start,duration,zone\n"
    "2023-03-15,08:00:00,61,1.5\n"   // line 2: column 1, period 1: 2.00
    "2023-03-15,20:00:00,61,1.5\n"   // line 3: period 2: 1.60
    "2023-03-15,23:00:00,61,1.5\n"   // line 4: period 3: 1.20
    "2023-03-18,08:00:00,61,1.5\n"   // line 5: weekend: 1.00
    "2023-03-15,08:00:00,61,2.5\n"   // line 6: column 2, period 1: 4.80
    "2023-03-15,20:30:00,61,2.5\n"   // line 7: period 2: 3.80
    "2023-03-15,23:00:00,61,2.5\n"   // line 8: period 3: 3.00
    "2023-03-18,08:00:00,61,2.5\n"   // line 9: weekend: 2.40
    "2023-03-15,08:00:00,61,3.7\n";  // line 10: no column: 0.00

// Each test gets its own fixture and so its own folder_: tariff A is ready in a/ after
// construction, while b/ stays empty until SecondTariff is called, which must come before a run
// that passes --with. The cases looped over inside one test share the folder and reuse the same
// file names.
class CompareCommand : public ::testing::Test {
 protected:
  CompareCommand() : folder_("compare") {
    example_ = ReadAll(std::string(ZP_EXAMPLES_DIR) + "/ZonePricer.ini");
    std::filesystem::create_directory(folder_.File("a"));
    std::filesystem::create_directory(folder_.File("b"));
    folder_.Write("a/ZonePricer.ini", example_);
  }

  // The example tariff with `from` replaced by `to` (once), as tariff B.
  void SecondTariff(const std::string& from, const std::string& to) {
    // Starts from the untouched example each time, so the changes of successive cases do not add
    // up.
    std::string text = example_;
    // An empty `from` makes B a plain copy of A, which is how the equal-tariffs case is set up.
    if (!from.empty()) {
      const std::size_t at = text.find(from);
      // ASSERT_NE returns from the function it stands in, which is why this helper returns void.
      // It catches an example file that no longer holds the text a case wants to change.
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    folder_.Write("b/ZonePricer.ini", text);
  }

  // Runs the tool on `calls` with tariff A and waits for its result: standard output goes to
  // report.txt, and the differences to differences.csv. The extra options go before the calls
  // file, which stays the last argument.
  ProgramRun Compare(const std::string& calls, std::vector<std::string> extra) {
    folder_.Write("calls.csv", calls);
    std::vector<std::string> argv = {ZP_TOOL_PATH,    "compare",
                                     "--settings",    folder_.File("a"),
                                     "--differences", folder_.File("differences.csv")};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(folder_.File("calls.csv"));
    return RunProgram(argv, Stream{"/dev/null"}, Stream{folder_.File("report.txt")},
                      folder_.File("errors.txt"));
  }
  // Differences and Report read what the latest Compare left behind; the next Compare uses the
  // same names, so read them before running again.
  std::string Differences() const { return ReadAll(folder_.File("differences.csv")); }
  std::string Report() const { return ReadAll(folder_.File("report.txt")); }

  TempFolder folder_;
  std::string example_;
};

struct TariffCase {
  const char* name;
  std::string from, to;  // what tariff B changes in the example
  // Empty means that --tolerance is not passed at all.
  std::string tolerance;
  // 0 when no call is reported as different, 1 when at least one is; the tests further down expect
  // 2 for a run that is refused.
  int exit_code;
  std::string differences;  // the rows after the header
  std::string total_line;   // the report's line of the total difference
};

const TariffCase kTariffCases[] = {
    {"equal tariffs", "", "", "", 0, "", "B - A in all: 0.00; 0 of 9 calls differ"},
    {"a price changed in one period: only that period's calls, by 0.10 a minute", "Price2=0.8",
     "Price2=0.9", "", 1, "2023-03-15,20:00:00,61,1.5,1.60,1.80,0.20\n",
     "B - A in all: 0.20; 1 of 9 calls differ"},
    {"a boundary moved an hour: the calls in that hour, of both columns", "TimeBoundary2=20",
     "TimeBoundary2=21", "", 1,
     "2023-03-15,20:00:00,61,1.5,1.60,2.00,0.40\n"
     "2023-03-15,20:30:00,61,2.5,3.80,4.80,1.00\n",
     "B - A in all: 1.40; 2 of 9 calls differ"},
    {"the weekend price of column 2 lowered", "PriceWE=1.2", "PriceWE=1", "", 1,
     "2023-03-18,08:00:00,61,2.5,2.40,2.00,-0.40\n", "B - A in all: -0.40; 1 of 9 calls differ"},
    {"a tolerance leaves out the smaller difference", "TimeBoundary2=20", "TimeBoundary2=21",
     "0.40", 1, "2023-03-15,20:30:00,61,2.5,3.80,4.80,1.00\n",
     "B - A in all: 1.40; 1 of 9 calls differ"},
};

TEST_F(CompareCommand, TwoTariffs) {
  for (const TariffCase& c : kTariffCases) {
    SCOPED_TRACE(c.name);
    SecondTariff(c.from, c.to);
    // Even with -j 3 the rows are expected in the order of the calls file.
    std::vector<std::string> extra = {"--with", folder_.File("b"), "-j", "3"};
    if (!c.tolerance.empty()) extra.insert(extra.end(), {"--tolerance", c.tolerance});
    const ProgramRun run = Compare(kCalls, extra);
    EXPECT_EQ(run.exit_code(), c.exit_code) << run.errors;
    // The whole file is compared, so the header must be there even when no call differs, and no
    // extra row can slip in.
    EXPECT_EQ(Differences(),
              "date,start,duration,zone,cost,cost_with,difference\n" + c.differences);
    EXPECT_NE(Report().find(c.total_line), std::string::npos) << Report();
  }
}

TEST_F(CompareCommand, JsonTotalsAreExactSums) {
  SecondTariff("TimeBoundary2=20", "TimeBoundary2=21");
  const ProgramRun run = Compare(kCalls, {"--with", folder_.File("b"), "--format", "json"});
  EXPECT_EQ(run.exit_code(), 1) << run.errors;
  const std::string json = Report();
  // A: 2.00 + 1.60 + 1.20 + 1.00 + 4.80 + 3.80 + 3.00 + 2.40 + 0.00.
  EXPECT_NE(json.find("\"total_first\": \"19.80\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"total_second\": \"21.20\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"difference\": \"1.40\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"line\": 7"), std::string::npos) << json;
}

// The billed cells take the place of a second tariff, and a difference is billed minus computed
// cost. "Billed" has to find the column "billed", so the name is matched without regard to case.
TEST_F(CompareCommand, BilledColumn) {
  const std::string calls =
      "date;start;duration;zone;billed\n"
      "15.03.2023;08:00:00;61;1,5;2,00\n"            // 2: equal, a decimal comma
      "15.03.2023;20:00:00;61;1,5;\" 1,60 руб.\"\n"  // 3: equal, quoted, a currency
      "15.03.2023;23:00:00;61;1,5;$1.30\n"           // 4: 1.20 billed as 1.30
      "18.03.2023;08:00:00;61;1,5;\n"                // 5: empty
      "15.03.2023;08:00:00;61;2,5;   \n"             // 6: blanks only
      "15.03.2023;20:30:00;61;2,5;n/a\n"             // 7: unreadable
      "15.03.2023;23:00:00;61;2,5;3,001\n"           // 8: a fraction of a hundredth
      "18.03.2023;08:00:00;61;2,5;2.40\n";           // 9: equal, a point
  const ProgramRun run = Compare(calls, {"--billed", "Billed", "--format", "json"});
  EXPECT_EQ(run.exit_code(), 1) << run.errors;
  EXPECT_EQ(Differences(),
            "date;start;duration;zone;billed;cost;billed;difference\n"
            "15.03.2023;23:00:00;61;1,5;$1.30;1,20;$1.30;0,10\n");
  for (const char* said :
       {"line 5: warning: the billed cost is empty", "line 6: warning: the billed cost is empty",
        "line 7: warning: the billed cost \"n/a\"", "line 8: warning: the billed cost \"3,001\""}) {
    EXPECT_NE(run.errors.find(said), std::string::npos) << said << "\n" << run.errors;
  }
  const std::string json = Report();
  EXPECT_NE(json.find("\"empty\": 2"), std::string::npos) << json;
  EXPECT_NE(json.find("\"unreadable\": 2"), std::string::npos) << json;
  // Four compared: 2.00 + 1.60 + 1.20 + 2.40 against 2.00 + 1.60 + 1.30 + 2.40.
  EXPECT_NE(json.find("\"total_second\": \"7.30\""), std::string::npos) << json;
}

TEST_F(CompareCommand, AnOutputThatIsTheCallsFileIsRefused) {
  SecondTariff("Price1=1\n", "Price1=1.1\n");
  folder_.Write("calls.csv", kCalls);
  // The link gives the calls file a second path, so comparing path strings would not be enough to
  // recognise it.
  ASSERT_EQ(symlink(folder_.File("calls.csv").c_str(), folder_.File("link.csv").c_str()), 0);
  const struct {
    const char* name;
    const char* option;
    const char* output;
  } kCases[] = {
      {"the differences file by its own name", "--differences", "calls.csv"},
      {"the report by another name of the same file", "--html", "link.csv"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Does not go through Compare, which would add its own --differences and write calls.csv anew
    // before each run.
    const ProgramRun run = RunProgram(
        {ZP_TOOL_PATH, "compare", "--settings", folder_.File("a"), "--with", folder_.File("b"),
         c.option, folder_.File(c.output), folder_.File("calls.csv")},
        Stream{"/dev/null"}, Stream{folder_.File("report.txt")}, folder_.File("errors.txt"));
    EXPECT_EQ(run.exit_code(), 2) << run.errors;
    EXPECT_NE(run.errors.find("is the calls file itself"), std::string::npos) << run.errors;
    // The refusal has to come before the output is opened for writing, as opening it would already
    // empty the user's calls file.
    EXPECT_EQ(ReadAll(folder_.File("calls.csv")), kCalls);
  }
}

TEST_F(CompareCommand, NoSuchBilledColumn) {
  const ProgramRun run = Compare(kCalls, {"--billed", "invoice"});
  EXPECT_EQ(run.exit_code(), 2);
  EXPECT_NE(run.errors.find("no column named \"invoice\""), std::string::npos) << run.errors;
}

struct HeaderCase {
  const char* name;
  std::string header, row;
  // Chooses the run: --billed with the column "Сумма" when true, --with and tariff B when false.
  bool billed;
  // Begins with the separator, so that it can be appended directly to `header`.
  std::string added;  // the names the differences file adds
};

// The added names turn Russian once a column the tool reads has a Russian name; a Russian name on
// some other column, as in the fourth case, leaves them English. They are also written in the
// header's own encoding, so the Windows-1251 header gets Windows-1251 names. With --billed the
// middle name is the billed column's own.
const HeaderCase kHeaderCases[] = {
    {"a Russian header, billed", "Абонент;Дата;Время;Длительность;Зона;Сумма",
     "Иванов;15.03.2023;08:00:00;61;1,5;2,50", true, ";Стоимость;Сумма;Разница"},
    {"a Russian header, two tariffs", "Абонент;Дата;Начало;Продолжительность;Метка зоны",
     "Иванов;15.03.2023;08:00:00;61;1,5", false, ";Стоимость;Стоимость_2;Разница"},
    {"a Russian header in Windows-1251",
     "\xC0\xE1\xEE\xED\xE5\xED\xF2;\xC4\xE0\xF2\xE0;start;duration;zone",
     "x;15.03.2023;08:00:00;61;1,5", false,
     ";\xD1\xF2\xEE\xE8\xEC\xEE\xF1\xF2\xFC;\xD1\xF2\xEE\xE8\xEC\xEE\xF1\xF2\xFC_2;"
     "\xD0\xE0\xE7\xED\xE8\xF6\xE0"},
    {"Russian only in a column it does not read", "Абонент;date;start;duration;zone",
     "Иванов;15.03.2023;08:00:00;61;1,5", false, ";cost;cost_with;difference"},
    {"an English header", "name;date;start;duration;zone", "x;15.03.2023;08:00:00;61;1,5", false,
     ";cost;cost_with;difference"},
};

TEST_F(CompareCommand, AddedColumnNames) {
  // The newline in the pattern makes it match the whole value 1 and not the start of a longer one.
  // At 1.1 a minute each row's call costs 2.20 against 2.00, so every two-tariff case has a
  // difference and exits with 1.
  SecondTariff("Price1=1\n", "Price1=1.1\n");
  for (const HeaderCase& c : kHeaderCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> extra =
        c.billed ? std::vector<std::string>{"--billed", "Сумма"}
                 : std::vector<std::string>{"--with", folder_.File("b")};
    const ProgramRun run = Compare(c.header + "\n" + c.row + "\n", extra);
    EXPECT_EQ(run.exit_code(), 1) << run.errors;
    const std::string differences = Differences();
    // Only the header line is compared; it must be the input header unchanged, byte for byte,
    // followed by the added names.
    EXPECT_EQ(differences.substr(0, differences.find('\n')), c.header + c.added);
  }
}

struct BilledCase {
  const char* name;
  const char* cell;
  BilledCell kind;
  // Checked only for kRead; the 0 in the other cases is a filler.
  std::int64_t hundredths;
};

// Amounts are read exactly or not at all: "2,5" is 250 and "2.000" is 200, but "2.001" is
// unreadable, not rounded to 200. Currency signs and words around the number are dropped, while
// grouped digits, a second mark or other trailing text make the cell unreadable, so no amount is
// guessed from it.
const BilledCase kBilledCases[] = {
    {"a point", "2.00", BilledCell::kRead, 200},
    {"a comma", "2,00", BilledCell::kRead, 200},
    {"one decimal", "2,5", BilledCell::kRead, 250},
    {"no decimals", "7", BilledCell::kRead, 700},
    {"zeros past the hundredths", "2.000", BilledCell::kRead, 200},
    {"negative", "-0.10", BilledCell::kRead, -10},
    {"blanks and a no-break space", " \t2.00\xC2\xA0", BilledCell::kRead, 200},
    {"a dollar before", "$2.00", BilledCell::kRead, 200},
    {"a rouble sign after", "2,00 \xE2\x82\xBD", BilledCell::kRead, 200},
    {"roubles as a word", "2,00 руб.", BilledCell::kRead, 200},
    {"roubles in Windows-1251", "2,00 \xF0\xF3\xE1.", BilledCell::kRead, 200},
    {"a currency code", "EUR 2.00", BilledCell::kRead, 200},
    {"empty", "", BilledCell::kEmpty, 0},
    {"blanks only", "  \t", BilledCell::kEmpty, 0},
    {"a word", "n/a", BilledCell::kUnreadable, 0},
    {"a fraction of a hundredth", "2.001", BilledCell::kUnreadable, 0},
    {"digit grouping", "1 234,00", BilledCell::kUnreadable, 0},
    {"two marks", "1.234,00", BilledCell::kUnreadable, 0},
    {"a mark without decimals", "2.", BilledCell::kUnreadable, 0},
    {"text after the number", "2.00 each", BilledCell::kUnreadable, 0},
    {"an exponent", "2e2", BilledCell::kUnreadable, 0},
    {"too many digits", "1234567890123456", BilledCell::kUnreadable, 0},
};

TEST(BilledCost, Cells) {
  for (const BilledCase& c : kBilledCases) {
    std::int64_t hundredths = 0;
    EXPECT_EQ(zp::tool::ReadBilledCost(c.cell, hundredths), c.kind) << c.name;
    if (c.kind == BilledCell::kRead) {
      EXPECT_EQ(hundredths, c.hundredths) << c.name;
    }
  }
}

struct BinCase {
  std::int64_t difference;
  int bin;
};

// Bins 0 to 4 hold negative differences from the largest magnitude to the smallest, bins 5 to 9
// positive ones from the smallest up, each a power of ten wide: -9 falls in 4 and -10 in 3, 9 in 5
// and 10 in 6. The end bins are open, so -999999 stays in 0 and INT64_MAX in 9.
TEST(CompareTally, HistogramBinsByDecade) {
  const BinCase cases[] = {{-1, 4},    {-9, 4},     {-10, 3},     {-99, 3},   {-100, 2},
                           {-9999, 1}, {-10000, 0}, {-999999, 0}, {1, 5},     {9, 5},
                           {10, 6},    {999, 7},    {1000, 8},    {10000, 9}, {INT64_MAX, 9}};
  for (const BinCase& c : cases) {
    EXPECT_EQ(zp::tool::HistogramBin(c.difference), c.bin) << c.difference;
  }
}

// The ten largest by magnitude, of equal ones the earlier line, whatever
// block each came in; lines move by the block's offset.
TEST(CompareTally, LargestAcrossBlocks) {
  using zp::tool::CompareTally;
  using zp::tool::LargeDifference;
  CompareTally first, second, sum;
  for (int i = 1; i <= 8; ++i) first.Offer(LargeDifference{i, 0, 0, 0, 1.5, 0, i});
  second.Offer(LargeDifference{1, 0, 0, 0, 1.5, 0, -8});  // line 101: as large as line 8
  second.Offer(LargeDifference{2, 0, 0, 0, 1.5, 50, 0});  // line 102: the largest
  second.Offer(LargeDifference{3, 0, 0, 0, 1.5, 0, 1});   // line 103: as small as line 1
  second.Offer(LargeDifference{4, 0, 0, 0, 1.5, 0, 2});   // line 104
  sum.Add(first, 0);
  sum.Add(second, 100);
  std::vector<long long> lines;
  for (const LargeDifference& d : sum.largest) lines.push_back(d.line);
  EXPECT_EQ(lines, (std::vector<long long>{102, 8, 101, 7, 6, 5, 4, 3, 2, 104}));
}

}  // namespace
}  // namespace zp::test

// `zonepricer price` end to end on call files as spreadsheets write them:
// each output read back with a plain CSV reader and checked cost by cost and
// column by column; re-pricing; the same bytes whatever the thread count;
// memory that stays bounded on an overlong line and on endless input; and
// output that cannot be written.
//
// Costs are those of the example tariff (examples/ZonePricer.ini): column 1
// (zone 1.5) pays 1.0, 0.8, 0.6 a minute in periods 1, 2, 3 (boundaries 8,
// 20, 23) and 0.5 at weekends; column 2 (zone 2.5) 2.4, 1.9, 1.5 and 1.2;
// 60-second steps. 2023-03-15 (day 45000) is a Wednesday, day 45003 a
// Saturday.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/program_run.h"
#include "tests/support/reference_csv.h"
#include "tests/support/temp_folder.h"

namespace zp::test {
namespace {

using Records = std::vector<std::vector<std::string>>;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Compared a piece at a time: the outputs here are tens of megabytes, and
// what the test process holds counts in its children's peak memory.
bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
  std::vector<char> x(1 << 16), y(1 << 16);
  for (;;) {
    first.read(x.data(), static_cast<std::streamsize>(x.size()));
    second.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (first.gcount() != second.gcount()) return false;
    if (first.gcount() == 0) return true;
    if (!std::equal(x.begin(), x.begin() + first.gcount(), y.begin())) return false;
  }
}

class PriceFiles : public ::testing::Test {
 protected:
  PriceFiles() : folder_("price-files") {}

  // Prices `input` (written to a file) with `extra` arguments; the output
  // goes to out.csv.
  ProgramRun Price(const std::string& input, std::vector<std::string> extra = {}) {
    folder_.Write("in.csv", input);
    return PriceFile(folder_.File("in.csv"), Stream{folder_.File("out.csv")}, std::move(extra));
  }
  ProgramRun PriceFile(const std::string& file, const Stream& out,
                       std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {ZP_TOOL_PATH, "price", "--settings", ZP_EXAMPLES_DIR};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(file);
    return RunProgram(argv, Stream{"/dev/null"}, out, folder_.File("errors.txt"));
  }
  std::string Output() const { return ReadAll(folder_.File("out.csv")); }

  TempFolder folder_;
};

struct SpreadsheetCase {
  const char* name;
  std::string input;
  char delimiter;
  ReferenceLineEnd line_end;
  std::string line_end_text;
  std::size_t cost_column;         // in the output
  std::vector<std::string> costs;  // of the rows priced, in order
  // Rows in (read) and out (priced); the difference is skipped, each with
  // its line in `problems` (and exit status 1).
  std::size_t rows_in = 0, rows_out = 0;
  std::vector<std::string> problems = {};
  // Lines of the input that are skipped, for inputs that are not strict CSV
  // (whose output is then checked line by line).
  std::vector<std::size_t> skipped_lines = {};
};

const SpreadsheetCase kSpreadsheetCases[] = {
    {"plain comma file",
     "date,start,duration,zone\n2023-03-15,08:00:00,61,1.5\n45003,28800,61,2.5\n",
     ',',
     ReferenceLineEnd::kLf,
     "\n",
     4,
     {"2.00", "2.40"},
     2,
     2},
    {"Russian Excel: byte order mark, semicolons, CRLF, DD.MM.YYYY, H:MM:SS, decimal comma",
     "\xEF\xBB\xBF"
     "Абонент;Date;Start;Duration;Zone\r\n"
     "Иванов И.И.;15.03.2023;8:00:00;61;1,5\r\n"
     "\"Петров; \"\"Бета\"\"\";18.03.2023;8:00;61;2,5\r\n"
     "Сидоров;15.03.2023;7:59:59;61;1,5\r\n",
     ';',
     ReferenceLineEnd::kCrLf,
     "\r\n",
     5,
     {"2,00", "2,40", "1,20"},
     3,
     3},
    {"Windows-1251 text, tabs, CR line ends",
     "date\tstart\tduration\tzone\tnote\r"
     "45000\t28800\t61\t1.5\t\xCF\xF0\xE8\xE2\xE5\xF2\r"
     "45000\t72000\t61\t1.5\t\"a\tb\"\r",
     '\t',
     ReferenceLineEnd::kCr,
     "\r",
     5,
     {"2.00", "1.60"},
     2,
     2},
    // A comma may stand for the point in any file not separated by commas,
    // and the costs then have one too; a point does in every file.
    {"tabs, decimal comma",
     "date\tstart\tduration\tzone\n"
     "2023-03-15\t08:00:00\t61\t1,5\n"
     "2023-03-18\t08:00:00\t61\t2,5\n",
     '\t',
     ReferenceLineEnd::kLf,
     "\n",
     4,
     {"2,00", "2,40"},
     2,
     2},
    {"semicolons, decimal point",
     "date;start;duration;zone\r\n"
     "15.03.2023;08:00:00;61;1.5\r\n"
     "15.03.2023;20:00:00;61;2.5\r\n",
     ';',
     ReferenceLineEnd::kCrLf,
     "\r\n",
     4,
     {"2.00", "3.80"},
     2,
     2},
    {"quoted fields holding the delimiter, quotes and line breaks",
     "id,date,start,duration,zone,note\r\n"
     "1,\"2023-03-15\",\"08:00:00\",\"61\",\"1.5\",\"one, two\"\r\n"
     "2,2023-03-15,07:59:59,61,1.5,\"he said \"\"hi\"\"\r\nand left\"\r\n"
     "3,45003,28800,61,2.5,\"\"\r\n",
     ',',
     ReferenceLineEnd::kCrLf,
     "\r\n",
     6,
     {"2.00", "1.20", "2.40"},
     3,
     3},
    {"column names quoted, in other case, with blanks",
     "\"Zone\"; DATE ;Start;\"Duration\"\n2,5;15.03.2023;08:00:00;61\n3,7;15.03.2023;08:00:00;61\n",
     ';',
     ReferenceLineEnd::kLf,
     "\n",
     4,
     {"4,80", "0,00"},
     2,
     2},
    {"start times in seconds and H:MM, no line end after the last row",
     "date,start,duration,zone\n45000,28799,61,1.5\n45000,8:00,61,1.5",
     ',',
     ReferenceLineEnd::kLf,
     "\n",
     4,
     {"1.20", "2.00"},
     2,
     2},
    // A quote opens a quoted field only at the field's start: inside a field
    // it is text, and no row after it is lost.
    {"a quote inside a note is text",
     "date,start,duration,zone,note\n45000,28800,61,1.5,screen 5\" wide\n"
     "45000,28800,61,2.5,plain\n45000,28800,61,1.5,\"quoted\"\n45000,72000,61,1.5,\"6\"\" wide\"\n",
     ',',
     ReferenceLineEnd::kLf,
     "\n",
     5,
     {"2.00", "4.80", "2.00", "1.60"},
     4,
     4,
     {},
     {}},
    // A quote opened by mistake at a field's start is read to the end of its
    // line once the row it would make breaks the shape: one row skipped, and
    // reading goes on at the next line.
    {"a stray quote in the last column, a quoted name in the first",
     "name;date;start;duration;zone;note\r\nPetrov;45000;28800;61;1,5;\"screen 5 wide\r\n"
     "Sidorov;45000;28800;61;2,5;plain\r\n\"Ivanov\";45000;72000;61;1,5;plain\r\n"
     "Last;45000;72000;61;2,5;plain\r\n",
     ';',
     ReferenceLineEnd::kCrLf,
     "\r\n",
     6,
     {"4,80", "1,60", "3,80"},
     4,
     3,
     {"line 2: a quote opened on this line is not closed on it: read to its closing quote, the "
      "row would take in 3 lines and have 11 fields instead of 6, so the line is read alone; "
      "row skipped"},
     {2}},
    {"a quote left open to the end of the file",
     "date,start,duration,zone,note\n45000,28800,61,1.5,ok\n45000,28800,61,1.5,\"open\n"
     "45000,28800,61,2.5,after\n",
     ',',
     ReferenceLineEnd::kLf,
     "\n",
     5,
     {"2.00", "4.80"},
     3,
     2,
     {"line 3: a quote opened on this line is never closed: it would take in the 2 lines to the "
      "end of the input, so the line is read alone; row skipped"},
     {3}},
};

TEST_F(PriceFiles, SpreadsheetFilesArePricedInTheirOwnDialect) {
  for (const SpreadsheetCase& c : kSpreadsheetCases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = Price(c.input);
    ASSERT_EQ(run.exit_code(), c.problems.empty() ? 0 : 1) << run.errors;
    const std::string output = Output();
    // Every row read is priced or skipped, and the summary says how many.
    const std::string summary = "\n" + std::to_string(c.rows_in) +
                                " rows read: " + std::to_string(c.rows_out) + " priced, " +
                                std::to_string(c.rows_in - c.rows_out) + " skipped";
    EXPECT_NE(run.errors.find(summary), std::string::npos) << run.errors;
    EXPECT_EQ(c.costs.size(), c.rows_out);
    for (const std::string& problem : c.problems) {
      EXPECT_NE(run.errors.find("zonepricer: " + problem + "\n"), std::string::npos) << run.errors;
    }
    const bool bom = c.input.rfind("\xEF\xBB\xBF", 0) == 0;
    EXPECT_EQ(output.rfind("\xEF\xBB\xBF", 0) == 0, bom);
    const std::size_t skip = bom ? 3 : 0;
    const ReferenceCsv in =
        ReadReferenceCsv(std::string_view(c.input).substr(skip), c.delimiter, c.line_end);
    if (!in.ok) {
      // No strict CSV to read back (and no quoted line breaks): the lines
      // priced, each with its cost.
      std::vector<std::string> lines;
      for (std::size_t at = 0, next; at < c.input.size(); at = next + c.line_end_text.size()) {
        next = c.input.find(c.line_end_text, at);
        lines.push_back(c.input.substr(at, next - at));
      }
      std::string expected = lines[0] + c.delimiter + "cost" + c.line_end_text;
      std::size_t priced = 0;
      for (std::size_t i = 1; i < lines.size(); ++i) {
        if (std::find(c.skipped_lines.begin(), c.skipped_lines.end(), i + 1) !=
            c.skipped_lines.end()) {
          continue;
        }
        ASSERT_LT(priced, c.costs.size());
        expected += lines[i] + c.delimiter + c.costs[priced++] + c.line_end_text;
      }
      EXPECT_EQ(priced, c.rows_out);
      EXPECT_EQ(output, expected);
      continue;
    }
    const ReferenceCsv out =
        ReadReferenceCsv(std::string_view(output).substr(skip), c.delimiter, c.line_end);
    ASSERT_TRUE(in.ok && out.ok);
    ASSERT_EQ(out.records.size(), in.records.size()) << output;
    EXPECT_EQ(in.records.size(), c.rows_in + 1);
    // Every record ends with the input's line end, the last one too.
    std::size_t line_ends = 0;
    for (std::size_t at = 0; (at = output.find(c.line_end_text, at)) != std::string::npos;
         at += c.line_end_text.size()) {
      ++line_ends;
    }
    EXPECT_GE(line_ends, out.records.size());
    EXPECT_EQ(output.substr(output.size() - c.line_end_text.size()), c.line_end_text);
    // The header gains a cost column; every other column is carried byte for byte.
    EXPECT_EQ(out.raw[0], in.raw[0] + c.delimiter + "cost");
    for (std::size_t r = 1; r < in.records.size(); ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      ASSERT_EQ(out.records[r].size(), c.cost_column + 1);
      EXPECT_EQ(out.records[r][c.cost_column], c.costs[r - 1]);
      EXPECT_EQ(out.raw[r], in.raw[r] + c.delimiter + c.costs[r - 1]);
      std::vector<std::string> carried = out.records[r];
      carried.pop_back();
      EXPECT_EQ(carried, in.records[r]);
    }
  }
}

TEST_F(PriceFiles, RepricingReplacesTheCostColumn) {
  const std::string input = "date,start,cost,duration,zone\n2023-03-15,08:00:00,9.99,61,1.5\n";
  ASSERT_EQ(Price(input).exit_code(), 0);
  EXPECT_EQ(Output(), "date,start,cost,duration,zone\n2023-03-15,08:00:00,2.00,61,1.5\n");

  // A priced file priced again comes out as it went in.
  const SpreadsheetCase& russian = kSpreadsheetCases[1];
  ASSERT_EQ(Price(russian.input).exit_code(), 0);
  const std::string priced = Output();
  ASSERT_EQ(Price(priced).exit_code(), 0);
  EXPECT_EQ(Output(), priced);
}

// A Russian spreadsheet's call list, end to end: its header names and clock
// durations read, the cost column added in the header's language and bytes.
TEST_F(PriceFiles, RussianHeadersAndClockDurations) {
  const struct {
    const char* name;
    std::string input, output;
  } kCases[] = {
      {"UTF-8, clock durations",
       "Дата;Начало;Длительность;Метка зоны\r\n15.03.2023;08:00:00;0:01:01;1,5\r\n"
       "15.03.2023;08:00:00;1:01;1,5\r\n",
       "Дата;Начало;Длительность;Метка зоны;Стоимость\r\n15.03.2023;08:00:00;0:01:01;1,5;2,00\r\n"
       "15.03.2023;08:00:00;1:01;1,5;2,00\r\n"},
      {"capitals, priced before",
       "ДАТА;ВРЕМЯ;ПРОДОЛЖИТЕЛЬНОСТЬ;ЗОНА;СТОИМОСТЬ\n15.03.2023;08:00:00;00:02:00;1,5;9,99\n",
       "ДАТА;ВРЕМЯ;ПРОДОЛЖИТЕЛЬНОСТЬ;ЗОНА;СТОИМОСТЬ\n15.03.2023;08:00:00;00:02:00;1,5;2,00\n"},
      // Дата;Время;Длительность;Зона, then Стоимость, in Windows-1251
      {"Windows-1251",
       "\xC4\xE0\xF2\xE0;\xC2\xF0\xE5\xEC\xFF;\xC4\xEB\xE8\xF2\xE5\xEB\xFC\xED\xEE\xF1\xF2\xFC;"
       "\xC7\xEE\xED\xE0\n15.03.2023;08:00:00;1:01;1,5\n",
       "\xC4\xE0\xF2\xE0;\xC2\xF0\xE5\xEC\xFF;\xC4\xEB\xE8\xF2\xE5\xEB\xFC\xED\xEE\xF1\xF2\xFC;"
       "\xC7\xEE\xED\xE0;\xD1\xF2\xEE\xE8\xEC\xEE\xF1\xF2\xFC\n15.03.2023;08:00:00;1:01;1,5;2,"
       "00\n"},
  };
  for (const auto& c : kCases) {
    const ProgramRun run = Price(c.input);
    EXPECT_EQ(run.exit_code(), 0) << c.name << ": " << run.errors;
    EXPECT_EQ(Output(), c.output) << c.name;
  }
}

TEST_F(PriceFiles, ARowWithAnExtraFieldIsRejected) {
  const ProgramRun run =
      Price("date,start,duration,zone\n2023-03-15,08:00:00,61,1,5\n2023-03-15,08:00:00,61,1.5\n");
  EXPECT_EQ(run.exit_code(), 1);
  EXPECT_NE(run.errors.find("line 2: expected 4 fields, found 5; row skipped"), std::string::npos)
      << run.errors;
  EXPECT_EQ(Output(), "date,start,duration,zone,cost\n2023-03-15,08:00:00,61,1.5,2.00\n");
}

// A byte that is no ASCII digit (a Cyrillic letter in UTF-8 or
// Windows-1251, any byte from 0x80 up) makes its number no number, wherever
// it stands in the field: the row is reported and skipped, and the good row
// after it is priced as ever.
TEST_F(PriceFiles, AHighByteInANumberMakesTheRowBad) {
  // The fields as the report names them, and their texts in a good row.
  const char* const kNames[4] = {"date", "start", "duration", "zone"};
  const std::string kGood[4] = {"45000", "28800", "61", "1.5"};
  // The duration once more in a row whose date and start are not plain
  // digits, as the README writes them.
  const std::string kDatedRow[3] = {"2023-03-15", "08:00:00", "61"};
  const std::string good_row = "2023-03-15,08:00:00,61,1.5\n";
  std::string input = "date,start,duration,zone\n";
  std::vector<std::string> expected_reports;
  long long line = 2;
  auto add_bad_row = [&](const std::string& row, const std::string& field) {
    input += row + "\n" + good_row;
    expected_reports.push_back("line " + std::to_string(line) + ": bad " + field + " \"");
    line += 2;
  };
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char high = static_cast<char>(byte);
    for (const bool inside : {false, true}) {
      auto spoil = [&](const std::string& text) {
        return inside ? text.substr(0, 1) + high + text.substr(1) : text + high;
      };
      for (int field = 0; field < 4; ++field) {
        std::string values[4] = {kGood[0], kGood[1], kGood[2], kGood[3]};
        values[field] = spoil(kGood[field]);
        add_bad_row(values[0] + "," + values[1] + "," + values[2] + "," + values[3], kNames[field]);
      }
      add_bad_row(kDatedRow[0] + "," + kDatedRow[1] + "," + spoil(kDatedRow[2]) + ",1.5",
                  "duration");
    }
  }
  const ProgramRun run = Price(input);
  EXPECT_EQ(run.exit_code(), 1);
  std::size_t skipped = 0;
  for (std::size_t at = 0; (at = run.errors.find("; row skipped", at)) != std::string::npos; ++at) {
    ++skipped;
  }
  EXPECT_EQ(skipped, expected_reports.size());
  for (const std::string& report : expected_reports) {
    EXPECT_NE(run.errors.find("zonepricer: " + report), std::string::npos) << report;
  }
  std::string expected_output = "date,start,duration,zone,cost\n";
  for (std::size_t i = 0; i < expected_reports.size(); ++i) {
    expected_output += "2023-03-15,08:00:00,61,1.5,2.00\n";
  }
  EXPECT_TRUE(Output() == expected_output) << Output().substr(0, 2000);
}

constexpr std::size_t kLongLineBytes = (std::size_t{1} << 20) + 5;

// Writes rows of every kind, over many blocks: quoted line breaks, bad rows,
// Cyrillic text, an overlong line. Row by row, so that the test process stays
// small: a child starts with its parent's pages, and the memory tests count
// them.
void WriteMixedFile(const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  file << "id;date;start;duration;zone;note\r\n";
  for (int i = 0; i < 300000; ++i) {
    const std::string id = std::to_string(i);
    file << id << ";" << 45000 + i % 60 << ";" << i * 7 % 86400 << ";" << i % 1800 << ";"
         << (i % 3 == 0   ? "1,5"
             : i % 3 == 1 ? "2,5"
                          : "3,7");
    if (i % 17 == 0)
      file << ";\"примечание;\r\nв две строки\"\r\n";
    else if (i % 1001 == 0)
      file << ";bad;extra\r\n";
    else
      file << ";звонок " << id << "\r\n";
    if (i == 150000) file << "x;\"" << std::string(kLongLineBytes, 'y') << "\"\r\n";
  }
}

TEST_F(PriceFiles, OneThreadAndEightGiveTheSameBytes) {
  WriteMixedFile(folder_.File("mixed.csv"));
  const ProgramRun one =
      PriceFile(folder_.File("mixed.csv"), Stream{folder_.File("one.csv")}, {"-j", "1"});
  const std::string one_errors = one.errors;
  const ProgramRun eight =
      PriceFile(folder_.File("mixed.csv"), Stream{folder_.File("eight.csv")}, {"-j", "8"});
  EXPECT_EQ(one.exit_code(), 1) << one.errors.substr(0, 500);
  EXPECT_EQ(eight.exit_code(), 1);
  const std::string one_out = ReadAll(folder_.File("one.csv"));
  EXPECT_GT(one_out.size(), std::size_t{10} << 20);
  EXPECT_TRUE(one_out == ReadAll(folder_.File("eight.csv")));
  EXPECT_EQ(one_errors, eight.errors);
  EXPECT_NE(one_errors.find("longer than 1048576 bytes; row skipped"), std::string::npos);
}

// However many threads are asked for, price keeps to a fixed number, says
// so, and gives the same bytes in the memory of that number.
TEST_F(PriceFiles, ThousandsOfThreadsAskedKeepTheMemoryBudget) {
  WriteMixedFile(folder_.File("mixed.csv"));
  const ProgramRun most =
      PriceFile(folder_.File("mixed.csv"), Stream{folder_.File("most.csv")}, {"-j", "32"});
  const ProgramRun asked =
      PriceFile(folder_.File("mixed.csv"), Stream{folder_.File("asked.csv")}, {"-j", "1024"});
  EXPECT_EQ(asked.exit_code(), most.exit_code());
  EXPECT_EQ(asked.errors.rfind(
                "zonepricer: -j 1024: pricing on 32 threads, the most price keeps in its memory "
                "budget\n",
                0),
            0u)
      << asked.errors.substr(0, 300);
  EXPECT_EQ(most.errors.find("memory budget"), std::string::npos);
  EXPECT_TRUE(SameBytes(folder_.File("most.csv"), folder_.File("asked.csv")));
  EXPECT_LT(asked.peak_rss_kib, most.peak_rss_kib * 3 / 2 + 8192)
      << "-j 1024: " << asked.peak_rss_kib << " KiB, -j 32: " << most.peak_rss_kib << " KiB";
}

// What the peak memory of a run may be, far below the sizes fed in here
// (40 MiB; more under sanitizers).
constexpr long kMemoryBoundKiB = ZP_PRICE_MEMORY_BOUND_KIB;

// A file on disk is read where it lies, in place; a pipe is read by copying.
// Both must give the same bytes, for a file of every kind of row and for one
// of plain rows larger than the memory bound, which the mapped file must keep
// to as well: what has been priced is let go.
TEST_F(PriceFiles, AFileAndAPipeGiveTheSameBytes) {
  WriteMixedFile(folder_.File("mixed.csv"));
  {
    std::ofstream plain(folder_.File("plain.csv"), std::ios::binary);
    plain << "date,start,duration,zone\r\n";
    for (int i = 0; plain.tellp() < (std::streamoff{64} << 20); ++i) {
      plain << 45000 + i % 60 << "," << i * 7 % 86400 << "," << i % 1800
            << (i % 3 == 0   ? ",1.5\r\n"
                : i % 3 == 1 ? ",2.5\r\n"
                             : ",3.7\r\n");
    }
  }
  for (const char* name : {"mixed.csv", "plain.csv"}) {
    const std::string input = folder_.File(name);
    const ProgramRun from_file = PriceFile(input, Stream{folder_.File("file.csv")}, {"-j", "2"});
    const std::string file_errors = from_file.errors;
    // Close-on-exec, so that the tool holds no write end and sees the end.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    std::thread feeder([&] {
      std::ifstream in(input, std::ios::binary);
      std::vector<char> chunk(1 << 16);
      while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        if (::write(fds[1], chunk.data(), static_cast<std::size_t>(in.gcount())) <= 0) break;
      }
      ::close(fds[1]);
    });
    const ProgramRun from_pipe = RunProgram(
        {ZP_TOOL_PATH, "price", "--settings", ZP_EXAMPLES_DIR, "-j", "8"}, Stream{"", fds[0]},
        Stream{folder_.File("pipe.csv")}, folder_.File("errors.txt"));
    ::close(fds[0]);
    feeder.join();
    EXPECT_EQ(from_file.exit_code(), from_pipe.exit_code()) << name;
    EXPECT_EQ(file_errors, from_pipe.errors) << name;
    EXPECT_GT(std::filesystem::file_size(folder_.File("file.csv")), std::uintmax_t{10} << 20);
    EXPECT_TRUE(SameBytes(folder_.File("file.csv"), folder_.File("pipe.csv"))) << name;
    // Only a file larger than the bound shows that memory does not follow
    // its size (under sanitizers the bound is larger than the file).
    if (std::filesystem::file_size(input) / 1024 > static_cast<std::uintmax_t>(kMemoryBoundKiB)) {
      EXPECT_LT(from_file.peak_rss_kib, kMemoryBoundKiB) << name;
    }
  }
}

TEST_F(PriceFiles, AnOverlongLineIsSkippedInBoundedMemory) {
  {
    std::ofstream file(folder_.File("long.csv"), std::ios::binary);
    file << "date,start,duration,zone\n\"";
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 64; ++i) file << block << (i == 31 ? "\n" : "");
    file << "\"\n2023-03-15,8am,61,1.5\n2023-03-15,08:00:00,61,1.5\n";
  }
  const ProgramRun run =
      PriceFile(folder_.File("long.csv"), Stream{folder_.File("out.csv")}, {"-j", "2"});
  EXPECT_EQ(run.exit_code(), 1);
  EXPECT_NE(run.errors.find("line 2: the line is longer than 1048576 bytes; row skipped"),
            std::string::npos)
      << run.errors;
  // The skipped record spanned lines 2 and 3.
  EXPECT_NE(run.errors.find("line 4: bad start \"8am\""), std::string::npos) << run.errors;
  EXPECT_EQ(Output(), "date,start,duration,zone,cost\n2023-03-15,08:00:00,61,1.5,2.00\n");
  EXPECT_LT(run.peak_rss_kib, kMemoryBoundKiB);
}

TEST_F(PriceFiles, EndlessInputEndsWithAnError) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Fed until the tool stops reading, but never more than this.
  constexpr std::size_t kMostBytes = std::size_t{4} << 30;
  std::size_t fed = 0;
  // The feeder learns of the tool's end from EPIPE.
  const auto before = ::signal(SIGPIPE, SIG_IGN);
  std::thread feeder([&] {
    const std::string header = "date,start,duration,zone\n";
    ::write(fds[1], header.data(), header.size());
    const std::string zeros(1 << 16, '\0');
    while (fed < kMostBytes) {
      const ssize_t n = ::write(fds[1], zeros.data(), zeros.size());
      if (n <= 0) break;
      fed += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  const ProgramRun run =
      RunProgram({ZP_TOOL_PATH, "price", "--settings", ZP_EXAMPLES_DIR, "-j", "2"},
                 Stream{"", fds[0]}, Stream{folder_.File("out.csv")}, folder_.File("errors.txt"));
  ::close(fds[0]);
  feeder.join();
  ::signal(SIGPIPE, before);
  EXPECT_LT(fed, kMostBytes);
  EXPECT_EQ(run.exit_code(), 2);
  EXPECT_NE(run.errors.find("line 2: the line is longer than 1048576 bytes and holds NUL bytes"),
            std::string::npos)
      << run.errors;
  EXPECT_LT(run.peak_rss_kib, kMemoryBoundKiB);

  const ProgramRun zero = PriceFile("/dev/zero", Stream{folder_.File("out.csv")});
  EXPECT_EQ(zero.exit_code(), 2);
  EXPECT_NE(zero.errors.find("line 1: the header is longer than 1048576 bytes"), std::string::npos)
      << zero.errors;
}

TEST_F(PriceFiles, AFullDiskEndsEveryCommandWithAnError) {
  const std::string examples = ZP_EXAMPLES_DIR;
  const std::vector<std::vector<std::string>> commands = {
      {ZP_TOOL_PATH, "price", "--settings", examples, examples + "/calls.csv"},
      {ZP_TOOL_PATH, "call", "--settings", examples, "--date", "45000", "--start", "0",
       "--duration", "61", "--zone", "1.5"},
      {ZP_TOOL_PATH, "check", "--settings", examples},
  };
  for (const auto& argv : commands) {
    SCOPED_TRACE(argv[1]);
    const ProgramRun run =
        RunProgram(argv, Stream{"/dev/null"}, Stream{"/dev/full"}, folder_.File("errors.txt"));
    EXPECT_EQ(run.exit_code(), 3);
    EXPECT_NE(run.errors.find("cannot write the output"), std::string::npos) << run.errors;
  }
}

TEST_F(PriceFiles, AFullFileSystemEndsPriceWithAnError) {
  WriteMixedFile(folder_.File("mixed.csv"));
  const std::string mount_point = folder_.File("small");
  std::filesystem::create_directory(mount_point);
  const std::string input = folder_.File("mixed.csv");
  const std::string errors = folder_.File("errors.txt");
  const auto result = RunWithDeadline(
      [&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0) return std::string("skipped: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=256k") != 0) {
          return std::string("skipped: mount tmpfs: ") + std::strerror(errno);
        }
        const ProgramRun run =
            RunProgram({ZP_TOOL_PATH, "price", "--settings", ZP_EXAMPLES_DIR, input},
                       Stream{"/dev/null"}, Stream{mount_point + "/out.csv"}, errors);
        return std::to_string(run.exit_code()) + "\n" + run.errors;
      },
      std::chrono::seconds(60));
  ASSERT_TRUE(result.finished);
  if (result.output.rfind("skipped: ", 0) == 0) GTEST_SKIP() << result.output;
  EXPECT_EQ(result.output.substr(0, 2), "3\n") << result.output.substr(0, 300);
  EXPECT_NE(result.output.find("cannot write the output: No space left on device"),
            std::string::npos)
      << result.output.substr(0, 300);
}

TEST_F(PriceFiles, AClosedPipeEndsPriceQuietly) {
  WriteMixedFile(folder_.File("mixed.csv"));
  for (const bool ignore_sigpipe : {false, true}) {
    SCOPED_TRACE(ignore_sigpipe ? "SIGPIPE ignored" : "SIGPIPE as it comes");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // An ignored SIGPIPE stays ignored across exec, so the tool meets EPIPE.
    const auto before = ::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
    const ProgramRun run = PriceFile(folder_.File("mixed.csv"), Stream{"", fds[1]});
    ::signal(SIGPIPE, before);
    ::close(fds[1]);
    const bool ended_by_sigpipe = WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGPIPE;
    EXPECT_TRUE(ended_by_sigpipe || run.exit_code() == 3) << run.status;
    EXPECT_EQ(run.errors.find("cannot write"), std::string::npos) << run.errors.substr(0, 300);
  }
}

}  // namespace
}  // namespace zp::test

// The call file reader's pieces: dialect detection, records and fields,
// field values, and cost text.
#include "tools/zonepricer/callfile/csv_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tools/zonepricer/callfile/call_csv.h"
#include "tools/zonepricer/callfile/cost_text.h"

namespace zp::tool {
namespace {

// Checks how a call file becomes priced text: the dialect found in the header steers a scanner
// that cuts records and splits fields, then values are parsed, and costs are written and summed in
// hundredths. Records are read along two paths, one record at a time from the scanner and through
// CsvRecords, which works in windows; the tests compare the two down to the pointers. Cutting a
// record and reading a field's value are separate steps with different rules for stray quotes.
// Most tests are tables of named cases, so a new rule usually means a new row.
TEST(CsvReader, DetectsTheDialectFromTheHeader) {
  struct Case {
    const char* name;
    std::string head;
    char delimiter;
    LineEnd line_end;
    bool bom;
  };
  const Case kCases[] = {
      {"comma, LF", "date,start,duration,zone\n1,2,3,4\n", ',', LineEnd::kLf, false},
      {"semicolon, CRLF, BOM",
       "\xEF\xBB\xBF"
       "date;start;duration;zone\r\n",
       ';', LineEnd::kCrLf, true},
      {"tab, CR", "date\tstart\tduration\tzone\r1\t2", '\t', LineEnd::kCr, false},
      {"commas inside quotes do not count", "\"a,b,c,d\";date;start;duration;zone\n", ';',
       LineEnd::kLf, false},
      {"a line break inside quotes is not the line end", "\"a\r\nb\";date;zone\r", ';',
       LineEnd::kCr, false},
      {"semicolons inside a comma header", "date,start,duration,zone,\"x;y;z;w;v\"\n", ',',
       LineEnd::kLf, false},
      {"blank lines first", "\r\n\r\ndate;start;duration;zone\r\n", ';', LineEnd::kCrLf, false},
      {"one name, no line end", "date", ',', LineEnd::kLf, false},
      {"tie of commas and semicolons", "a,b;c\n", ',', LineEnd::kLf, false},
  };
  // Where nothing decides, the defaults are a comma and LF: "date" has neither a delimiter nor a
  // line end, and "a,b;c" has one of each delimiter.
  for (const Case& c : kCases) {
    const CsvDialect d = DetectDialect(c.head);
    EXPECT_EQ(d.delimiter, c.delimiter) << c.name;
    EXPECT_EQ(d.line_end, c.line_end) << c.name;
    EXPECT_EQ(d.bom, c.bom) << c.name;
  }
}

// Cuts `text` into records and returns each as its content, "|" for each
// line break inside quotes and "!" when unterminated.
std::vector<std::string> Records(std::string_view text, const CsvDialect& dialect) {
  const CsvScanner scanner(dialect);
  std::vector<std::string> out;
  while (!text.empty()) {
    // Null spans and a count of 0 ask for no fields, yet r.fields still counts them all.
    const CsvRecord r = scanner.Next(text, nullptr, 0, nullptr);
    out.push_back(std::string(r.content) + std::to_string(r.fields) +
                  std::string(r.line_breaks, '|') + (r.terminated ? "" : "!"));
    // The size covers the line end that the content leaves out, so a blank line still moves the
    // text on and the loop ends.
    text.remove_prefix(r.size);
  }
  return out;
}

TEST(CsvReader, CutsRecordsAtLineEndsOutsideQuotes) {
  const CsvDialect lf{',', LineEnd::kLf, false};
  const CsvDialect cr{';', LineEnd::kCr, false};
  // The CR before an LF is dropped from the content, so "a,b\r\n" shows as "a,b" plus its 2
  // fields, "a,b2". The CR of "d"'s line end goes too, while a line break inside the quotes stays
  // in the content.
  EXPECT_EQ(Records("a,b\r\nc\n\"d\ne\",f\r\n\"g", lf),
            (std::vector<std::string>{"a,b2", "c1", "\"d\ne\",f2|", "\"g1!"}));
  // With CR as the line end, LF is ordinary text: the last record is "e\n" with one field, and no
  // CR follows it, hence "!". The empty record between the two CRs counts as one field, "1".
  EXPECT_EQ(Records("a;\"b\rc\";d\r\re\n", cr),
            (std::vector<std::string>{"a;\"b\rc\";d3|", "1", "e\n1!"}));
  const CsvScanner scanner(lf);
  // A quote opens quotes only at a field's start: "b\"" is text, "\"c" opens.
  EXPECT_EQ(scanner.LastRowEnd("a\nb\"\n\"c\nd", 1), 5u);
  EXPECT_EQ(scanner.LastRowEnd("a\"\n", 1), 3u);
  EXPECT_EQ(scanner.LastRowEnd("\"a\n", 1), std::string_view::npos);
  // The doubled quote at offsets 4 and 5 leaves the quotes open, so the LFs at 3, 6 and 8 are
  // content. They close at offset 10 and the LF at 11 ends the row, giving 12.
  EXPECT_EQ(scanner.LastRowEnd("x,\"\n\"\"\ny\nz\"\nrest", 2), 12u);
  EXPECT_EQ(scanner.LastRowEnd("no line end", 1), std::string_view::npos);
}

// A quote inside an unquoted field is text; only at a field's start does
// one open quotes, and a doubled quote inside them is one quote.
TEST(CsvReader, QuotesOpenAFieldOnlyAtItsStart) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> records;  // as Records() shows them
  };
  const Case kCases[] = {
      {"a quote inside a field",
       "1,screen 5\" wide,3\n4,5,6\n",
       {"1,screen 5\" wide,33", "4,5,63"}},
      {"two quotes inside a field", "a\"b\"c,\"d,e\"\n", {"a\"b\"c,\"d,e\"2"}},
      {"a blank before the quote", "a, \"b,c\"\n", {"a, \"b,c\"3"}},
      {"text after the closing quote", "\"a\"b\"c,d\",e\n", {"\"a\"b\"c,d\",e3"}},
      {"doubled quotes", "\"\"\"\",\"x\"\"\ny\"\n", {"\"\"\"\",\"x\"\"\ny\"2|"}},
      {"an empty quoted field", "\"\",\"\"\n", {"\"\",\"\"2"}},
  };
  const CsvDialect lf{',', LineEnd::kLf, false};
  for (const Case& c : kCases) {
    EXPECT_EQ(Records(c.text, lf), c.records) << c.name;
    const std::string first_line = c.text.substr(0, c.text.find('\n'));
    std::vector<std::string> split;
    for (std::string_view f : SplitFields(first_line, ',')) split.emplace_back(f);
    // SplitFields got only the first line, so its count can be compared only when the text is one
    // record without a line break in quotes. The count is the last character of the expected
    // string, which works for counts below ten.
    if (c.records.size() == 1 && c.records[0].find('|') == std::string::npos) {
      EXPECT_EQ(std::to_string(split.size()), c.records[0].substr(c.records[0].size() - 1))
          << c.name;
    }
  }
  // The header's delimiter is counted outside quoted fields only.
  EXPECT_EQ(DetectDialect("5\" wide;a;b,c\n").delimiter, ';');
  EXPECT_EQ(DetectDialect("\"a;b;c\",d,e\n").delimiter, ',');
}

// Rows of four fields read as NextRow reads them: a record whose quotes run
// over more than one line break and then break the row's shape, or that
// runs past kMaxRecordBytes, is read as its first line, and the next record
// starts on the next line.
TEST(CsvReader, ARowThatAQuoteRunsOnIsCutBackToItsFirstLine) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string>
        rows;            // content, then "/" and the cut: "-" none, "s" shape, "l" length
    std::size_t unread;  // bytes after LastRowEnd, when the text may go on (npos: no row ends)
  };
  // With the seven bytes of 1,2,3," before it, a field of this length takes the record past the
  // limit.
  const std::string huge(kMaxRecordBytes, 'x');
  constexpr std::size_t kNone = std::string_view::npos;
  // In the stray quote case the quotes opened in the first row close at the one before 15, after
  // three line breaks. The record then has five fields instead of four, so it is cut to its first
  // line and the rows after it are read on their own. Two line breaks with exactly four fields are
  // kept whole.
  const Case kCases[] = {
      {"one line break in a note keeps the row whole",
       "1,2,3,\"two\nlines\"\n5,6,7,8\n",
       {"1,2,3,\"two\nlines\"/-", "5,6,7,8/-"},
       0},
      {"three lines and a good shape keep the row whole",
       "1,2,3,\"a\nb\nc\"\n",
       {"1,2,3,\"a\nb\nc\"/-"},
       0},
      {"the last row without a line end", "1,2,3,\"a\nb\nc\"", {"1,2,3,\"a\nb\nc\"/-"}, kNone},
      {"a stray quote swallowing rows that break the shape",
       "1,2,3,\"x\n5,6,7,8\n9,10,11,12\n13,14,\"15\",16\n17,18,19,20\n",
       {"1,2,3,\"x/s", "5,6,7,8/-", "9,10,11,12/-", "13,14,\"15\",16/-", "17,18,19,20/-"},
       0},
      {"a stray quote left open to the end of the text",
       "1,2,3,\"x\n5,6,7,8\n",
       {"1,2,3,\"x/s", "5,6,7,8/-"},
       kNone},
      {"a long quoted field over a line break",
       "1,2,3,\"" + huge + "\n\"\n5,6,7,8\n",
       {"1,2,3,\"" + huge + "/l", "\"/s", "5,6,7,8/-"},
       10},
  };
  const CsvScanner scanner(CsvDialect{',', LineEnd::kLf, false});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A window of three bytes ends in the middle of a row such as 5,6,7,8, so the same rows must
    // come out when records span several windows.
    for (const std::size_t window : {std::size_t{3}, CsvRecords::kWindowBytes}) {
      std::string_view spans[4];
      const bool wanted[4] = {true, true, true, true};
      CsvRecords records(scanner, c.text, wanted, 4, spans, 4, window);
      std::vector<std::string> rows;
      CsvRecord r;
      while (records.Next(r)) {
        const char cut = r.cut == RecordCut::kNone ? '-' : r.cut == RecordCut::kShape ? 's' : 'l';
        rows.push_back(std::string(r.content) + "/" + cut);
      }
      EXPECT_EQ(rows, c.rows);
    }
    // Blocks are cut where the rows end; a record the text ends inside is
    // not cut before its end is known.
    const std::size_t end = scanner.LastRowEnd(c.text, 4);
    EXPECT_EQ(end == kNone ? kNone : c.text.size() - end, c.unread);
  }
}

TEST(CsvReader, FieldValues) {
  struct Case {
    const char* raw;
    bool ok;
    const char* value;
  };
  // Blanks are trimmed outside the quotes and inside them. Values are stricter than records:
  // mid"dle is cut as a normal field, yet has no valid value here.
  const Case kCases[] = {
      {"plain", true, "plain"},
      {"  blanks\t", true, "blanks"},
      {"\"quoted\"", true, "quoted"},
      {" \" inside \" ", true, "inside"},
      {"\"with \"\"quotes\"\"\"", true, "with \"quotes\""},
      {"\"\"", true, ""},
      {"\"a,b\r\nc\"", true, "a,b\r\nc"},
      {"\"open", false, ""},
      {"mid\"dle", false, ""},
      {"\"a\"b", false, ""},
      {"\"a\"b\"", false, ""},
      {"\"", false, ""},
  };
  // One scratch string serves all the cases, so a view into it holds only until the next call;
  // each value is compared before that.
  std::string scratch;
  for (const Case& c : kCases) {
    std::string_view value;
    EXPECT_EQ(FieldValue(c.raw, scratch, value), c.ok) << c.raw;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.raw;
    }
  }
}

TEST(CsvReader, SpreadsheetFieldForms) {
  // Dates become spreadsheet day numbers, counted from 30.12.1899. From 15.03.2023 to 29.02.2024
  // is 351 days, hence 45000 and 45351.
  EXPECT_EQ(ParseDate("15.03.2023"), 45000);
  EXPECT_EQ(ParseDate("29.02.2024"), 45351);
  EXPECT_FALSE(ParseDate("29.02.2023"));
  // The day needs two digits, whereas the hour of a start time may have one.
  EXPECT_FALSE(ParseDate("1.03.2023"));
  EXPECT_FALSE(ParseDate("15.13.2023"));
  // Start times are seconds since midnight: 8 * 3600 = 28800. Seconds may be left out and count as
  // 0, so 23:59 gives 86340.
  EXPECT_EQ(ParseStartTime("8:00:00"), 28800);
  EXPECT_EQ(ParseStartTime("8:00"), 28800);
  EXPECT_EQ(ParseStartTime("23:59"), 86340);
  EXPECT_FALSE(ParseStartTime("24:00"));
  EXPECT_FALSE(ParseStartTime("8:60"));
  EXPECT_FALSE(ParseStartTime(":00"));
  // The flag admits a decimal comma beside the point, which is accepted either way; one number may
  // hold only one mark.
  EXPECT_EQ(ParseZonePrice("1,5", true), 1.5);
  EXPECT_EQ(ParseZonePrice("1.5", true), 1.5);
  EXPECT_FALSE(ParseZonePrice("1,5", false));
  EXPECT_FALSE(ParseZonePrice("1,2,5", true));
  EXPECT_FALSE(ParseZonePrice("1,2.5", true));
  EXPECT_FALSE(ParseZonePrice(",", true));
}

TEST(CsvReader, ZonePricesAreRememberedByTheirText) {
  ZoneMemo memo;
  std::string error;
  // Texts return after others have been read, "1.5" right after "2.5" and again at the end, so a
  // memo that mixed up its entries would give a wrong zone.
  for (const char* zone : {"1.5", "2.5", "1.5", "3.7", "0.1", "9", "2.5", "1.5"}) {
    const std::string_view values[4] = {"45000", "0", "1", zone};
    const auto call = ParseCallValues(values, false, memo, error);
    ASSERT_TRUE(call) << zone;
    EXPECT_EQ(call->zone, std::stod(zone)) << zone;
  }
  // "1.5x" begins with a remembered text, so a match on the prefix alone would let it through.
  const std::string_view bad[4] = {"45000", "0", "1", "1.5x"};
  EXPECT_FALSE(ParseCallValues(bad, false, memo, error));
  EXPECT_EQ(error, "bad zone \"1.5x\"");
}

// Records read through the index must be the scanner's, whatever the window:
// windows that cut a record, that hold none whole, or that end at the text's
// end, in each line end, with blank lines and with and without quotes.
TEST(CsvReader, IndexedRecordsAreTheScannersAtEveryWindow) {
  const std::string kTexts[] = {
      "45000,0,60,1.5\n45001,3600,1,2.5\n",
      "45000;8:00;61;1,5\r\n\r\n45001;9:00;1;2,5\r\n45002;10:00;2;3,7",
      "a\tb\tc\rd\te\tf\r\r",
      "\n\n,,,\n,\n",
      "x," + std::string(300, 'y') + ",z\nshort,1,2\n",
      "one,\"quoted, with a comma\",two\nthree,\"line\nbreak\",four\n",
      "end without a line end",
  };
  // Column 1 is not wanted, so its span is left out of the comparison below.
  const bool wanted[] = {true, false, true, true, true};
  for (const std::string& text : kTexts) {
    const CsvScanner scanner(DetectDialect(text));
    for (const std::size_t window : {std::size_t{1}, std::size_t{2}, std::size_t{7},
                                     std::size_t{64}, CsvRecords::kWindowBytes}) {
      std::string_view indexed_spans[5], scanned_spans[5];
      CsvRecords records(scanner, text, wanted, 5, indexed_spans, 5, window);
      std::string_view rest = text;
      CsvRecord indexed;
      while (records.Next(indexed)) {
        ASSERT_FALSE(rest.empty()) << text;
        // The scanner reads the same record from the remaining text, and its size moves that text
        // on, so both readers advance in step.
        const CsvRecord r = scanner.NextRow(rest, wanted, 5, scanned_spans, 5, true);
        // Equal bytes are not enough: both views must start at the same place in the text, or two
        // identical or empty records could be mistaken for each other.
        EXPECT_EQ(indexed.content.data(), r.content.data()) << text << " window " << window;
        EXPECT_EQ(indexed.content, r.content);
        EXPECT_EQ(indexed.size, r.size);
        EXPECT_EQ(indexed.fields, r.fields);
        EXPECT_EQ(indexed.line_breaks, r.line_breaks);
        EXPECT_EQ(indexed.terminated, r.terminated);
        // Only the spans of fields the record has belong to it; a record of three fields says
        // nothing about the last two.
        for (std::size_t f = 0; f < std::min<std::size_t>(r.fields, 5); ++f) {
          if (!wanted[f]) continue;
          EXPECT_EQ(indexed_spans[f].data(), scanned_spans[f].data());
          EXPECT_EQ(indexed_spans[f], scanned_spans[f]);
        }
        rest.remove_prefix(r.size);
      }
      // Together with the check at the top of the loop this shows that the index gives neither
      // fewer nor more records than the scanner.
      EXPECT_TRUE(rest.empty()) << text << " window " << window;
    }
  }
}

TEST(CostText, TwoDecimalsFromWholeHundredths) {
  struct Case {
    double cost;
    char mark;
    const char* text;
  };
  const Case kCases[] = {
      {2.0, '.', "2.00"},
      {0.12, '.', "0.12"},
      {0.05, ',', "0,05"},
      {0.0, '.', "0.00"},
      {-0.0, '.', "0.00"},
      {-1.5, '.', "-1.50"},
      {100.0, ',', "100,00"},
      {1234567.89, '.', "1234567.89"},
      {9999999999999.99, '.', "9999999999999.99"},
      {1e13, '.', "10000000000000.00"},
      {1e300, '.', nullptr},
      {std::numeric_limits<double>::infinity(), ',', "inf"},
      {std::nan(""), '.', "nan"},
  };
  for (const Case& c : kCases) {
    char out[kCostTextBytes];
    const std::string text(out, WriteCost(c.cost, c.mark, out));
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text) << c.cost;
    } else {
      // 1e300 as a double is not exactly a power of ten, so only the leading digits and the length
      // are checked: 301 digits, the mark and two decimals make 304.
      EXPECT_EQ(text.substr(0, 4), "1000") << c.cost;
      EXPECT_EQ(text.size(), 304u) << c.cost;
    }
  }
  char out[32];
  // The lowest 64-bit value has no positive counterpart in 64 bits, so its digits cannot come from
  // simply negating it.
  EXPECT_EQ(std::string(out, WriteHundredths(INT64_MIN, '.', out)), "-92233720368547758.08");
}

// Totals keep every hundredth of every cost, past 64 bits.
TEST(CostText, TotalsAreExactAndShowEveryDigit) {
  struct Case {
    const char* name;
    std::vector<double> costs;  // as the plug-in returns them
    const char* total;
  };
  // Each 9e16 is 9e18 hundredths and fits in 64 bits, but three of them do not. In the last case
  // the double nearest to the literal is -92233720368547760, so the total is exactly twice that
  // and not -184467440737095516.16.
  const Case kCases[] = {
      {"nothing", {}, "0.00"},
      {"small costs", {2.0, 0.05, 1234567.89}, "1234569.94"},
      {"1E12 a minute: one, ten and a hundred minutes", {1e12, 1e13, 1e14}, "111000000000000.00"},
      {"costs beyond 2^63 hundredths together", {9e16, 9e16, 9e16}, "270000000000000000.00"},
      {"negative costs", {-1.5, 1.0, -1e14}, "-100000000000000.50"},
      {"a sum back to zero", {-0.01, 0.01}, "0.00"},
      {"the most negative cost the arithmetic gives, twice",
       {-92233720368547758.08, -92233720368547758.08},
       "-184467440737095520.00"},
  };
  for (const Case& c : kCases) {
    HundredthsSum sum;
    for (const double cost : c.costs) {
      std::int64_t hundredths = 0;
      // A cost that does not convert to 64-bit hundredths joins the sum through its written text
      // instead. That text uses a comma here while the total uses a point, so AddText must read
      // either mark.
      if (CostHundredths(cost, hundredths)) {
        sum.Add(hundredths);
      } else {
        char out[kCostTextBytes];
        EXPECT_TRUE(sum.AddText(std::string_view(out, WriteCost(cost, ',', out)))) << c.name;
      }
    }
    EXPECT_EQ(sum.Text('.'), c.total) << c.name;
  }
  HundredthsSum sum;
  // Text without exactly two decimals is refused just like inf and nan, and a refused text leaves
  // the sum at zero.
  for (const char* text : {"inf", "nan", "1.5", "12345"}) EXPECT_FALSE(sum.AddText(text)) << text;
  EXPECT_EQ(sum.Text(','), "0,00");
}

}  // namespace
}  // namespace zp::tool

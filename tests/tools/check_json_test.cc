/*
 * Tests the settings check's reports through a small strict JSON parser of their own. JsonReader
 * walks the text once by recursive descent, sharing one read position among its methods, and
 * yields a tree of Json values that owns its strings. Its own test comes first, because the later
 * tests rely on it to refuse malformed text. JsonWriter is then read back value by value, and
 * after it FormatCheckJson is run on settings given as text, file or folder and its members
 * compared with the CheckReport or with literal values. A seeded random run ends with the same
 * parse.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/text_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/utf16_bytes.h"
#include "tools/zonepricer/check/check_command.h"
#include "tools/zonepricer/check/check_report.h"
#include "tools/zonepricer/check/check_text.h"
#include "tools/zonepricer/check/json_writer.h"

namespace zp::tool {
namespace {

using namespace std::string_view_literals;

// A strict JSON reader, so that the documents are checked by parsing them
// back rather than by comparing text.
struct Json {
  // The type starts as kNull, so a default-built Json already stands for null. Only the field that
  // matches the type carries a value; the others keep their defaults, so a test that cares about
  // the kind must check the type as well.
  enum Type { kNull, kBool, kNumber, kString, kArray, kObject } type = kNull;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> items;
  // Members keep the order and the duplicates of the text. With a repeated name, the lookup below
  // finds the first one.
  std::vector<std::pair<std::string, Json>> members;

  // A missing name is recorded as a non-fatal failure and answered with a shared null value.
  // Chains such as d["day"]["periods"][0] can therefore go on: each further step fails in turn
  // instead of reading outside a container.
  const Json& operator[](std::string_view key) const {
    for (const auto& [name, value] : members) {
      if (name == key) return value;
    }
    ADD_FAILURE() << "no member " << key;
    static const Json kNullValue;
    return kNullValue;
  }
  // The same rule as for names: an index past the end, or any index into a value that is no array,
  // fails the test and gives null.
  const Json& operator[](std::size_t i) const {
    if (i < items.size()) return items[i];
    ADD_FAILURE() << "no item " << i;
    static const Json kNullValue;
    return kNullValue;
  }
  // Asks without recording a failure, which the tests need where a member is expected to be
  // absent.
  bool Has(std::string_view key) const {
    for (const auto& member : members) {
      if (member.first == key) return true;
    }
    return false;
  }
};

// A key's entry in the report's "keys", listed in LoadedKey's order.
const Json& KeyIn(const Json& keys, LoadedKey key) { return keys[static_cast<std::size_t>(key)]; }

// Each reading method starts at pos_, moves it past what it accepted and returns false on the
// first error. There is no backing out: a false travels up to Document, which drops the
// half-filled tree.
class JsonReader {
 public:
  // Only a view is kept, so the text must outlive the reader. The finished tree holds copies and
  // does not depend on the text.
  explicit JsonReader(std::string_view text) : text_(text) {}

  // The one value the whole text holds, or nullopt for anything that is not
  // exactly one JSON document.
  std::optional<Json> Document() {
    Json value;
    if (!Value(value, 0)) return std::nullopt;
    // Blanks may follow the value, but nothing else may. "[1] [2]" reads its first array and fails
    // here, because the position is not at the end.
    Blanks();
    if (pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  // These four are the only characters JSON allows as blanks, so form feeds and other spaces are
  // left in place and make the parse fail.
  void Blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }

  // Moves the position only on a match, so a caller can try one word after another. Near the end
  // substr gives a shorter piece, which cannot equal the word.
  bool Literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // The first character after the blanks decides what is read. The `out` passed in must be freshly
  // built, since the null case leaves its type untouched.
  bool Value(Json& out, int depth) {
    // The outermost value has depth 0 and each bracket adds one, so depth 64 is still read and 65
    // refused. This bounds the recursion, and with it the stack, on deeply nested input.
    if (depth > 64) return false;
    Blanks();
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '{') return Object(out, depth);
    if (c == '[') return Array(out, depth);
    if (c == '"') {
      out.type = Json::kString;
      return String(out.string);
    }
    if (Literal("null")) return true;
    if (Literal("true") || Literal("false")) {
      out.type = Json::kBool;
      // The position is just past the word here, so the last two letters are behind it: "ue" for
      // true, "se" for false.
      out.boolean = text_[pos_ - 1] == 'e' && text_[pos_ - 2] == 'u';  // "true", not "false"
      return true;
    }
    // Whatever is left must be a number. Inputs such as nan or 'x' end up here and fail because no
    // digit follows.
    out.type = Json::kNumber;
    return Number(out.number);
  }

  // The items of an object or an array, from its opening bracket to `close`,
  // separated by commas; `item` reads one.
  template <typename ReadItem>
  bool Items(std::string_view close, ReadItem item) {
    // The caller has already seen the opening bracket, so it is skipped without a test.
    ++pos_;
    Blanks();
    // An empty object or array is accepted only at this point. After a comma the loop goes
    // straight to the next item, so "[1,]" fails: the item reader meets ']' and finds no number.
    if (Literal(close)) return true;
    for (;;) {
      if (!item()) return false;
      Blanks();
      if (Literal(close)) return true;
      if (!Literal(",")) return false;
    }
  }

  bool Object(Json& out, int depth) {
    out.type = Json::kObject;
    return Items("}", [&] {
      Blanks();
      std::string name;
      // String skips its first byte unseen, so the quote must be checked before the call. This is
      // where {a:1} is refused.
      if (pos_ >= text_.size() || text_[pos_] != '"' || !String(name)) return false;
      Blanks();
      if (!Literal(":")) return false;
      Json value;
      // The nested value gets the depth plus one; without the increase the limit in Value would
      // not bound anything.
      if (!Value(value, depth + 1)) return false;
      out.members.emplace_back(std::move(name), std::move(value));
      return true;
    });
  }

  bool Array(Json& out, int depth) {
    out.type = Json::kArray;
    return Items("]", [&] {
      Json value;
      if (!Value(value, depth + 1)) return false;
      out.items.push_back(std::move(value));
      return true;
    });
  }

  // This member hides the namespace's function of the same name inside the class, hence the
  // qualified call.
  static void AppendUtf8(std::uint32_t cp, std::string& out) {
    zp::AppendUtf8(out, static_cast<char32_t>(cp));
  }

  // Reads exactly four hex digits. from_chars stops at the first character that is no digit, so
  // comparing its end pointer with the fourth position refuses "00g1", where it stops after two.
  bool Hex4(std::uint32_t& out) {
    if (pos_ + 4 > text_.size()) return false;
    const auto r = std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, out, 16);
    if (r.ptr != text_.data() + pos_ + 4) return false;
    pos_ += 4;
    return true;
  }

  // Expects the position on the opening quote and an empty `out`, to which the decoded bytes are
  // appended.
  bool String(std::string& out) {
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) return false;
      // The unsigned type matters for the control test below: as a signed char, a byte such as
      // 0xD0 would be negative and count as less than 0x20.
      const unsigned char c = static_cast<unsigned char>(text_[pos_++]);
      // Raw bytes are copied as they come and checked once at the closing quote, so a lone 0xC3 is
      // refused here.
      if (c == '"') return IsValidUtf8(out);
      if (c < 0x20) return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char e = text_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00) {
            std::uint32_t low = 0;
            // A high surrogate means nothing alone: a second escape holding a low one must follow
            // at once, or the document is refused.
            if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            return false;
          }
          AppendUtf8(cp, out);
          break;
        }
        default:
          // JSON knows no other escapes, so "\x41" is an error and not the letter A.
          return false;
      }
    }
  }

  // Walks the JSON number grammar first and converts afterwards, because from_chars alone would
  // also take forms that JSON forbids, such as "01" or "nan".
  bool Number(double& out) {
    const std::size_t start = pos_;
    // Returns how many digits it passed, so that each place which needs at least one can test for
    // zero.
    auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    Literal("-");
    // A leading zero stands alone. In "01" the number ends after the 0, and the 1 left over makes
    // Document or the enclosing list fail.
    if (Literal("0")) {
    } else if (digits() == 0) {
      return false;
    }
    if (Literal(".") && digits() == 0) return false;
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      // At most one sign is taken: a minus is tried only when there was no plus.
      if (!Literal("+")) Literal("-");
      if (digits() == 0) return false;
    }
    // from_chars ignores the locale, so '.' is the decimal point whatever locale the test runs
    // under. It must stop exactly where the grammar did.
    const auto r = std::from_chars(text_.data() + start, text_.data() + pos_, out);
    return r.ptr == text_.data() + pos_;
  }

  std::string_view text_;
  // The next unread byte; it equals the text's size once all is read and does not go beyond it.
  std::size_t pos_ = 0;
};

std::optional<Json> Parse(std::string_view text) { return JsonReader(text).Document(); }

// Each bad text breaks one rule of the reader. Were one accepted, the later tests that only ask
// whether a document parses would prove less than they seem to.
TEST(JsonReader, RejectsWhatIsNotJson) {
  for (std::string_view bad :
       {"", "{", "[1,]", "{\"a\":1,}", "{a:1}", "'x'", "\"\x01\"", "01", "1.", "-", "nan",
        "[1] [2]", "\"\\x41\"", "\"\\ud800\"", "\"\xC3\""}) {
    EXPECT_FALSE(Parse(bad).has_value()) << bad;
  }
  EXPECT_TRUE(Parse(" {\"a\": [1, -0.5e+2, true, null, \"\\u00e9\\n\"]} ").has_value());
}

TEST(JsonWriter, WritesDocumentsThatReadBack) {
  // The length 5 is given because the constructor would otherwise stop at the NUL; it counts the
  // NUL, the blank and "end".
  const std::string tricky = "quote \" backslash \\ tab \t nul " + std::string("\0 end", 5);
  JsonWriter json;
  json.BeginObject();
  json.Key("text");
  json.String(tricky);
  json.Key("cyrillic");
  json.String("\xD0\x96");
  json.Key("bytes");
  // The literal is split because a hex escape takes all the hex digits after it, and "b" is one:
  // "\xFFb" would be a single, too large escape.
  json.String(
      "a\xC3\xEE\xFF"
      "b");
  json.Key("control");
  // The reader refuses raw bytes below 0x20, so reading these back shows that the writer escaped
  // the first two.
  json.String("\x01\x1F\x7F");
  json.Key("numbers");
  json.BeginArray();
  json.Number(0.1);
  json.Number(-0.0);
  json.Number(1e300);
  // JSON has no form for infinity or NaN; both are expected back as null, which keeps the document
  // valid and the positions of the other items unchanged.
  json.Number(std::numeric_limits<double>::infinity());
  json.Number(std::nan(""));
  json.Integer(-2147483648LL);
  json.EndArray();
  json.Key("empty_object");
  json.BeginObject();
  json.EndObject();
  json.Key("empty_array");
  json.BeginArray();
  json.EndArray();
  json.Key("flags");
  json.BeginArray();
  json.Bool(true);
  json.Bool(false);
  json.Null();
  json.EndArray();
  json.EndObject();

  const auto doc = Parse(json.text());
  ASSERT_TRUE(doc.has_value()) << json.text();
  const Json& d = *doc;
  EXPECT_EQ(d["text"].string, tricky);
  EXPECT_EQ(d["cyrillic"].string, "\xD0\x96");
  // Bytes that are no UTF-8 each become U+FFFD; the document stays valid.
  EXPECT_EQ(d["bytes"].string,
            "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(d["control"].string, "\x01\x1F\x7F");
  const Json& n = d["numbers"];
  ASSERT_EQ(n.items.size(), 6u);
  // Exact equality is meant: the writer has to give enough digits for 0.1 to read back as the same
  // double.
  EXPECT_EQ(n[0].number, 0.1);
  // -0.0 compares equal to 0.0, so only the sign bit shows whether the minus survived.
  EXPECT_TRUE(std::signbit(n[1].number));
  EXPECT_EQ(n[2].number, 1e300);
  EXPECT_EQ(n[3].type, Json::kNull);
  EXPECT_EQ(n[4].type, Json::kNull);
  EXPECT_EQ(n[5].number, -2147483648.0);
  EXPECT_EQ(d["empty_object"].type, Json::kObject);
  EXPECT_TRUE(d["empty_object"].members.empty());
  EXPECT_EQ(d["empty_array"].type, Json::kArray);
  EXPECT_TRUE(d["flags"][0].boolean);
  EXPECT_FALSE(d["flags"][1].boolean);
  EXPECT_EQ(d["flags"][2].type, Json::kNull);
}

std::string ReadData(const std::string& path) { return zp::test::ReadFile(path); }

// Compares the JSON with the report it was made from where a field is copied, and with literal
// values where the settings file fixes the result.
TEST(FormatCheckJson, HoldsTheReportAndTheDay) {
  const CheckReport report =
      CheckSettingsText(ReadData(std::string(ZP_TEST_DATA_DIR) + "/basic.ini"), '.');
  const std::string text = FormatCheckJson(report);
  ASSERT_EQ(text.back(), '\n');
  const auto doc = Parse(text);
  ASSERT_TRUE(doc.has_value()) << text;
  const Json& d = *doc;
  EXPECT_EQ(d["status"].string, "ok");
  EXPECT_EQ(d["exit_status"].number, 0);
  EXPECT_EQ(d["decimal_separator"].string, ".");
  EXPECT_TRUE(d["warnings"].items.empty());

  const Json& keys = d["keys"];
  // The count is asserted first, since KeyIn uses a LoadedKey as a plain index into this array.
  ASSERT_EQ(keys.items.size(), 16u);
  // Checking section and name at each index pins the order of the entries to the order of
  // LoadedKey. If the two drifted apart, KeyIn would return another key's entry.
  for (LoadedKey k : kAllLoadedKeys) {
    SCOPED_TRACE(report.keys[k].reading.key);
    EXPECT_EQ(KeyIn(keys, k)["section"].string, report.keys[k].reading.section);
    EXPECT_EQ(KeyIn(keys, k)["key"].string, report.keys[k].reading.key);
    EXPECT_EQ(KeyIn(keys, k)["outcome"].string, "read");
    EXPECT_EQ(KeyIn(keys, k)["line"].number, static_cast<double>(report.keys[k].line));
  }
  // A Windows-1251 title: exact in hex, and decoded as the dialogs show it.
  EXPECT_EQ(KeyIn(keys, LoadedKey::kCol1label)["value_hex"].string, "c3eef0eee4");
  // Two hex digits for each stored byte: the five letters of the title are five bytes in
  // Windows-1251.
  EXPECT_EQ(KeyIn(keys, LoadedKey::kCol1label)["found_hex"].string, "c3eef0eee4");
  EXPECT_EQ(KeyIn(keys, LoadedKey::kCol1label)["shown"].string, "Город");
  EXPECT_EQ(KeyIn(keys, LoadedKey::kCol2label)["shown"].string, "Межгород");
  EXPECT_FALSE(KeyIn(keys, LoadedKey::kTimeBoundary1).Has("shown")) << "only titles are text";
  EXPECT_FALSE(d["utf8_bom"].boolean);
  // The same kind of title bytes under a UTF-8 mark: they are no valid UTF-8, so each of the three
  // shows as U+FFFD, while the hex still gives them exactly.
  const auto marked = Parse(FormatCheckJson(
      CheckSettingsText("\xEF\xBB\xBF[Parameters]\nCol1label=\xC3\xEE\xF0\n", '.')));
  ASSERT_TRUE(marked.has_value());
  EXPECT_TRUE((*marked)["utf8_bom"].boolean);
  EXPECT_EQ(KeyIn((*marked)["keys"], LoadedKey::kCol1label)["shown"].string, "\uFFFD\uFFFD\uFFFD")
      << "UTF-8, as marked";
  EXPECT_EQ(KeyIn((*marked)["keys"], LoadedKey::kCol1label)["value_hex"].string, "c3eef0");
  EXPECT_EQ(KeyIn(keys, LoadedKey::kTimeBoundary1)["key"].string, "TimeBoundary1");
  EXPECT_EQ(KeyIn(keys, LoadedKey::kTimeBoundary1)["value"].number, 8);
  // "found" is the text as written and "value" the number read from it; a numeric key has no hex
  // form.
  EXPECT_EQ(KeyIn(keys, LoadedKey::kTimeBoundary1)["found"].string, "8");
  EXPECT_FALSE(KeyIn(keys, LoadedKey::kTimeBoundary1).Has("found_hex"));
  EXPECT_EQ(KeyIn(keys, LoadedKey::kArea1MarkPrice)["value"].number, 1.5);
  EXPECT_EQ(KeyIn(keys, LoadedKey::kRoundPeriod)["value"].number, 60);

  const Json& day = d["day"];
  EXPECT_EQ(day["zone_marks"][0].number, 1.5);
  EXPECT_EQ(day["zone_marks"][1].number, 2.5);
  // Seconds are hours times 3600, so 08:00 is 28800. The third period runs over midnight: its
  // start, 82800, is larger than its end.
  const struct {
    const char* from;
    const char* to;
    double from_seconds, to_seconds, price1, price2;
  } kPeriods[] = {{"08:00", "20:00", 28800, 72000, 1, 3},
                  {"20:00", "23:00", 72000, 82800, 0.8, 2.4},
                  {"23:00", "08:00", 82800, 28800, 0.6, 1.8}};
  ASSERT_EQ(day["periods"].items.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p + 1);
    const Json& period = day["periods"][p];
    EXPECT_EQ(period["period"].number, p + 1);
    // One range even for the period over midnight, which is not split into an evening and a
    // morning part.
    ASSERT_EQ(period["hours"].items.size(), 1u);
    EXPECT_EQ(period["hours"][0]["from"].string, kPeriods[p].from);
    EXPECT_EQ(period["hours"][0]["to"].string, kPeriods[p].to);
    EXPECT_EQ(period["hours"][0]["from_seconds"].number, kPeriods[p].from_seconds);
    EXPECT_EQ(period["hours"][0]["to_seconds"].number, kPeriods[p].to_seconds);
    EXPECT_EQ(period["prices"][0].number, kPeriods[p].price1);
    EXPECT_EQ(period["prices"][1].number, kPeriods[p].price2);
  }
  EXPECT_EQ(day["weekend"]["prices"][0].number, 0.5);
  EXPECT_EQ(day["weekend"]["prices"][1].number, 1.25);
}

// Every encoding the check names, with the title it reads from it and what
// it warns about the file's bytes (an odd UTF-16 byte, lone surrogates).
TEST(FormatCheckJson, NamesTheFilesEncoding) {
  constexpr std::u16string_view kText = u"[Parameters]\r\nCol1label=Город\r\n";
  struct Row {
    const char* name;
    std::string bytes;
    const char* encoding;
    bool utf8_bom;
    const char* shown;
    std::vector<std::string> warnings;  // "kind line"
  } rows[] = {
      {"ASCII", "[Parameters]\nCol1label=City\n", "single-byte", false, "City", {}},
      {"Windows-1251",
       "[Parameters]\nCol1label=\xC3\xEE\xF0\xEE\xE4\n",
       "single-byte",
       false,
       "Город",
       {}},
      {"UTF-8", "[Parameters]\nCol1label=Город\n", "utf-8", false, "Город", {}},
      {"UTF-8 with a mark",
       "\xEF\xBB\xBF[Parameters]\nCol1label=Город\n",
       "utf-8-bom",
       true,
       "Город",
       {}},
      {"UTF-16 LE",
       test::Utf16Le(u"\uFEFF" + std::u16string(kText)),
       "utf-16le",
       false,
       "Город",
       {}},
      {"UTF-16 BE",
       test::Utf16Be(u"\uFEFF" + std::u16string(kText)),
       "utf-16be",
       false,
       "Город",
       {}},
      {"UTF-16 LE, an odd byte count",
       test::Utf16Le(u"\uFEFF" + std::u16string(kText)) + "\n",
       "utf-16le",
       false,
       "Город",
       {"odd_byte_count 0"}},
      {"UTF-16 LE without a mark",
       test::Utf16Le(kText),
       "single-byte",
       false,
       "?",
       {"utf16_without_mark 0"}},
      {"UTF-16 BE, lone surrogates",
       test::Utf16Be(u"\uFEFF[Parameters]\r\nCol1label=Го\xD800\r\nCol2label=\xDC00\xDC00\r\n"),
       "utf-16be",
       false,
       "Го\uFFFD\uFFFD\uFFFD",
       {"lone_surrogate 2", "lone_surrogate 3"}},
  };
  // Both reports are made from one CheckReport, so a difference between the JSON and the text lies
  // in the formatting.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CheckReport report = CheckSettingsText(row.bytes, '.');
    const auto doc = Parse(FormatCheckJson(report));
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ((*doc)["encoding"].string, row.encoding);
    EXPECT_EQ((*doc)["utf8_bom"].boolean, row.utf8_bom);
    EXPECT_EQ(KeyIn((*doc)["keys"], LoadedKey::kCol1label)["shown"].string, row.shown);
    std::vector<std::string> warnings;
    for (const Json& w : (*doc)["warnings"].items) {
      // The file holds no tariff: only what it says of the bytes counts here.
      if (w["kind"].string != "odd_byte_count" && w["kind"].string != "lone_surrogate" &&
          w["kind"].string != "utf16_without_mark") {
        continue;
      }
      // A null line means that the warning concerns no single line; it becomes 0 here to match the
      // "kind line" strings of the table.
      const int line = w["line"].type == Json::kNull ? 0 : static_cast<int>(w["line"].number);
      warnings.push_back(w["kind"].string + " " + std::to_string(line));
    }
    EXPECT_EQ(warnings, row.warnings);
    const std::string text = FormatCheckText(report);
    EXPECT_NE(text.find("Encoding: " + std::string(row.encoding) + " ("), std::string::npos);
    // Both sides are booleans: the phrase must be absent exactly when the title shown is "?", the
    // default that remains when no key was read.
    EXPECT_EQ(text.find("the plug-in reads it.") == std::string::npos, row.shown[0] == '?')
        << "a file it reads no key from is never said to be read";
  }
}

TEST(FormatCheckJson, WarningsAndKeysAsTheReportHasThem) {
  const CheckReport report = CheckSettingsText(
      "[Parameters]\nCol1label=\"\x01\"\nRoundPeriod=0\nTimeBoundary1=25\n"
      "[Area1]\nMarkPrice=1,5\nPrice 1=2\n[Area2]\nMarkPrice=2\n",
      '.');
  const auto doc = Parse(FormatCheckJson(report));
  ASSERT_TRUE(doc.has_value());
  const Json& d = *doc;
  EXPECT_EQ(d["exit_status"].number, 1);
  const Json& warnings = d["warnings"];
  // Equal sizes let the loop compare the two lists index by index, which also pins the order.
  ASSERT_EQ(warnings.items.size(), report.warnings.size());
  std::vector<std::string> kinds;
  for (std::size_t i = 0; i < report.warnings.size(); ++i) {
    const CheckWarning& w = report.warnings[i];
    EXPECT_EQ(warnings[i]["subject"].string, w.subject);
    EXPECT_EQ(warnings[i]["message"].string, w.message);
    if (w.line == 0) {
      EXPECT_EQ(warnings[i]["line"].type, Json::kNull);
    } else {
      EXPECT_EQ(warnings[i]["line"].number, static_cast<double>(w.line));
    }
    kinds.push_back(warnings[i]["kind"].string);
  }
  const std::vector<std::string> expected = {"other_separator", "replaced_value", "zero_mark",
                                             "boundary_range",  "boundary_order", "misspelled_key"};
  EXPECT_EQ(kinds, expected);

  const Json& keys = d["keys"];
  EXPECT_EQ(KeyIn(keys, LoadedKey::kCol1label)["value"].string,
            "\x01");  // control characters survive the escaping
  EXPECT_EQ(KeyIn(keys, LoadedKey::kCol2label)["outcome"].string, "missing");
  // A missing key has null for what was found, while an unreadable one below keeps its text beside
  // the default that is used.
  EXPECT_EQ(KeyIn(keys, LoadedKey::kCol2label)["found"].type, Json::kNull);
  EXPECT_EQ(KeyIn(keys, LoadedKey::kCol2label)["line"].type, Json::kNull);
  EXPECT_EQ(KeyIn(keys, LoadedKey::kArea1MarkPrice)["outcome"].string, "unreadable");
  EXPECT_EQ(KeyIn(keys, LoadedKey::kArea1MarkPrice)["found"].string, "1,5");
  EXPECT_EQ(KeyIn(keys, LoadedKey::kArea1MarkPrice)["value"].number, 0);
  EXPECT_EQ(KeyIn(keys, LoadedKey::kRoundPeriod)["outcome"].string, "replaced");
  EXPECT_EQ(KeyIn(keys, LoadedKey::kRoundPeriod)["found"].string, "0");
  EXPECT_EQ(KeyIn(keys, LoadedKey::kRoundPeriod)["value"].number, 60);
  // TimeBoundary1 25: S1 lies beyond the day, so period 1 is empty.
  EXPECT_TRUE(d["day"]["periods"][0]["hours"].items.empty());
}

TEST(FormatCheckJson, HolidaysAndWorkdays) {
  // 2027 is the first of the two years for which a yearly date gets its weekdays; giving it keeps
  // the result independent of the day the test runs.
  const auto doc = Parse(FormatCheckJson(CheckSettingsText(
      "[Holidays]\nDays=08.03, 29.02,31.02\nDays1=31.12.2026\nWorkdays=01.11.2025,15.03.2023\n",
      '.', 2027)));
  ASSERT_TRUE(doc.has_value());
  const Json& holidays = (*doc)["holidays"];
  ASSERT_EQ(holidays.items.size(), 3u) << "31.02 does not read";
  EXPECT_EQ(holidays[0]["date"].string, "08.03");
  EXPECT_EQ(holidays[0]["key"].string, "Days");
  EXPECT_EQ(holidays[0]["line"].number, 2);
  EXPECT_TRUE(holidays[0]["every_year"].boolean);
  EXPECT_EQ(holidays[0]["month"].number, 3);
  EXPECT_EQ(holidays[0]["day"].number, 8);
  ASSERT_EQ(holidays[0]["weekdays"].items.size(), 2u);
  EXPECT_EQ(holidays[0]["weekdays"][0]["year"].number, 2027);
  EXPECT_EQ(holidays[0]["weekdays"][0]["weekday"].string, "Monday");
  EXPECT_FALSE(holidays[0]["weekdays"][0]["weekend"].boolean);
  // The second entry is for 2028: 8 March moves on by two weekdays, Monday to Wednesday, because
  // 29 February 2028 lies between them.
  EXPECT_EQ(holidays[0]["weekdays"][1]["weekday"].string, "Wednesday");
  // The entry for a year without the date stays in the list with a null weekday, so index 1 is
  // still 2028.
  EXPECT_EQ(holidays[1]["weekdays"][0]["weekday"].type, Json::kNull) << "no 29.02 in 2027";
  EXPECT_EQ(holidays[1]["weekdays"][1]["weekday"].string, "Tuesday");
  EXPECT_EQ(holidays[2]["key"].string, "Days1");
  EXPECT_FALSE(holidays[2]["every_year"].boolean);
  // A date with its own year has just that one weekday entry.
  ASSERT_EQ(holidays[2]["weekdays"].items.size(), 1u);
  EXPECT_EQ(holidays[2]["weekdays"][0]["year"].number, 2026);
  const Json& workdays = (*doc)["workdays"];
  ASSERT_EQ(workdays.items.size(), 2u);
  EXPECT_EQ(workdays[0]["weekdays"][0]["weekday"].string, "Saturday");
  EXPECT_TRUE(workdays[0]["weekdays"][0]["weekend"].boolean);
  EXPECT_EQ(workdays[1]["weekdays"][0]["weekday"].string, "Wednesday");
  std::vector<std::string> kinds;
  for (const Json& w : (*doc)["warnings"].items) kinds.push_back(w["kind"].string);
  // The two zero marks and the boundary warning come from the tariff keys this small file leaves
  // out; the last two concern the calendar.
  EXPECT_EQ(kinds, (std::vector<std::string>{"zero_mark", "zero_mark", "boundary_order",
                                             "holiday_unreadable", "workday_on_weekday"}));
}

TEST(FormatCheckJson, NoCalendarGivesEmptyLists) {
  const auto doc = Parse(FormatCheckJson(CheckSettingsText("[Area1]\nMarkPrice=1\n", '.')));
  ASSERT_TRUE(doc.has_value());
  // The list is present and empty, so a consumer can loop over it without first asking whether the
  // member exists.
  EXPECT_EQ((*doc)["holidays"].type, Json::kArray);
  EXPECT_TRUE((*doc)["holidays"].items.empty());
  EXPECT_TRUE((*doc)["workdays"].items.empty());
}

// Whatever bytes the file holds, every warning is one line a terminal shows
// as it is, and both reports stay well formed.
TEST(CheckReports, AnyTextGivesCleanReports) {
  // The pieces mix syntax characters, parts of real names, control bytes and broken UTF-8, so that
  // random joins often come close to valid settings. The NUL piece needs its explicit length, or
  // the view would be empty.
  static const std::string_view kPieces[] = {"[",
                                             "]",
                                             "=",
                                             "\n",
                                             "\r",
                                             " ",
                                             "\t",
                                             ";",
                                             "#",
                                             "\"",
                                             "'",
                                             "Area",
                                             "1",
                                             "2",
                                             "Parameters",
                                             "Price",
                                             "MarkPrice",
                                             "WE",
                                             "TimeBoundary",
                                             "Col1label",
                                             "RoundPeriod",
                                             ",",
                                             ".",
                                             "-",
                                             "5",
                                             "$",
                                             std::string_view("\0", 1),
                                             "\x1B[31m",
                                             "\xC2\x9B",
                                             "\xD0\x96",
                                             "\xFF",
                                             "\xC3"};
  // A fixed seed gives the same texts on each run, so the round number in a failure message is
  // enough to find the input again.
  std::mt19937 rng(20240603);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Zero pieces are possible, so an empty file is among the inputs.
    const int pieces = static_cast<int>(rng() % 80);
    for (int i = 0; i < pieces; ++i) text += kPieces[rng() % std::size(kPieces)];
    const std::string context = "round " + std::to_string(round);
    const CheckReport report = CheckSettingsText(text, rng() % 2 ? '.' : ',');
    for (const CheckWarning& w : report.warnings) {
      const std::string line = FormatCheckWarning(w);
      ASSERT_TRUE(IsValidUtf8(line)) << context << ": " << line;
      // The loop variable is unsigned so that the bytes of multi-byte characters pass the lower
      // bound instead of counting as negative.
      for (unsigned char c : line) {
        ASSERT_TRUE(c >= 0x20 && c != 0x7F) << context << ": " << line;
      }
      // U+009B is a control character whose two UTF-8 bytes both lie above 0x7F, so neither of the
      // checks above would notice it.
      ASSERT_EQ(line.find("\xC2\x9B"), std::string::npos) << context << ": " << line;
    }
    const std::string rendered = FormatCheckText(report);
    ASSERT_TRUE(IsValidUtf8(rendered)) << context;
    for (unsigned char c : rendered) ASSERT_TRUE(c >= 0x20 || c == '\n') << context;
    ASSERT_TRUE(Parse(FormatCheckJson(report)).has_value()) << context;
  }
}

TEST(FormatCheckJson, FileThatCannotBeRead) {
  zp::test::TempFolder dir;
  const CheckReport report = CheckSettingsFolder(dir.File("absent"));
  const auto doc = Parse(FormatCheckJson(report));
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ((*doc)["status"].string, "missing");
  // Status 2 sets a file that could not be read apart from 0 for no warnings and 1 for warnings.
  EXPECT_EQ((*doc)["exit_status"].number, 2);
  EXPECT_EQ((*doc)["file"].string, dir.File("absent") + "/ZonePricer.ini");
  EXPECT_TRUE((*doc)["warnings"].items.empty());
  // The keys are still listed with the defaults in use; the first is a title, whose default is
  // "?".
  EXPECT_EQ((*doc)["keys"][0]["value"].string, "?");
}

}  // namespace
}  // namespace zp::tool

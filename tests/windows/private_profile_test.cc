// Our INI reader against the system's own private-profile functions
// (GetPrivateProfileStringA, here Wine's) on tricky settings files: for every
// section and key the system lists, and for the keys the plug-in asks for in
// several spellings, both must give the same answer.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "settings/file_encoding.h"
#include "settings/ini_text.h"
#include "settings/text_bytes.h"
#include "tests/support/loaded_ini_keys.h"
#include "tests/support/utf16_bytes.h"
#include "tests/windows/win32_test_support.h"

namespace zp::test {
namespace {

using namespace std::string_literals;

struct TrickyFile {
  const char* name;
  std::string text;
};

// What the private-profile functions are known to treat in their own way.
// Only ASCII after a byte-order mark: the system converts such a file's text
// to the ANSI code page, which a reader of bytes cannot do.
const TrickyFile kTrickyFiles[] = {
    {"case of names", "[Area1]\r\nMarkPrice=1.5\r\nprice1=2\r\n[AREA2]\r\nMARKPRICE=2.5\r\n"},
    {"blanks around names and values",
     "  [Area1]  \r\n \t MarkPrice \t = \t 1.5 \t \r\n\fPrice1\v=\v2\f\r\nPriceWE= v w \r\n"
     "Price2=\xA0"
     "0.5\xA0\r\nMark Price=7\r\n"},
    {"blanks inside a header", "[ Area1 ]\r\nMarkPrice=1\r\n[Area2] ; note\r\nMarkPrice=2\r\n"},
    {"a header without its bracket",
     "[Area1]\r\nMarkPrice=1\r\n[Area2\r\nPrice1=3\r\n[Parameters]\r\nRoundPeriod=30\r\n"},
    {"brackets inside a header", "[a]b]\r\nk=1\r\n[[c]\r\nk=2\r\n[]\r\nk=3\r\n"},
    {"quotes",
     "[Q]\r\na=\"v\"\r\nb='v'\r\nc=\" v \"\r\nd=\"v'\r\ne=\"v\r\nf=v\"\r\ng=\"\r\nh=\"\"\r\n"
     "i=\"\"v\"\"\r\nj= \"1.5\" \r\nk='\r\nl=''\r\n"},
    {"comment-like lines",
     "[Area1]\r\n;MarkPrice=9\r\n#Price1=9\r\nMarkPrice=1.5 ; zone 1\r\nPrice1=a=b\r\n"
     "just a word\r\nPrice2\r\n; note\r\n"},
    {"a key line without '=' before the same key", "[S]\r\nk\r\nk=1\r\n"},
    {"duplicates",
     "[Area1]\r\nMarkPrice=1\r\nMarkPrice=2\r\n[Area2]\r\nPrice1=3\r\n[AREA1]\r\nMarkPrice=4\r\n"
     "Price3=5\r\n"},
    {"keys before the first header", "MarkPrice=1\r\n=5\r\n[Area1]\r\nPrice1=2\r\n=6\r\n"},
    {"empty values", "[Parameters]\r\nCol1label=\r\nCol2label=   \r\nRoundPeriod=\r\n"},
    {"line ends of every kind",
     "[Area1]\nMarkPrice=1\rPrice1=2\r\nPrice2=3\n\r\n\n[Area2]\rMarkPrice=4\r\rPrice1=5"},
    {"no final line break", "[Area1]\r\nMarkPrice=1.5"},
    {"a NUL byte in a value", "[Area1]\r\nMarkPrice=0.8\0junk\r\nPrice1=1 \0 2\r\n"s},
    {"a NUL byte in a key", "[Area1]\r\nMark\0Price=1\r\n"s},
    {"a UTF-8 byte-order mark", "\xEF\xBB\xBF[Area1]\r\nMarkPrice=1.5\r\n"},
    {"Windows-1251 titles",
     "[Parameters]\r\nCol1label=\xD6\xE5\xED\xE0 1\r\nCol2label=\xC3\xEE\xF0\xEE\xE4\r\n"},
    {"a long title", "[Parameters]\r\nCol1label=" + std::string(300, 'x') +
                         "\r\nCol2label=" + std::string(3000, 'y') + "\r\n"},
    {"tabs and SUB as blanks", "[S]\r\n\x1Ak\x1A=\x1Av\x1A\r\n\tt\t=\tw\t\r\n"},
    {"an empty file", ""},
    {"blank lines only", "\r\n  \r\n\t\r\n"},
};

// Spellings of the keys the plug-in reads that the system also finds.
const IniKey kOtherSpellings[] = {
    {"AREA1", "MARKPRICE"},  {"area1", "markprice"},  {" Area1 ", " MarkPrice "},
    {"Area1", "Mark Price"}, {"", "MarkPrice"},       {"", ""},
    {"Area1", ""},           {"Area1", ";MarkPrice"},
};

// NUL-separated names as the system lists them; `length` excludes the final
// terminator, so empty names are kept.
std::vector<std::string> SplitList(const std::vector<char>& buffer, DWORD length) {
  std::vector<std::string> names;
  std::string current;
  for (DWORD i = 0; i < length; ++i) {
    if (buffer[i] == '\0') {
      names.push_back(current);
      current.clear();
    } else {
      current += buffer[i];
    }
  }
  if (length > 0 && buffer[length - 1] != '\0') names.push_back(current);
  return names;
}

constexpr DWORD kBufferBytes = 1 << 16;
constexpr char kAbsent[] = "\x01(absent)";

// What GetPrivateProfileStringA gives for one key, or nullopt for the default.
std::optional<std::string> SystemValue(const std::string& path, const std::string& section,
                                       const std::string& key) {
  std::vector<char> buffer(kBufferBytes);
  const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), kAbsent, buffer.data(),
                                           kBufferBytes, path.c_str());
  const std::string value(buffer.data(), n);
  if (value == kAbsent) return std::nullopt;
  return value;
}

std::vector<std::string> SystemSections(const std::string& path) {
  std::vector<char> buffer(kBufferBytes);
  const DWORD n = GetPrivateProfileSectionNamesA(buffer.data(), kBufferBytes, path.c_str());
  return SplitList(buffer, n);
}

std::vector<std::string> SystemKeys(const std::string& path, const std::string& section) {
  std::vector<char> buffer(kBufferBytes);
  const DWORD n = GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(),
                                           kBufferBytes, path.c_str());
  return SplitList(buffer, n);
}

std::string Shown(const std::optional<std::string>& value) {
  if (!value) return "(missing)";
  std::string shown = "\"";
  for (unsigned char c : *value) {
    if (c < 0x20 || c >= 0x7F) {
      shown += "\\x";
      AppendHexByte(shown, c);
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown + "\"";
}

// Compares every key the system lists, and the plug-in's keys, for one file
// holding `bytes`, which our reader reads as DecodeSettingsFile gives them.
void CompareWithTheSystem(const std::string& name, const std::string& bytes) {
  const std::string text = DecodeSettingsFile(bytes).text;
  SCOPED_TRACE(name);
  TempFolder folder("profile");
  const std::string path = folder.File("ZonePricer.ini");
  ASSERT_TRUE(WriteBytes(path, bytes));

  std::vector<std::pair<std::string, std::string>> keys;
  for (const IniKey& key : kLoadedIniKeys) keys.emplace_back(key.section, key.key);
  for (const IniKey& key : kOtherSpellings) keys.emplace_back(key.section, key.key);
  std::set<std::string> seen_sections;
  for (const std::string& section : SystemSections(path)) {
    if (!seen_sections.insert(section).second) continue;
    for (const std::string& key : SystemKeys(path, section)) keys.emplace_back(section, key);
  }

  std::vector<IniKey> ours_asked;
  for (const auto& [section, key] : keys) ours_asked.push_back({section, key});
  const std::vector<std::optional<std::string>> ours = ReadIniValues(text, ours_asked);
  ASSERT_EQ(ours.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto& [section, key] = keys[i];
    const std::optional<std::string> system = SystemValue(path, section, key);
    EXPECT_EQ(Shown(ours[i]), Shown(system)) << "[" << section << "] " << key;
  }
}

TEST(PrivateProfileTest, TrickyFilesReadAsTheSystemReadsThem) {
  for (const TrickyFile& file : kTrickyFiles) CompareWithTheSystem(file.name, file.text);
}

// The same files as Notepad's "Unicode" saves them, in both byte orders,
// with a byte-order mark; only ASCII, which the system gives back unchanged.
TEST(PrivateProfileTest, Utf16FilesReadAsTheSystemReadsThem) {
  for (const TrickyFile& file : kTrickyFiles) {
    std::u16string wide = u"\uFEFF";
    bool ascii = true;
    for (const char c : file.text) {
      ascii &= (c & 0x80) == 0;
      wide += static_cast<char16_t>(c);
    }
    if (!ascii || file.text.rfind("\xEF\xBB\xBF", 0) == 0) continue;
    CompareWithTheSystem(std::string(file.name) + ", UTF-16 LE", Utf16Le(wide));
    CompareWithTheSystem(std::string(file.name) + ", UTF-16 BE", Utf16Be(wide));
  }
}

// The settings files the other tests use, whatever they hold.
TEST(PrivateProfileTest, TheTestDataFilesReadAsTheSystemReadsThem) {
  const std::string folder = ZP_TEST_DATA_DIR;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "/*.ini").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no .ini files in " << folder;
  int files = 0;
  do {
    const std::string text = ReadBytes(folder + "/" + found.cFileName, "");
    // A byte-order mark makes the system convert the text: only ASCII compares.
    bool comparable = true;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
      for (std::size_t i = 3; i < text.size(); ++i) comparable &= (text[i] & 0x80) == 0;
    }
    if (comparable) CompareWithTheSystem(found.cFileName, text);
    ++files;
  } while (FindNextFileA(find, &found));
  FindClose(find);
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace zp::test

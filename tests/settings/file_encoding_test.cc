/*
 * Checks that settings bytes are recognised by encoding, decoded to the text the INI reader works
 * on, and turned back into the same bytes. One table feeds two tests, one in each direction, so a
 * new row is tried both ways. The decoding result is also an input: the encoder takes it along
 * with the text and gets the target encoding and any left-over byte from it.
 */
#include "settings/file_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/utf16_bytes.h"

namespace zp {
namespace {

using namespace std::string_literals;

std::string Le(std::u16string_view text) { return test::Utf16Le(text); }
std::string Be(std::u16string_view text) { return test::Utf16Be(text); }

struct DecodeRow {
  const char* name;
  std::string bytes;
  FileEncoding encoding;
  std::string text;  // what the INI reader gets
  // True when UTF-16 bytes end in half a code unit; that byte is left out of the text.
  bool odd_byte;
};

// UTF-16 comes out as UTF-8 with a mark in front, even where the file has nothing else. A lone
// surrogate becomes three bytes, D800 giving ED A0 80, so that it can be encoded back.
const DecodeRow kDecodeRows[] = {
    {"empty", "", FileEncoding::kSingleByte, "", false},
    {"ASCII only", "[Area1]\r\nMarkPrice=1.5\r\n", FileEncoding::kSingleByte,
     "[Area1]\r\nMarkPrice=1.5\r\n", false},
    {"Windows-1251", "Col1label=\xC3\xEE\xF0\xEE\xE4", FileEncoding::kSingleByte,
     "Col1label=\xC3\xEE\xF0\xEE\xE4", false},
    {"UTF-8 without a mark", "Col1label=Город", FileEncoding::kUtf8, "Col1label=Город", false},
    {"UTF-8 with a mark", "\xEF\xBB\xBFk=Город", FileEncoding::kUtf8Bom, "\xEF\xBB\xBFk=Город",
     false},
    {"UTF-16 LE", Le(u"\uFEFF[Area1]\r\nk=Город\r\n"), FileEncoding::kUtf16Le,
     "\xEF\xBB\xBF[Area1]\r\nk=Город\r\n", false},
    {"UTF-16 BE", Be(u"\uFEFF[Area1]\nk=Город"), FileEncoding::kUtf16Be,
     "\xEF\xBB\xBF[Area1]\nk=Город", false},
    {"UTF-16 LE, only its mark", "\xFF\xFE", FileEncoding::kUtf16Le, "\xEF\xBB\xBF", false},
    {"UTF-16 LE, a character beyond U+FFFF", Le(u"\uFEFFk=\U0001F4DE"), FileEncoding::kUtf16Le,
     "\xEF\xBB\xBFk=\xF0\x9F\x93\x9E", false},
    {"UTF-16 LE, a NUL", Le(u"\uFEFFk=1"s + u'\0' + u"x"), FileEncoding::kUtf16Le,
     "\xEF\xBB\xBFk=1\0x"s, false},
    {"UTF-16 LE, a lone high surrogate", Le(u"\uFEFFk=\xD800x"), FileEncoding::kUtf16Le,
     "\xEF\xBB\xBFk=\xED\xA0\x80x", false},
    {"UTF-16 BE, a lone low surrogate at the end", Be(u"\uFEFFk=\xDFFF"), FileEncoding::kUtf16Be,
     "\xEF\xBB\xBFk=\xED\xBF\xBF", false},
    {"UTF-16 LE, an odd byte count", Le(u"\uFEFFk=1") + "\x33", FileEncoding::kUtf16Le,
     "\xEF\xBB\xBFk=1", true},
    // The private-profile functions take such a file for single bytes too.
    {"UTF-16 LE without a mark", Le(u"[Area1]"), FileEncoding::kSingleByte, Le(u"[Area1]"), false},
};

TEST(FileEncodingTest, FilesDecodeAsTheReaderTakesThem) {
  for (const DecodeRow& row : kDecodeRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DetectFileEncoding(row.bytes), row.encoding);
    const SettingsText decoded = DecodeSettingsFile(row.bytes);
    EXPECT_EQ(decoded.encoding, row.encoding);
    EXPECT_EQ(decoded.text, row.text);
    EXPECT_EQ(decoded.odd_byte, row.odd_byte);
  }
}

TEST(FileEncodingTest, EveryFileEncodesBackToItsOwnBytes) {
  for (const DecodeRow& row : kDecodeRows) {
    SCOPED_TRACE(row.name);
    const SettingsText decoded = DecodeSettingsFile(row.bytes);
    // The odd-byte row passes only if the decoding result itself carries the stray 0x33, since its
    // text stops at k=1.
    EXPECT_EQ(EncodeSettingsText(decoded.text, decoded), row.bytes);
  }
}

TEST(FileEncodingTest, AnEditedTextGoesBackIntoTheFilesEncoding) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string edited;  // the decoded text after an edit
    std::string expected;
  } rows[] = {
      {"UTF-16 LE", Le(u"\uFEFFk=1\r\nt=Город\r\n"), "\xEF\xBB\xBFk=2,5\r\nt=Город\r\nn=3\r\n",
       Le(u"\uFEFFk=2,5\r\nt=Город\r\nn=3\r\n")},
      {"UTF-16 BE", Be(u"\uFEFFk=1\n"), "\xEF\xBB\xBFk=7\n", Be(u"\uFEFFk=7\n")},
      {"UTF-16 LE, the odd byte stays last", Le(u"\uFEFFk=1") + "\x01",
       "\xEF\xBB\xBFk=1\r\nn=2\r\n", Le(u"\uFEFFk=1\r\nn=2\r\n") + "\x01"},
      {"single bytes stay bytes", "k=\xC3\r\n", "k=\xC3\r\nn=1\r\n", "k=\xC3\r\nn=1\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The edited text replaces the decoded one, while encoding and odd byte come from the original
    // bytes: 01 ends up behind the added n=2 line.
    EXPECT_EQ(EncodeSettingsText(row.edited, DecodeSettingsFile(row.bytes)), row.expected);
  }
}

TEST(FileEncodingTest, LinesWithLoneSurrogatesAreCountedOnce) {
  const SettingsText decoded =
      DecodeSettingsFile(Le(u"\uFEFFa=\xD800\r\nb=\U0001F4DE\r\nc=\xDC00\xDC01\rd=1\ne=\xDBFF"));
  std::size_t found = 0;
  EXPECT_EQ(LinesWithLoneSurrogates(decoded.text, 10, found), (std::vector<std::size_t>{1, 3, 5}));
  EXPECT_EQ(found, 3u);
  // The limit shortens the list, not the count: found stays 3.
  EXPECT_EQ(LinesWithLoneSurrogates(decoded.text, 1, found), (std::vector<std::size_t>{1}));
  EXPECT_EQ(found, 3u);
}

}  // namespace
}  // namespace zp

// The encodings a settings file comes in, and the one text the INI reader
// and writer work on. Notepad saves "Unicode" as UTF-16 with a byte-order
// mark, and the private-profile functions read and write such a file in its
// own encoding; everything else is bytes the reader takes as they are. A
// UTF-16 file is turned into UTF-8 once on the way in and back into its own
// encoding once on the way out, so the INI rules exist in one place only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

enum class FileEncoding {
  kSingleByte,  // no byte-order mark, not UTF-8 (or ASCII only): the system's code page
  kUtf8,        // no byte-order mark, well-formed UTF-8 with some byte above 0x7F
  kUtf8Bom,     // starts with the UTF-8 byte-order mark
  kUtf16Le,     // starts with FF FE
  kUtf16Be,     // starts with FE FF
};

// "single-byte", "utf-8", "utf-8-bom", "utf-16le" or "utf-16be".
const char* FileEncodingName(FileEncoding encoding);

constexpr bool IsUtf16(FileEncoding encoding) {
  return encoding == FileEncoding::kUtf16Le || encoding == FileEncoding::kUtf16Be;
}

// A settings file as the INI functions read it.
struct SettingsText {
  FileEncoding encoding = FileEncoding::kSingleByte;
  // The file's bytes, but for UTF-16: its text as UTF-8, the byte-order mark
  // becoming the UTF-8 one (so the titles read as a UTF-8 file's do). A lone
  // surrogate keeps its value as the three bytes UTF-8 would give it (ED A0
  // 80 to ED BF BF, which is no well-formed UTF-8 and so shows as U+FFFD),
  // so that writing the text back gives the file's own bytes.
  std::string text;
  // UTF-16 with an odd number of bytes: the last one, which is no part of
  // any character, is not in `text` and is put back at the end on saving.
  bool odd_byte = false;
  char last_byte = '\0';
};

// What `bytes` hold, by their first bytes (and, without a byte-order mark,
// by whether they are UTF-8). A UTF-16 file without a byte-order mark is not
// told apart: the private-profile functions do not tell it either. Pure.
FileEncoding DetectFileEncoding(std::string_view bytes);

// The file's bytes as the INI reader's text. Takes `bytes` over, so that a
// file in any other encoding is never copied; a UTF-16 one is held twice
// only while it is turned into UTF-8 (which takes at most 1.5 times its
// bytes). Never fails but for lack of memory (std::bad_alloc). Pure.
SettingsText DecodeSettingsFile(std::string bytes);

// The file's bytes for `text` in the encoding `like` came in: UTF-8 text
// back into UTF-16 of the same byte order (a UTF-8 byte that starts no
// sequence, which no decoded text holds, becomes U+FFFD), with the odd last
// byte put back; any other encoding as `text` is. DecodeSettingsFile and
// then this give back the very same bytes. Pure.
std::string EncodeSettingsText(std::string text, const SettingsText& like);

// The 1-based numbers of the lines of `text` (lines end at CR, LF or CRLF,
// as the INI reader counts them) that hold a lone surrogate as `text` of a
// UTF-16 file keeps one; each line once, in order, at most `limit` of them,
// and `found` set to how many lines hold one in all. Pure.
std::vector<std::size_t> LinesWithLoneSurrogates(std::string_view text, std::size_t limit,
                                                 std::size_t& found);

}  // namespace zp

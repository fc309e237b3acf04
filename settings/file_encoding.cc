/*
 * Tells a settings file's encoding from its bytes and converts UTF-16 to UTF-8 and back. Decoding
 * detects the encoding, sets an odd last byte aside, then walks the code units and joins surrogate
 * pairs; encoding walks the UTF-8 text and splits them again. The SettingsText from decoding
 * carries the byte order and the odd byte, so that same one has to be handed back when encoding.
 * The byte-order mark is converted like any other character: FF FE reads as U+FEFF, becomes EF BB
 * BF, and returns the same way.
 */
#include "settings/file_encoding.h"

#include <utility>

#include "settings/text_bytes.h"

namespace zp {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Reads UTF-16 code units of one byte order from a byte string.
class Utf16Units {
 public:
  Utf16Units(std::string_view bytes, bool big_endian)
      : bytes_(bytes), count_(bytes.size() / 2), big_endian_(big_endian) {}

  std::size_t count() const { return count_; }

  char32_t operator[](std::size_t i) const {
    // Through unsigned char, because a plain char may be signed and a byte above 0x7F would then
    // spread ones over the high bits. Little-endian 3D D8 gives 0xD83D.
    const auto a = static_cast<unsigned char>(bytes_[2 * i]);
    const auto b = static_cast<unsigned char>(bytes_[2 * i + 1]);
    return big_endian_ ? (char32_t{a} << 8 | b) : (char32_t{b} << 8 | a);
  }

 private:
  std::string_view bytes_;
  std::size_t count_;
  bool big_endian_;
};

// Calls `emit(code_point, utf8_length)` for every character of `units`, a
// lone surrogate being a character of its own (three bytes, as its value
// would take).
template <typename Emit>
void ForEachCharacter(const Utf16Units& units, Emit emit) {
  for (std::size_t i = 0; i < units.count(); ++i) {
    const char32_t unit = units[i];
    if (IsHighSurrogate(unit) && i + 1 < units.count() && IsLowSurrogate(units[i + 1])) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      emit(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00), 4);
      ++i;
    } else {
      emit(unit, unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3);
    }
  }
}

void AppendUnit(std::string& out, char32_t unit, bool big_endian) {
  const char high = static_cast<char>(unit >> 8);
  const char low = static_cast<char>(unit & 0xFF);
  out += big_endian ? high : low;
  out += big_endian ? low : high;
}

// The three bytes a surrogate's value takes, which well-formed UTF-8 never
// holds: ED followed by A0..BF and a continuation byte.
bool StartsWithSurrogate(std::string_view text) {
  return text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xED &&
         static_cast<unsigned char>(text[1]) >= 0xA0 && IsUtf8ContinuationByte(text[1]) &&
         IsUtf8ContinuationByte(text[2]);
}

// The code point of the UTF-8 sequence (or kept surrogate) at the start of
// `text`, and its length; U+FFFD and 1 for a byte that starts neither.
std::pair<char32_t, std::size_t> NextCharacter(std::string_view text) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t length = Utf8SequenceLength(text);
  // A kept surrogate then decodes by the ordinary three-byte case: ED A0 BD gives 0xD83D.
  if (length == 0 && StartsWithSurrogate(text)) length = 3;
  switch (length) {
    case 1:
      return {b(0), 1};
    case 2:
      return {char32_t(b(0) & 0x1F) << 6 | (b(1) & 0x3F), 2};
    case 3:
      return {char32_t(b(0) & 0x0F) << 12 | char32_t(b(1) & 0x3F) << 6 | (b(2) & 0x3F), 3};
    case 4:
      return {char32_t(b(0) & 0x07) << 18 | char32_t(b(1) & 0x3F) << 12 |
                  char32_t(b(2) & 0x3F) << 6 | (b(3) & 0x3F),
              4};
    default:
      // A length of 1 keeps the caller's loop moving past a bad byte.
      return {kReplacementCharacter, 1};
  }
}

std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  const Utf16Units units(bytes, big_endian);
  // Measured first, so that a large file is held once at its exact length.
  std::size_t length = 0;
  ForEachCharacter(units, [&](char32_t, std::size_t n) { length += n; });
  std::string out;
  out.reserve(length);
  ForEachCharacter(units, [&](char32_t c, std::size_t) { AppendUtf8(out, c); });
  return out;
}

std::string Utf8ToUtf16(std::string_view text, bool big_endian) {
  std::string out;
  // Two bytes out for each byte in is the upper bound, reached by ASCII; four UTF-8 bytes become
  // two units, which is four bytes again.
  out.reserve(text.size() * 2);
  while (!text.empty()) {
    const auto [c, length] = NextCharacter(text);
    text.remove_prefix(length);
    if (c >= 0x10000) {
      AppendUnit(out, 0xD800 + ((c - 0x10000) >> 10), big_endian);
      AppendUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), big_endian);
    } else {
      // A lone surrogate goes out here as the single unit it came from.
      AppendUnit(out, c, big_endian);
    }
  }
  return out;
}

}  // namespace

const char* FileEncodingName(FileEncoding encoding) {
  switch (encoding) {
    case FileEncoding::kSingleByte:
      return "single-byte";
    case FileEncoding::kUtf8:
      return "utf-8";
    case FileEncoding::kUtf8Bom:
      return "utf-8-bom";
    case FileEncoding::kUtf16Le:
      return "utf-16le";
    case FileEncoding::kUtf16Be:
      return "utf-16be";
  }
  return "?";
}

FileEncoding DetectFileEncoding(std::string_view bytes) {
  // The marks are tested before the contents, and substr stops at the end of a shorter file, so an
  // empty one matches none and ends as single-byte.
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) return FileEncoding::kUtf8Bom;
  if (bytes.substr(0, 2) == "\xFF\xFE") return FileEncoding::kUtf16Le;
  if (bytes.substr(0, 2) == "\xFE\xFF") return FileEncoding::kUtf16Be;
  bool non_ascii = false;
  for (const char c : bytes) non_ascii |= static_cast<unsigned char>(c) >= 0x80;
  // Plain ASCII is valid UTF-8 as well, so validity counts only when some byte is above 0x7F.
  return non_ascii && IsValidUtf8(bytes) ? FileEncoding::kUtf8 : FileEncoding::kSingleByte;
}

SettingsText DecodeSettingsFile(std::string bytes) {
  SettingsText decoded;
  decoded.encoding = DetectFileEncoding(bytes);
  if (!IsUtf16(decoded.encoding)) {
    decoded.text = std::move(bytes);
    return decoded;
  }
  if (bytes.size() % 2 != 0) {
    // FF FE 41 decodes to the mark alone, with 41 kept here for saving.
    decoded.odd_byte = true;
    decoded.last_byte = bytes.back();
    bytes.pop_back();
  }
  decoded.text = Utf16ToUtf8(bytes, decoded.encoding == FileEncoding::kUtf16Be);
  return decoded;
}

std::string EncodeSettingsText(std::string text, const SettingsText& like) {
  if (!IsUtf16(like.encoding)) return text;
  std::string bytes = Utf8ToUtf16(text, like.encoding == FileEncoding::kUtf16Be);
  if (like.odd_byte) bytes += like.last_byte;
  return bytes;
}

std::vector<std::size_t> LinesWithLoneSurrogates(std::string_view text, std::size_t limit,
                                                 std::size_t& found) {
  std::vector<std::size_t> lines;
  found = 0;
  std::size_t line = 1;
  std::size_t last_counted = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // In CRLF only the LF counts, so the pair ends one line; a CR on its own, even as the last
    // byte, ends one too.
    if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++line;
    } else if (StartsWithSurrogate(text.substr(i)) && last_counted != line) {
      last_counted = line;
      // Counting goes on past the limit, so that the caller learns the full number of lines.
      if (++found <= limit) lines.push_back(line);
      i += 2;
    }
  }
  return lines;
}

}  // namespace zp

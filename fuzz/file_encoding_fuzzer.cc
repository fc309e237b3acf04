// Settings files of any bytes through the encoding layer, as a file, and as
// the same bytes behind each UTF-16 byte-order mark.
//
// Properties:
// - decoding and encoding again gives back the file's very bytes;
// - a file in any encoding but UTF-16 is read as its bytes, and in a UTF-16
//   one the lines with lone surrogates are never more than its lines;
// - an edit of the text, as a save makes it (ASCII lines added at the end),
//   encodes to a file that decodes to exactly the edited text.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "settings/file_encoding.h"
#include "settings/text_bytes.h"

namespace zp::fuzz {
namespace {

std::size_t LineCount(std::string_view text) {
  std::size_t lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++lines;
    }
  }
  return lines;
}

void CheckFile(const std::string& bytes) {
  const SettingsText decoded = DecodeSettingsFile(bytes);
  const std::string again = EncodeSettingsText(decoded.text, decoded);
  ZP_FUZZ_CHECK(again == bytes, Printable(bytes) + " comes back as " + Printable(again));
  if (!IsUtf16(decoded.encoding)) {
    ZP_FUZZ_CHECK(decoded.text == bytes, Printable(bytes) + " is changed on reading");
    return;
  }
  std::size_t found = 0;
  LinesWithLoneSurrogates(decoded.text, 10, found);
  ZP_FUZZ_CHECK(found <= LineCount(decoded.text),
                Printable(bytes) + ": more surrogate lines than lines");

  const std::string edited = decoded.text + "\r\n[Area1]\r\nPrice1=1,5\r\n";
  const SettingsText back = DecodeSettingsFile(EncodeSettingsText(edited, decoded));
  ZP_FUZZ_CHECK(
      back.text == edited && back.encoding == decoded.encoding && back.odd_byte == decoded.odd_byte,
      Printable(bytes) + ": an edited text does not read back");
}

}  // namespace
}  // namespace zp::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  zp::fuzz::CheckFile(bytes);
  zp::fuzz::CheckFile("\xFF\xFE" + bytes);
  zp::fuzz::CheckFile("\xFE\xFF" + bytes);
  return 0;
}

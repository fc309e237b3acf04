#include "settings/title_text.h"

#include "platform/platform.h"
#include "settings/text_bytes.h"
#include "tariff/tariff_params.h"

namespace zp {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

struct Utf8Scan {
  bool well_formed = true;    // every sequence valid, none cut short
  bool non_ascii = false;     // some byte above 0x7F
  bool cut_at_end = false;    // valid up to a sequence cut short by the end of the text
  std::size_t valid_end = 0;  // with cut_at_end: where that sequence starts
};

Utf8Scan ScanUtf8(std::string_view bytes) {
  Utf8Scan scan;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) scan.non_ascii = true;
    const Utf8Sequence sequence = CheckUtf8Sequence(bytes.substr(i));
    switch (sequence.kind) {
      case Utf8Start::kValid:
        i += sequence.length;
        continue;
      case Utf8Start::kCutShort:
        scan.cut_at_end = scan.well_formed;
        scan.valid_end = i;
        break;
      case Utf8Start::kInvalid:
        break;
    }
    scan.well_formed = false;
    break;
  }
  return scan;
}

// UTF-8 text with every byte that starts no well-formed sequence replaced.
std::string WithReplacementCharacters(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    if (const std::size_t length = Utf8SequenceLength(bytes); length != 0) {
      out.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    } else {
      out.append(kReplacementCharacter);
      bytes.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace

std::string TitleToUtf8(std::string_view bytes, bool utf8_file) {
  const Utf8Scan scan = ScanUtf8(bytes);
  if (scan.cut_at_end && bytes.size() >= static_cast<std::size_t>(kTitleMaxBytes)) {
    return std::string(bytes.substr(0, scan.valid_end));
  }
  if (utf8_file) return WithReplacementCharacters(bytes);
  if (scan.well_formed && scan.non_ascii) return std::string(bytes);
  return platform::SingleByteToUtf8(bytes);
}

}  // namespace zp

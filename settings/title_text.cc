#include "settings/title_text.h"

#include "platform/platform.h"
#include "tariff/tariff_params.h"

namespace zp {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

enum class SequenceCheck { kValid, kInvalid, kCutShort };

// Checks the UTF-8 sequence at the start of `bytes` (not empty); on kValid
// `length` is its length.
SequenceCheck CheckSequence(std::string_view bytes, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  unsigned char second_min = 0x80, second_max = 0xBF;
  if (lead < 0x80) {
    length = 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_min = 0xA0;  // overlong
    if (lead == 0xED) second_max = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_min = 0x90;  // overlong
    if (lead == 0xF4) second_max = 0x8F;  // above U+10FFFF
  } else {
    return SequenceCheck::kInvalid;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= bytes.size()) return SequenceCheck::kCutShort;
    const auto c = static_cast<unsigned char>(bytes[k]);
    const unsigned char min = k == 1 ? second_min : 0x80;
    const unsigned char max = k == 1 ? second_max : 0xBF;
    if (c < min || c > max) return SequenceCheck::kInvalid;
  }
  return SequenceCheck::kValid;
}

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
    std::size_t length = 0;
    switch (CheckSequence(bytes.substr(i), length)) {
      case SequenceCheck::kValid:
        i += length;
        continue;
      case SequenceCheck::kCutShort:
        scan.cut_at_end = scan.well_formed;
        scan.valid_end = i;
        break;
      case SequenceCheck::kInvalid:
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
    std::size_t length = 0;
    if (CheckSequence(bytes, length) == SequenceCheck::kValid) {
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

bool IsWellFormedUtf8(std::string_view bytes) { return ScanUtf8(bytes).well_formed; }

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

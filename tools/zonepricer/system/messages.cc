/*
 * Fills numbered placeholders in one left-to-right pass and shortens text for quoting, working on
 * bytes throughout.
 */
#include "tools/zonepricer/system/messages.h"

#include <vector>

#include "settings/text_bytes.h"

namespace zp::tool {

std::string FormatMessageText(std::string_view text,
                              std::initializer_list<std::string_view> values) {
  const std::vector<std::string_view> args(values);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
        text[i + 2] == '}') {
      const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
      if (n < args.size()) {
        // The value is not scanned again, so a "{2}" inside it stays literal.
        out.append(args[n]);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string_view TextHead(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t cut = bytes;
  // text[cut] is the first byte dropped: cutting "é" (two bytes) at 1 backs off to 0, giving empty
  // text.
  if (IsValidUtf8(text)) {
    while (cut > 0 && IsUtf8ContinuationByte(text[cut])) --cut;
  }
  return text.substr(0, cut);
}

}  // namespace zp::tool

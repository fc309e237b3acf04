/*
 * Turns values and names from a settings file into text for messages. ShownKeyValue picks the form
 * by the type the value holds; strings go through EscapedSettingsText, which eats its input from
 * the front, a whole UTF-8 sequence or one byte at a time.
 */
#include "tools/zonepricer/check/shown_text.h"

#include <algorithm>
#include <charconv>
#include <variant>

#include "settings/text_bytes.h"

namespace zp::tool {

std::string ExactDecimal(double value, char separator) {
  char buffer[32];
  // The longest results, such as -2.2250738585072014e-308, take 24 characters, so the buffer
  // cannot run out.
  std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
  std::replace(text.begin(), text.end(), '.', separator);
  return text;
}

std::string EscapedSettingsText(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.front());
    const std::size_t n = Utf8SequenceLength(text);
    // C1 controls (U+0080..U+009F) act on some terminals as escape codes do.
    const bool c1_control = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
    if ((n > 1 && !c1_control) || (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')) {
      out.append(text.substr(0, n));
      text.remove_prefix(n);
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      AppendHexByte(out, c);
    }
    // One byte goes even when a two-byte C1 control was found: for C2 85, this round escapes C2
    // and the next one 85.
    text.remove_prefix(1);
  }
  return out;
}

std::string QuotedSettingsText(std::string_view text) {
  return "\"" + EscapedSettingsText(text) + "\"";
}

std::string ShownKeyValue(const KeyValue& value, char separator) {
  if (const auto* text = std::get_if<std::string>(&value)) return QuotedSettingsText(*text);
  if (const auto* integer = std::get_if<std::int32_t>(&value)) return std::to_string(*integer);
  return ExactDecimal(std::get<double>(value), separator);
}

std::string KeyName(const KeyReading& reading) {
  return std::string(reading.section) + "." + std::string(reading.key);
}

}  // namespace zp::tool

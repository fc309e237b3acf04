/*
 * Turns INI text into classified lines and follows which wanted section a scan stands in.
 * LineScanner::Next finds a line's bounds, moves its position on and has Classify record the name
 * and the value's offsets. ValueView turns those offsets into the value only when a caller asks
 * for it. SectionTracker answers from its seen flags, so it must be given the headers in text
 * order.
 */
#include "settings/ini_scan.h"

#include <utility>

#include "settings/text_bytes.h"

namespace zp::ini_scan {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A'; }

std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view CanonicalName(std::string_view s) { return UpToNul(TrimBlanks(s)); }

std::size_t BomLength(std::string_view text) {
  return text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
}

bool LineScanner::Next(Line& line) {
  if (pos_ >= text_.size()) return false;
  line = Line{};
  line.begin = pos_;
  std::size_t i = pos_;
  while (i < text_.size() && text_[i] != '\r' && text_[i] != '\n') ++i;
  line.end = i;
  // A CR takes an LF right behind it along; otherwise CRLF would yield an extra blank line and
  // shift the line numbers.
  if (i < text_.size())
    i += (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ? 2 : 1;
  line.next = pos_ = i;
  Classify(line);
  return true;
}

void LineScanner::Classify(Line& line) const {
  std::size_t b = line.begin;
  std::size_t e = line.end;
  while (b < e && IsBlank(text_[b])) ++b;
  while (e > b && IsBlank(text_[e - 1])) --e;
  if (b == e) return;
  const std::string_view content = text_.substr(b, e - b);
  if (content.front() == '[') {
    // The '[' stands at 0, so close is at least 1 and close - 1 cannot wrap; "[]" gives the empty
    // name. Text after the last ']' is ignored.
    const std::size_t close = content.rfind(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::kHeader;
      line.name = CanonicalName(content.substr(1, close - 1));
      return;
    }
  }
  line.kind = LineKind::kKey;
  const std::size_t eq = content.find('=');
  if (eq == std::string_view::npos) {
    line.name = UpToNul(content);
    line.name_end = e;
    return;
  }
  // Offsets go back to the whole text by adding b. For " k = v" at offset 0, b is 1 and eq is 2,
  // so name_end goes from 3 to 2 and value_begin from 4 to 5.
  std::size_t name_end = b + eq;
  while (name_end > b && IsBlank(text_[name_end - 1])) --name_end;
  std::size_t value_begin = b + eq + 1;
  while (value_begin < e && IsBlank(text_[value_begin])) ++value_begin;
  line.name = UpToNul(text_.substr(b, name_end - b));
  line.has_value = true;
  line.name_end = name_end;
  line.value_begin = value_begin;
  line.value_end = e;
}

std::string_view ValueView(std::string_view text, const Line& line) {
  std::string_view v = UpToNul(text.substr(line.value_begin, line.value_end - line.value_begin));
  // The size check keeps a lone quote, which is front and back at once, from being taken for a
  // pair.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return v;
}

std::string ValueText(std::string_view text, const Line& line) {
  return std::string(ValueView(text, line));
}

SectionTracker::SectionTracker(std::vector<std::string_view> names)
    : names_(std::move(names)), seen_(names_.size(), false) {
  Enter(Find(""));
}

std::size_t SectionTracker::OnHeader(std::string_view name) {
  // Cleared first, so that an unwanted section or a later copy also ends the section before it.
  current_ = kNone;
  const std::size_t index = Find(name);
  if (index != kNone && !seen_[index]) Enter(index);
  return current_;
}

std::size_t SectionTracker::Find(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (SameAsciiName(names_[i], name)) return i;
  }
  return kNone;
}

void SectionTracker::Enter(std::size_t index) {
  current_ = index;
  // The index is kNone when the constructor finds no "" among the names. Since OnHeader checks
  // seen_ first, an index enters once and unseen_ cannot wrap.
  if (index != kNone) {
    seen_[index] = true;
    --unseen_;
  }
}

std::size_t Intern(std::vector<std::string_view>& names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (SameAsciiName(names[i], name)) return i;
  }
  names.push_back(name);
  return names.size() - 1;
}

std::string_view FirstLineEnd(std::string_view text, std::string_view fallback) {
  const std::size_t i = text.find_first_of("\r\n");
  if (i == std::string_view::npos) return fallback;
  if (text[i] == '\n') return "\n";
  return (i + 1 < text.size() && text[i + 1] == '\n') ? std::string_view("\r\n") : "\r";
}

}  // namespace zp::ini_scan

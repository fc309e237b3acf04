#include "settings/ini_text.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "settings/text_bytes.h"

namespace zp {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A'; }

std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A name as the private-profile functions compare it: blanks trimmed, then
// cut at a NUL because they compare C strings.
std::string_view CanonicalName(std::string_view s) { return UpToNul(TrimBlanks(s)); }

std::size_t BomLength(std::string_view text) {
  return text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
}

enum class LineKind { kBlank, kHeader, kKey };

// One line of the text. Offsets index the whole text.
struct Line {
  std::size_t begin = 0;  // first byte
  std::size_t end = 0;    // end of the content, where the terminator starts
  std::size_t next = 0;   // start of the next line; == end only at the end of the text
  LineKind kind = LineKind::kBlank;
  std::string_view name;        // canonical section or key name
  bool has_value = false;       // key lines: an '=' was found
  std::size_t name_end = 0;     // key lines: end of the trimmed name
  std::size_t value_begin = 0;  // key lines with '=': first byte of the trimmed value
  std::size_t value_end = 0;    // key lines with '=': end of the trimmed value
};

// Splits the text into lines and classifies each, one line at a time, so
// that no table of lines is ever built.
class LineScanner {
 public:
  explicit LineScanner(std::string_view text) : text_(text), pos_(BomLength(text)) {}
  // From `pos`, a line's start.
  LineScanner(std::string_view text, std::size_t pos) : text_(text), pos_(pos) {}

  bool Next(Line& line) {
    if (pos_ >= text_.size()) return false;
    line = Line{};
    line.begin = pos_;
    std::size_t i = pos_;
    while (i < text_.size() && text_[i] != '\r' && text_[i] != '\n') ++i;
    line.end = i;
    if (i < text_.size())
      i += (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ? 2 : 1;
    line.next = pos_ = i;
    Classify(line);
    return true;
  }

 private:
  void Classify(Line& line) const {
    std::size_t b = line.begin;
    std::size_t e = line.end;
    while (b < e && IsBlank(text_[b])) ++b;
    while (e > b && IsBlank(text_[e - 1])) --e;
    if (b == e) return;
    const std::string_view content = text_.substr(b, e - b);
    if (content.front() == '[') {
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

  std::string_view text_;
  std::size_t pos_;
};

std::string_view ValueView(std::string_view text, const Line& line) {
  std::string_view v = UpToNul(text.substr(line.value_begin, line.value_end - line.value_begin));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return v;
}

std::string ValueText(std::string_view text, const Line& line) {
  return std::string(ValueView(text, line));
}

// Follows which section the scanner is in, counting only the first copy of
// each section of interest. The callers want a handful of sections, so a
// linear search per header is cheaper than any map.
class SectionTracker {
 public:
  // `names` are canonical and distinct (by SameAsciiName).
  explicit SectionTracker(std::vector<std::string_view> names)
      : names_(std::move(names)), seen_(names_.size(), false) {
    // The opening part of the text is the first copy of the section "",
    // whether or not it holds any lines.
    Enter(Find(""));
  }

  // Returns the section the header starts, or kNone when it is of no
  // interest or a later copy.
  std::size_t OnHeader(std::string_view name) {
    current_ = kNone;
    const std::size_t index = Find(name);
    if (index != kNone && !seen_[index]) Enter(index);
    return current_;
  }

  std::size_t current() const { return current_; }
  // True once no later line can belong to a section of interest.
  bool Finished() const { return current_ == kNone && unseen_ == 0; }

 private:
  std::size_t Find(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (SameAsciiName(names_[i], name)) return i;
    }
    return kNone;
  }

  void Enter(std::size_t index) {
    current_ = index;
    if (index != kNone) {
      seen_[index] = true;
      --unseen_;
    }
  }

  std::vector<std::string_view> names_;
  std::vector<bool> seen_;
  std::size_t unseen_ = names_.size();
  std::size_t current_ = kNone;
};

// Returns the index of `name` in `names`, appending it when absent.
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

}  // namespace

bool StartsWithUtf8Bom(std::string_view text) { return BomLength(text) != 0; }

std::vector<IniFound> FindIniValues(std::string_view text, std::span<const IniKey> keys) {
  std::vector<IniFound> found(keys.size());
  std::vector<std::string_view> key_names(keys.size());
  std::vector<std::string_view> sections;
  std::vector<std::vector<std::size_t>> pending;  // per section: keys still unanswered
  for (std::size_t k = 0; k < keys.size(); ++k) {
    key_names[k] = CanonicalName(keys[k].key);
    const std::size_t s = Intern(sections, CanonicalName(keys[k].section));
    if (s == pending.size()) pending.emplace_back();
    pending[s].push_back(k);
  }
  std::size_t unanswered = keys.size();
  SectionTracker tracker(sections);
  LineScanner scanner(text);
  Line line;
  std::size_t number = 0;
  while (unanswered > 0 && !tracker.Finished() && scanner.Next(line)) {
    ++number;
    if (line.kind == LineKind::kHeader) {
      tracker.OnHeader(line.name);
      continue;
    }
    if (line.kind != LineKind::kKey || tracker.current() == kNone) continue;
    auto& waiting = pending[tracker.current()];
    for (std::size_t i = 0; i < waiting.size();) {
      const std::size_t k = waiting[i];
      if (SameAsciiName(key_names[k], line.name)) {
        if (line.has_value) found[k].value = ValueText(text, line);
        found[k].line = number;
        waiting[i] = waiting.back();
        waiting.pop_back();
        --unanswered;
      } else {
        ++i;
      }
    }
  }
  return found;
}

std::vector<std::optional<std::string>> ReadIniValues(std::string_view text,
                                                      std::span<const IniKey> keys) {
  std::vector<IniFound> found = FindIniValues(text, keys);
  std::vector<std::optional<std::string>> values(found.size());
  for (std::size_t k = 0; k < found.size(); ++k) values[k] = std::move(found[k].value);
  return values;
}

IniLineReader::IniLineReader(std::string_view text) : text_(text), pos_(BomLength(text)) {}

bool IniLineReader::Next(IniLine& out) {
  LineScanner scanner(text_, pos_);
  Line line;
  if (!scanner.Next(line)) return false;
  pos_ = line.next;
  out.number = ++number_;
  out.kind = line.kind == LineKind::kHeader ? IniLine::Kind::kHeader
             : line.kind == LineKind::kKey  ? IniLine::Kind::kKey
                                            : IniLine::Kind::kBlank;
  out.name = line.name;
  out.value.reset();
  if (line.kind == LineKind::kKey && line.has_value) out.value = ValueView(text_, line);
  return true;
}

namespace {

// A name hashed and compared as the reader matches names: without regard to
// ASCII case.
struct NameHash {
  std::size_t operator()(std::string_view name) const {
    std::size_t h = 14695981039346656037u;
    for (const char c : name) h = (h ^ static_cast<unsigned char>(AsciiLower(c))) * 1099511628211u;
    return h;
  }
};
struct SameName {
  bool operator()(std::string_view a, std::string_view b) const { return SameAsciiName(a, b); }
};

// A key of a section: the section by its number among the sections seen.
struct SectionKey {
  std::size_t section;
  std::string_view key;
};
struct SectionKeyHash {
  std::size_t operator()(const SectionKey& k) const {
    return NameHash()(k.key) ^ (k.section * 0x9E3779B97F4A7C15u);
  }
};
struct SameSectionKey {
  bool operator()(const SectionKey& a, const SectionKey& b) const {
    return a.section == b.section && SameAsciiName(a.key, b.key);
  }
};

}  // namespace

void ForEachIniEntry(std::string_view text, const std::function<void(const IniEntry&)>& visit) {
  // Names are views into the text, so that a line costs no copy of its
  // name: only a section or a key not seen before takes room, once.
  struct SectionSeen {
    std::size_t number;  // in order of first appearance; "" is 0
    std::size_t copies;
  };
  std::unordered_map<std::string_view, SectionSeen, NameHash, SameName> sections{{"", {0, 1}}};
  std::unordered_set<SectionKey, SectionKeyHash, SameSectionKey> keys_taken;  // copy 0 only
  std::string_view section;
  std::size_t section_number = 0;
  std::size_t copy = 0;
  LineScanner scanner(text);
  Line line;
  std::size_t number = 0;
  while (scanner.Next(line)) {
    ++number;
    if (line.kind == LineKind::kBlank) continue;
    IniEntry entry;
    entry.line = number;
    if (line.kind == LineKind::kHeader) {
      section = line.name;
      auto [seen, added] = sections.try_emplace(line.name, SectionSeen{sections.size(), 0});
      section_number = seen->second.number;
      copy = seen->second.copies++;
      entry.is_header = true;
      entry.is_read = copy == 0;
    } else {
      entry.key = line.name;
      if (line.has_value) entry.value = ValueView(text, line);
      if (copy == 0) entry.is_read = keys_taken.insert({section_number, line.name}).second;
    }
    entry.section = section;
    entry.copy = copy;
    visit(entry);
  }
}

std::vector<IniEntry> ListIniEntries(std::string_view text) {
  // Counted first, so that a file of a million lines is held once, not in a
  // vector that doubled past it.
  std::size_t listed = 0;
  LineScanner counter(text);
  for (Line line; counter.Next(line);) listed += line.kind != LineKind::kBlank;
  std::vector<IniEntry> entries;
  entries.reserve(listed);
  ForEachIniEntry(text, [&](const IniEntry& entry) { entries.push_back(entry); });
  return entries;
}

std::string WriteIniValues(std::string_view text, std::span<const IniAssignment> values,
                           std::string_view new_line) {
  struct KeyWrite {
    std::string_view key;  // canonical
    std::string_view spelling;
    std::string_view value;
    bool placed = false;
  };
  struct SectionWrite {
    std::string_view spelling;
    std::vector<KeyWrite> keys;  // distinct, in order of first write
    bool found = false;
    std::size_t insert_at = 0;
  };
  std::vector<std::string_view> names;
  std::vector<SectionWrite> sections;
  for (const IniAssignment& a : values) {
    const std::size_t s = Intern(names, CanonicalName(a.section));
    if (s == sections.size()) sections.push_back({TrimBlanks(a.section), {}, false, 0});
    auto& keys = sections[s].keys;
    const std::string_view key = CanonicalName(a.key);
    auto it = std::find_if(keys.begin(), keys.end(),
                           [&](const KeyWrite& w) { return SameAsciiName(w.key, key); });
    if (it == keys.end()) {
      keys.push_back({key, TrimBlanks(a.key), a.value});
    } else {
      it->value = a.value;
    }
  }

  // An edit replaces text[begin, end) with `insert`; kinds order edits that
  // start at the same offset.
  enum Kind { kReplace, kInsertLines };
  struct Edit {
    std::size_t begin, end;
    Kind kind;
    std::size_t section;  // kInsertLines: which section's new keys
    std::string insert;
  };
  std::vector<Edit> edits;
  SectionTracker tracker(names);
  if (tracker.current() != kNone) {
    sections[tracker.current()].found = true;
    sections[tracker.current()].insert_at = BomLength(text);
  }
  LineScanner scanner(text);
  Line line;
  while (!tracker.Finished() && scanner.Next(line)) {
    if (line.kind == LineKind::kHeader) {
      const std::size_t s = tracker.OnHeader(line.name);
      if (s != kNone) {
        sections[s].found = true;
        sections[s].insert_at = line.next;
      }
      continue;
    }
    if (line.kind != LineKind::kKey || tracker.current() == kNone) continue;
    SectionWrite& section = sections[tracker.current()];
    section.insert_at = line.next;
    for (KeyWrite& w : section.keys) {
      if (w.placed || !SameAsciiName(w.key, line.name)) continue;
      w.placed = true;
      if (line.has_value) {
        edits.push_back({line.value_begin, line.end, kReplace, 0, std::string(w.value)});
      } else {
        edits.push_back({line.name_end, line.end, kReplace, 0, "=" + std::string(w.value)});
      }
    }
  }

  const std::string_view nl = FirstLineEnd(text, new_line);
  auto key_lines = [&](const SectionWrite& section) {
    std::string lines;
    for (const KeyWrite& w : section.keys) {
      if (w.placed) continue;
      lines.append(w.spelling).append("=").append(w.value).append(nl);
    }
    return lines;
  };
  for (std::size_t s = 0; s < sections.size(); ++s) {
    if (!sections[s].found) continue;
    std::string lines = key_lines(sections[s]);
    if (!lines.empty()) {
      edits.push_back(
          {sections[s].insert_at, sections[s].insert_at, kInsertLines, s, std::move(lines)});
    }
  }
  std::string appended;
  for (const SectionWrite& section : sections) {
    if (section.found) continue;
    appended.append("[").append(section.spelling).append("]").append(nl);
    appended.append(key_lines(section));
  }
  if (!appended.empty()) {
    edits.push_back({text.size(), text.size(), kInsertLines, sections.size(), std::move(appended)});
  }

  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    return std::tie(a.begin, a.kind, a.section) < std::tie(b.begin, b.kind, b.section);
  });
  const std::size_t bom = BomLength(text);
  std::size_t extra = 0;
  for (const Edit& e : edits) extra += e.insert.size() + nl.size();
  std::string out;
  out.reserve(text.size() + extra);
  std::size_t copied = 0;
  for (const Edit& e : edits) {
    out.append(text.substr(copied, e.begin - copied));
    if (e.kind == kInsertLines && out.size() > bom && out.back() != '\n' && out.back() != '\r') {
      out.append(nl);
    }
    out.append(e.insert);
    copied = e.end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace zp

/*
 * Looks up, lists and rewrites INI entries, with every pass over the lines driven by LineScanner.
 * Lookups and writes first group the requested keys by section, then let a SectionTracker pick out
 * the first copies and end the scan early. The listing must show later copies too, so it numbers
 * sections and counts their copies itself. Writing does not touch the text while scanning: it
 * collects edits by offset, sorts them and builds the result in one sweep.
 */
#include "settings/ini_text.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "settings/ini_scan.h"
#include "settings/text_bytes.h"

namespace zp {

using ini_scan::BomLength;
using ini_scan::CanonicalName;
using ini_scan::FirstLineEnd;
using ini_scan::Intern;
using ini_scan::kNone;
using ini_scan::Line;
using ini_scan::LineKind;
using ini_scan::LineScanner;
using ini_scan::SectionTracker;
using ini_scan::TrimBlanks;
using ini_scan::ValueText;
using ini_scan::ValueView;

bool StartsWithUtf8Bom(std::string_view text) { return BomLength(text) != 0; }

std::vector<IniFound> FindIniValues(std::string_view text, std::span<const IniKey> keys) {
  std::vector<IniFound> found(keys.size());
  std::vector<std::string_view> key_names(keys.size());
  std::vector<std::string_view> sections;
  std::vector<std::vector<std::size_t>> pending;  // per section: keys still unanswered
  for (std::size_t k = 0; k < keys.size(); ++k) {
    key_names[k] = CanonicalName(keys[k].key);
    const std::size_t s = Intern(sections, CanonicalName(keys[k].section));
    // Intern returns the old size for a new name, and pending grows in step with sections, so
    // equality here means a section not met before.
    if (s == pending.size()) pending.emplace_back();
    pending[s].push_back(k);
  }
  std::size_t unanswered = keys.size();
  SectionTracker tracker(sections);
  LineScanner scanner(text);
  Line line;
  std::size_t number = 0;
  // Stops at the last answer, or once the tracker has left the last wanted section, so the rest of
  // a long text is not scanned.
  while (unanswered > 0 && !tracker.Finished() && scanner.Next(line)) {
    // Counted before any line is skipped, so blank lines and lines of other sections count too.
    ++number;
    if (line.kind == LineKind::kHeader) {
      tracker.OnHeader(line.name);
      continue;
    }
    if (line.kind != LineKind::kKey || tracker.current() == kNone) continue;
    auto& waiting = pending[tracker.current()];
    // The loop does not stop at a match, because the same key may have been asked for more than
    // once and each request needs its answer.
    for (std::size_t i = 0; i < waiting.size();) {
      const std::size_t k = waiting[i];
      if (SameAsciiName(key_names[k], line.name)) {
        // A line without '=' leaves the value empty but still answers the key, which is how it
        // hides later lines of that name.
        if (line.has_value) found[k].value = ValueText(text, line);
        found[k].line = number;
        // The last waiting key moves into this slot, so i must stay put or that key would miss the
        // comparison with this line.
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
  // A scanner built from a position skips no byte-order mark; the constructor has already moved
  // pos_ past it. Only the position and the line count carry over between calls.
  LineScanner scanner(text_, pos_);
  Line line;
  if (!scanner.Next(line)) return false;
  pos_ = line.next;
  out.number = ++number_;
  out.kind = line.kind == LineKind::kHeader ? IniLine::Kind::kHeader
             : line.kind == LineKind::kKey  ? IniLine::Kind::kKey
                                            : IniLine::Kind::kBlank;
  out.name = line.name;
  // The caller may pass the same object again, so a value from an earlier line must not survive.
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
    // Case is folded before hashing because SameName calls "Days" and "DAYS" equal, and equal keys
    // must have equal hashes.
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
    // Mixing in the section's number spreads out a key name that recurs in many sections.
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
  // The opening part is entered beforehand as number 0 with one copy counted, so a later "[]"
  // becomes copy 1.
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
      // The size is taken before the insertion, so the first new section gets number 1, the next
      // 2. A name already there keeps its number, whatever case this header uses.
      auto [seen, added] = sections.try_emplace(line.name, SectionSeen{sections.size(), 0});
      section_number = seen->second.number;
      // The count before the increment is this copy's index: 0 for the first header of a name, 1
      // for the second.
      copy = seen->second.copies++;
      entry.is_header = true;
      entry.is_read = copy == 0;
    } else {
      entry.key = line.name;
      if (line.has_value) entry.value = ValueView(text, line);
      // The insertion succeeds only for the first line of a key. Lines in later copies never reach
      // the set and keep is_read false.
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
  // The comparison adds 1 for a header or key line and 0 for a blank one, the same lines
  // ForEachIniEntry visits.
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
      // Only the value changes: the key keeps the place and spelling of its first write.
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
  // True only when the section "" is written to. It has no header to set its insertion point, so
  // that starts right after any byte-order mark.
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
    // Moves on with each key line but not with blank ones, so new keys land before the blank lines
    // that close a section.
    section.insert_at = line.next;
    for (KeyWrite& w : section.keys) {
      // Once placed, a key leaves later lines of the same name alone, as a lookup would not reach
      // them.
      if (w.placed || !SameAsciiName(w.key, line.name)) continue;
      w.placed = true;
      if (line.has_value) {
        // Runs to the line's end, not the value's, so trailing blanks go too: writing 2 over "k =
        // 1 " replaces bytes 4 to 6 and gives "k = 2".
        edits.push_back({line.value_begin, line.end, kReplace, 0, std::string(w.value)});
      } else {
        edits.push_back({line.name_end, line.end, kReplace, 0, "=" + std::string(w.value)});
      }
    }
  }

  // Taken from the text as it came in, so all added lines end alike even where the text mixes
  // terminators.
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
    // The number sections.size() is above every real section's, so at the same offset new sections
    // follow the keys added to the last existing one.
    edits.push_back({text.size(), text.size(), kInsertLines, sections.size(), std::move(appended)});
  }

  // Replacements sort before inserted lines at one offset. With "[s]\nk=" both fall at 6, the end
  // of the text, and k must get its value before a new key line follows.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    return std::tie(a.begin, a.kind, a.section) < std::tie(b.begin, b.kind, b.section);
  });
  const std::size_t bom = BomLength(text);
  std::size_t extra = 0;
  // An upper bound: an edit adds its own text and at most one terminator before it.
  for (const Edit& e : edits) extra += e.insert.size() + nl.size();
  std::string out;
  out.reserve(text.size() + extra);
  std::size_t copied = 0;
  for (const Edit& e : edits) {
    out.append(text.substr(copied, e.begin - copied));
    // Ends an unfinished last line first: adding a=2 after "k=1" must not give "k=1a=2". Output
    // that is empty or only a byte-order mark gets no terminator, which would leave a blank first
    // line.
    if (e.kind == kInsertLines && out.size() > bom && out.back() != '\n' && out.back() != '\r') {
      out.append(nl);
    }
    out.append(e.insert);
    // Continuing at the edit's end drops the replaced bytes; for inserted lines begin equals end
    // and nothing is lost.
    copied = e.end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace zp

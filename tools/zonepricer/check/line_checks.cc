#include "tools/zonepricer/check/line_checks.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "settings/text_bytes.h"
#include "tools/zonepricer/system/messages.h"
#include "tools/zonepricer/check/name_match.h"
#include "tools/zonepricer/check/shown_text.h"

namespace zp::tool {
namespace {

constexpr std::string_view kSections[] = {"Parameters", "Area1", "Area2", "Holidays"};

bool IsKnownSection(std::string_view name) {
  return std::any_of(std::begin(kSections), std::end(kSections),
                     [&](std::string_view s) { return SameAsciiName(s, name); });
}

// Lists stay short, so that one warning stays one readable line whatever
// the file holds.
constexpr std::size_t kListed = 8;

// "2, 3 and 4", or the first few and how many more.
std::string LineList(const std::vector<std::size_t>& lines) {
  std::string out;
  const std::size_t shown = std::min(lines.size(), kListed);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) out += i + 1 == lines.size() ? Tr(" and ") : ", ";
    out += std::to_string(lines[i]);
  }
  if (lines.size() > shown) {
    out += Fill(Tr(" and {1} more"), {std::to_string(lines.size() - shown)});
  }
  return out;
}

// "a, b, c", or the first few and how many more.
std::string NameList(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size() && i < kListed; ++i) {
    if (i > 0) out += ", ";
    out += EscapedSettingsText(names[i]);
  }
  if (names.size() > kListed) {
    out += Fill(Tr(" and {1} more"), {std::to_string(names.size() - kListed)});
  }
  return out;
}

class LineChecker {
 public:
  LineChecker(const std::vector<IniEntry>& entries, const CheckReport& report,
              WarningCollector& warnings)
      : report_(report), entries_(entries), warnings_(warnings) {}

  void Run() {
    FindSectionLines();
    CheckHeaders();
    CheckKeyLines();
    CheckDuplicateKeys();
  }

 private:
  const KeyReading& Reading(LoadedKey k) const { return report_.keys[k].reading; }

  std::string DefaultText(LoadedKey k) const {
    return ShownKeyValue(Reading(k).used, report_.separator);
  }

  // The keys of one copy of a section, by the header's position in entries_.
  std::vector<std::string_view> KeysAfter(std::size_t header) const {
    std::vector<std::string_view> keys;
    for (std::size_t j = header + 1; j < entries_.size() && !entries_[j].is_header; ++j) {
      keys.push_back(entries_[j].key);
    }
    return keys;
  }

  // The header line of the copy of a known section that is read.
  std::optional<std::size_t> SectionLine(std::string_view known) const {
    for (std::size_t s = 0; s < std::size(kSections); ++s) {
      if (SameAsciiName(kSections[s], known) && section_lines_[s] != 0) return section_lines_[s];
    }
    return std::nullopt;
  }

  void FindSectionLines() {
    for (const IniEntry& e : entries_) {
      if (!e.is_header || e.copy != 0) continue;
      for (std::size_t s = 0; s < std::size(kSections); ++s) {
        if (SameAsciiName(kSections[s], e.section)) section_lines_[s] = e.line;
      }
    }
  }

  bool IsReadKeyName(std::string_view name) const {
    const std::string n = NormalizedName(name);
    return std::any_of(report_.keys.begin(), report_.keys.end(),
                       [&](const CheckedKey& k) { return NormalizedName(k.reading.key) == n; });
  }

  void CheckHeaders() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const IniEntry& e = entries_[i];
      if (!e.is_header) continue;
      if (IsKnownSection(e.section) && e.copy == 0) continue;
      const std::string subject = "[" + EscapedSettingsText(e.section) + "]";
      const std::vector<std::string_view> keys = KeysAfter(i);
      const std::string ignored = keys.empty()
                                      ? std::string(Tr("it holds no keys"))
                                      : Fill(Tr("its keys are never read: {1}"), {NameList(keys)});
      if (IsKnownSection(e.section)) {
        warnings_.Warn(
            CheckWarningKind::kDuplicateSection, subject, e.line,
            Fill(Tr("appears again (first at line {1}); only the first copy is read, so {2}"),
                 {std::to_string(*SectionLine(e.section)), ignored}));
        continue;
      }
      std::optional<std::string_view> closest;
      std::size_t best = kMisspellingDistance + 1;
      for (std::string_view known : kSections) {
        const auto d = MisspellingDistance(e.section, known);
        if (d && *d < best) {
          best = *d;
          closest = known;
        }
      }
      if (closest) {
        const auto real = SectionLine(*closest);
        const std::string known(*closest);
        warnings_.Warn(
            CheckWarningKind::kMisspelledSection, subject, e.line,
            Fill(Tr("is never read, so {1}; did you mean [{2}]? "), {ignored, known}) +
                (real ? Fill(Tr("[{1}] is read from line {2}"), {known, std::to_string(*real)})
                      : Fill(Tr("There is no [{1}] in the file"), {known})));
        continue;
      }
      std::vector<std::string_view> read_elsewhere;
      for (std::string_view key : keys) {
        if (IsReadKeyName(key)) read_elsewhere.push_back(key);
      }
      if (!read_elsewhere.empty()) {
        warnings_.Warn(
            CheckWarningKind::kUnreadSection, subject, e.line,
            Fill(Tr("is no section the plug-in reads, so these keys in it are never read: {1}"),
                 {NameList(read_elsewhere)}));
      }
    }
  }

  // "Area1.Price1 is read from line 4" or "Area1.Price1 is missing, so 0 is used".
  std::string FateOf(LoadedKey key) const {
    const CheckedKey& k = report_.keys[key];
    if (k.line != 0) {
      return Fill(Tr("{1} is read from line {2}"), {KeyName(k.reading), std::to_string(k.line)});
    }
    return Fill(Tr("{1} is missing, so {2} is used"), {KeyName(k.reading), DefaultText(key)});
  }

  // What a key line's name is to the 16 keys the plug-in reads.
  struct KeyMatch {
    std::string normalized;             // its name, Normalized
    bool known_here = false;            // one of its section's keys, spelt as read
    std::optional<LoadedKey> misspelt;  // close to a key of its section
    std::vector<LoadedKey> exact;       // the same name, but another section's key
  };

  // The match depends only on the section and the name, and files of
  // mistakes repeat them: the answers for recent names are kept, a bounded
  // number of them.
  const KeyMatch& MatchKey(std::string_view section, std::string_view name) {
    std::string memo_key = AsciiLowered(section) + '\n' + AsciiLowered(name);
    if (const auto found = matches_.find(memo_key); found != matches_.end()) return found->second;
    if (matches_.size() >= kMaxRememberedMatches) matches_.clear();
    KeyMatch match;
    match.normalized = NormalizedName(name);
    std::size_t best = kMisspellingDistance + 1;
    for (LoadedKey k : kAllLoadedKeys) {
      const KeyReading& r = Reading(k);
      const bool here = SameAsciiName(r.section, section);
      if (here && SameAsciiName(r.key, name)) match.known_here = true;
      if (known_[k] == match.normalized) {
        if (!here) {
          match.exact.push_back(k);
        } else if (!SameAsciiName(r.key, name)) {
          match.misspelt = k;
          best = 0;
        }
        continue;
      }
      if (!here) continue;
      const auto d = NormalizedMisspellingDistance(match.normalized, known_[k]);
      if (d && *d < best) {
        best = *d;
        match.misspelt = k;
      }
    }
    return matches_.emplace(std::move(memo_key), std::move(match)).first->second;
  }

  void CheckKeyLines() {
    // A file may hold millions of lines: what is known of the 16 keys is
    // worked out once, and a warning's text only when it is kept.
    for (LoadedKey k : kAllLoadedKeys) known_[k] = NormalizedName(Reading(k).key);
    for (const IniEntry& e : entries_) {
      if (e.is_header) continue;
      const auto written = [&] { return QuotedSettingsText(e.key); };
      const auto where = [&] {
        return e.section.empty() && e.copy == 0
                   ? std::string(Tr("before the first header"))
                   : Fill(Tr("in [{1}]"), {EscapedSettingsText(e.section)});
      };
      if (!e.key.empty() && e.key.front() == '[') {
        if (warnings_.Keeps(CheckWarningKind::kBrokenHeader)) {
          warnings_.Add(
              {CheckWarningKind::kBrokenHeader, written(), e.line,
               Fill(Tr("has no closing ']', so it starts no section: the lines after it stay {1}"),
                    {where()})});
        }
        continue;
      }
      // Lines meant as comments are never read, and are meant not to be.
      if (!e.key.empty() && (e.key.front() == ';' || e.key.front() == '#')) continue;
      if (e.copy != 0) continue;  // the section's header has its warning
      const bool in_prologue = e.section.empty();
      if (!in_prologue && !IsKnownSection(e.section)) continue;
      const KeyMatch& match = MatchKey(e.section, e.key);
      const std::vector<LoadedKey>& exact = match.exact;
      const std::optional<LoadedKey>& misspelt = match.misspelt;
      const bool known_here = match.known_here;
      if (known_here) continue;
      if (misspelt) {
        if (warnings_.Keeps(CheckWarningKind::kMisspelledKey)) {
          warnings_.Add({CheckWarningKind::kMisspelledKey,
                         Fill(Tr("{1} in [{2}]"), {written(), EscapedSettingsText(e.section)}),
                         e.line,
                         Fill(Tr("is never read; did you mean {1}? {2}"),
                              {Reading(*misspelt).key, FateOf(*misspelt)})});
        }
        continue;
      }
      if (!exact.empty()) {
        if (!warnings_.Keeps(CheckWarningKind::kMisplacedKey)) continue;
        std::vector<std::string_view> sections;
        for (LoadedKey k : exact) {
          if (std::find(sections.begin(), sections.end(), Reading(k).section) == sections.end()) {
            sections.push_back(Reading(k).section);
          }
        }
        std::string belongs;
        for (std::size_t s = 0; s < sections.size(); ++s) {
          if (s > 0) belongs += Tr(" or ");
          belongs += "[" + std::string(sections[s]) + "]";
        }
        warnings_.Add({CheckWarningKind::kMisplacedKey, written(), e.line,
                       Fill(Tr("stands {1}, where it is never read; it belongs in {2}"),
                            {where(), belongs})});
        continue;
      }
      if (in_prologue) {
        // Close to a key of any section: the prologue is no section at all.
        for (LoadedKey k : kAllLoadedKeys) {
          if (NormalizedMisspellingDistance(match.normalized, known_[k])) {
            if (warnings_.Keeps(CheckWarningKind::kMisplacedKey)) {
              warnings_.Add(
                  {CheckWarningKind::kMisplacedKey, written(), e.line,
                   Fill(Tr("stands before the first header, where it is never read; did you "
                           "mean {1}?"),
                        {KeyName(Reading(k))})});
            }
            break;
          }
        }
      }
    }
  }

  void CheckDuplicateKeys() {
    for (LoadedKey k : kAllLoadedKeys) {
      const KeyReading& r = Reading(k);
      std::vector<std::size_t> lines;
      const IniEntry* first = nullptr;
      for (const IniEntry& e : entries_) {
        if (e.is_header || e.copy != 0 || !SameAsciiName(e.section, r.section) ||
            !SameAsciiName(e.key, r.key)) {
          continue;
        }
        if (!first) first = &e;
        lines.push_back(e.line);
      }
      if (lines.size() < 2) continue;
      std::string message = Fill(Tr("appears on lines {1}; only line {2} is read"),
                                 {LineList(lines), std::to_string(lines[0])});
      if (!first->value) {
        message +=
            Fill(Tr(", which has no '=', so the key is missing and {1} is used"), {DefaultText(k)});
      } else {
        message += " (" + QuotedSettingsText(*first->value) + ")";
      }
      warnings_.Warn(CheckWarningKind::kDuplicateKey, KeyName(r), lines[1], std::move(message));
    }
  }

  const CheckReport& report_;
  const std::vector<IniEntry>& entries_;
  WarningCollector& warnings_;
  static constexpr std::size_t kMaxRememberedMatches = 4096;
  PerLoadedKey<std::string> known_;  // the keys' names, NormalizedName
  std::unordered_map<std::string, KeyMatch> matches_;
  std::size_t section_lines_[std::size(kSections)] = {};
};

}  // namespace

void FindKeyLines(const std::vector<IniEntry>& entries, PerLoadedKey<CheckedKey>& keys) {
  for (CheckedKey& k : keys) {
    for (const IniEntry& e : entries) {
      if (!e.is_header && e.is_read && SameAsciiName(e.section, k.reading.section) &&
          SameAsciiName(e.key, k.reading.key)) {
        if (e.value) k.line = e.line;
        break;
      }
    }
  }
}

void CheckLines(const std::vector<IniEntry>& entries, const CheckReport& report,
                WarningCollector& warnings) {
  LineChecker(entries, report, warnings).Run();
}

}  // namespace zp::tool

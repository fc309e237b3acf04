#include "tools/zonepricer/check/line_checks.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "settings/text_bytes.h"
#include "tools/zonepricer/check/name_match.h"
#include "tools/zonepricer/check/section_walk.h"
#include "tools/zonepricer/check/shown_text.h"
#include "tools/zonepricer/system/messages.h"

namespace zp::tool {
namespace {

// Lists stay short, so that one warning stays one readable line whatever
// the file holds.
constexpr std::size_t kListed = 8;

// The first kListed items of a list, and how many there were.
template <typename T>
struct ShortList {
  std::vector<T> first;
  std::size_t count = 0;

  void Add(const T& item) {
    if (count++ < kListed) first.push_back(item);
  }
  bool empty() const { return count == 0; }
};

// "2, 3 and 4", or the first few and how many more.
std::string LineList(const ShortList<std::size_t>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.first.size(); ++i) {
    if (i > 0) out += i + 1 == lines.count ? Tr(" and ") : ", ";
    out += std::to_string(lines.first[i]);
  }
  if (lines.count > lines.first.size()) {
    out +=
        FormatMessageText(Tr(" and {1} more"), {std::to_string(lines.count - lines.first.size())});
  }
  return out;
}

// "a, b, c", or the first few and how many more.
std::string NameList(const ShortList<std::string_view>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.first.size(); ++i) {
    if (i > 0) out += ", ";
    out += EscapedSettingsText(names.first[i]);
  }
  if (names.count > names.first.size()) {
    out +=
        FormatMessageText(Tr(" and {1} more"), {std::to_string(names.count - names.first.size())});
  }
  return out;
}

// A file may hold millions of lines: they are read one at a time, twice,
// and what is kept of them is bounded (the lines of the first copies of the
// three sections, short lists, and the warnings the collector keeps).
class LineChecker {
 public:
  LineChecker(std::string_view text, const CheckReport& report, WarningCollector& warnings)
      : report_(report), text_(text), warnings_(warnings) {
    for (LoadedKey k : kAllLoadedKeys) known_[k] = NormalizedName(Reading(k).key);
  }

  void Run() {
    FindSectionsAndDuplicates();
    IniLineReader reader(text_);
    IniLine line;
    while (reader.Next(line)) {
      if (line.kind == IniLine::Kind::kHeader) {
        CloseHeader();
        walk_.OnHeader(line.name);
        OpenHeader(line);
      } else if (line.kind == IniLine::Kind::kKey) {
        NoteKeyOfHeader(line.name);
        CheckKeyLine(line);
      }
    }
    CloseHeader();
    WarnDuplicateKeys();
  }

 private:
  const KeyReading& Reading(LoadedKey k) const { return report_.keys[k].reading; }

  std::string DefaultText(LoadedKey k) const {
    return ShownKeyValue(Reading(k).used, report_.separator);
  }

  // The header line of the copy of a known section that is read.
  std::optional<std::size_t> SectionLine(std::size_t known) const {
    if (known == kNoSection || section_lines_[known] == 0) return std::nullopt;
    return section_lines_[known];
  }

  // The first pass: where each section that is read starts, and the lines
  // of every key the plug-in reads in the copy that is read.
  void FindSectionsAndDuplicates() {
    WalkReadSections(
        text_,
        [&](const IniLine& header, const SectionWalk& walk) {
          if (walk.first_copy()) section_lines_[walk.known()] = header.number;
        },
        [&](const IniLine& line, const SectionWalk& walk) {
          for (LoadedKey k : kAllLoadedKeys) {
            const KeyReading& r = Reading(k);
            if (!SameAsciiName(walk.name(), r.section) || !SameAsciiName(line.name, r.key)) {
              continue;
            }
            KeyLines& lines = key_lines_[k];
            if (lines.lines.empty()) lines.first_value = line.value;
            lines.lines.Add(line.number);
          }
        });
  }

  bool IsReadKeyName(std::string_view name) const {
    const std::string n = NormalizedName(name);
    return std::any_of(known_.begin(), known_.end(), [&](const std::string& k) { return k == n; });
  }

  // A header that may have a warning, which needs the keys of its copy of
  // the section: it is given when the next header comes, or the text ends.
  struct PendingHeader {
    enum class What { kNone, kDuplicate, kMisspelled, kUnread } what = What::kNone;
    std::size_t line = 0;
    std::string_view name;
    std::size_t closest = kNoSection;  // kMisspelled: the section meant
    ShortList<std::string_view> keys;
    ShortList<std::string_view> read_elsewhere;  // kUnread: keys the plug-in reads elsewhere
  };

  void OpenHeader(const IniLine& header) {
    pending_ = PendingHeader{};
    if (walk_.first_copy()) return;
    pending_.line = header.number;
    pending_.name = header.name;
    if (walk_.known() != kNoSection) {
      pending_.what = PendingHeader::What::kDuplicate;
      return;
    }
    pending_.closest = ClosestSection(header.name);
    pending_.what = pending_.closest != kNoSection ? PendingHeader::What::kMisspelled
                                                   : PendingHeader::What::kUnread;
  }

  // The section the plug-in reads that `name` is a misspelling of, or
  // kNoSection; remembered for the last name, as files repeat headers.
  std::size_t ClosestSection(std::string_view name) {
    if (SameAsciiName(name, last_header_)) return last_closest_;
    std::size_t closest = kNoSection;
    std::size_t best = kMisspellingDistance + 1;
    for (std::size_t s = 0; s < std::size(kSections); ++s) {
      const auto d = MisspellingDistance(name, kSections[s]);
      if (d && *d < best) {
        best = *d;
        closest = s;
      }
    }
    last_header_ = name;
    last_closest_ = closest;
    return closest;
  }

  void NoteKeyOfHeader(std::string_view key) {
    if (pending_.what == PendingHeader::What::kNone) return;
    pending_.keys.Add(key);
    if (pending_.what == PendingHeader::What::kUnread && IsReadKeyName(key)) {
      pending_.read_elsewhere.Add(key);
    }
  }

  void CloseHeader() {
    const PendingHeader& h = pending_;
    if (h.what == PendingHeader::What::kNone) return;
    const auto subject = [&] { return "[" + EscapedSettingsText(h.name) + "]"; };
    const auto ignored = [&] {
      return h.keys.empty()
                 ? std::string(Tr("it holds no keys"))
                 : FormatMessageText(Tr("its keys are never read: {1}"), {NameList(h.keys)});
    };
    switch (h.what) {
      case PendingHeader::What::kNone:
        break;
      case PendingHeader::What::kDuplicate:
        if (warnings_.CountAndCheckKept(CheckWarningKind::kDuplicateSection)) {
          warnings_.Add(
              {CheckWarningKind::kDuplicateSection, subject(), h.line,
               FormatMessageText(
                   Tr("appears again (first at line {1}); only the first copy is read, so {2}"),
                   {std::to_string(*SectionLine(KnownSection(h.name))), ignored()})});
        }
        break;
      case PendingHeader::What::kMisspelled:
        if (warnings_.CountAndCheckKept(CheckWarningKind::kMisspelledSection)) {
          const auto real = SectionLine(h.closest);
          const std::string known(kSections[h.closest]);
          warnings_.Add(
              {CheckWarningKind::kMisspelledSection, subject(), h.line,
               FormatMessageText(Tr("is never read, so {1}; did you mean [{2}]? "),
                                 {ignored(), known}) +
                   (real ? FormatMessageText(Tr("[{1}] is read from line {2}"),
                                             {known, std::to_string(*real)})
                         : FormatMessageText(Tr("There is no [{1}] in the file"), {known}))});
        }
        break;
      case PendingHeader::What::kUnread:
        if (!h.read_elsewhere.empty() &&
            warnings_.CountAndCheckKept(CheckWarningKind::kUnreadSection)) {
          warnings_.Add(
              {CheckWarningKind::kUnreadSection, subject(), h.line,
               FormatMessageText(
                   Tr("is no section the plug-in reads, so these keys in it are never read: {1}"),
                   {NameList(h.read_elsewhere)})});
        }
        break;
    }
    pending_ = PendingHeader{};
  }

  // "Area1.Price1 is read from line 4" or "Area1.Price1 is missing, so 0 is used".
  std::string FateOf(LoadedKey key) const {
    const CheckedKey& k = report_.keys[key];
    if (k.line != 0) {
      return FormatMessageText(Tr("{1} is read from line {2}"),
                               {KeyName(k.reading), std::to_string(k.line)});
    }
    return FormatMessageText(Tr("{1} is missing, so {2} is used"),
                             {KeyName(k.reading), DefaultText(key)});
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

  // A warning's text is worked out only when it is kept.
  void CheckKeyLine(const IniLine& line) {
    const std::string_view key = line.name;
    const auto written = [&] { return QuotedSettingsText(key); };
    const auto where = [&] {
      return walk_.in_prologue()
                 ? std::string(Tr("before the first header"))
                 : FormatMessageText(Tr("in [{1}]"), {EscapedSettingsText(walk_.name())});
    };
    if (!key.empty() && key.front() == '[') {
      if (warnings_.CountAndCheckKept(CheckWarningKind::kBrokenHeader)) {
        warnings_.Add(
            {CheckWarningKind::kBrokenHeader, written(), line.number,
             FormatMessageText(
                 Tr("has no closing ']', so it starts no section: the lines after it stay {1}"),
                 {where()})});
      }
      return;
    }
    // Lines meant as comments are never read, and are meant not to be.
    if (!key.empty() && (key.front() == ';' || key.front() == '#')) return;
    // Later copies of a section have their header's warning; sections the
    // plug-in does not read, theirs.
    const bool in_prologue = walk_.in_prologue();
    if (!in_prologue && !walk_.first_copy()) return;
    const std::string_view section = in_prologue ? std::string_view() : walk_.name();
    const KeyMatch& match = MatchKey(section, key);
    if (match.known_here) return;
    if (match.misspelt) {
      if (warnings_.CountAndCheckKept(CheckWarningKind::kMisspelledKey)) {
        warnings_.Add(
            {CheckWarningKind::kMisspelledKey,
             FormatMessageText(Tr("{1} in [{2}]"), {written(), EscapedSettingsText(section)}),
             line.number,
             FormatMessageText(Tr("is never read; did you mean {1}? {2}"),
                               {Reading(*match.misspelt).key, FateOf(*match.misspelt)})});
      }
      return;
    }
    if (!match.exact.empty()) {
      if (!warnings_.CountAndCheckKept(CheckWarningKind::kMisplacedKey)) return;
      std::vector<std::string_view> sections;
      for (LoadedKey k : match.exact) {
        if (std::find(sections.begin(), sections.end(), Reading(k).section) == sections.end()) {
          sections.push_back(Reading(k).section);
        }
      }
      std::string belongs;
      for (std::size_t s = 0; s < sections.size(); ++s) {
        if (s > 0) belongs += Tr(" or ");
        belongs += "[" + std::string(sections[s]) + "]";
      }
      warnings_.Add({CheckWarningKind::kMisplacedKey, written(), line.number,
                     FormatMessageText(Tr("stands {1}, where it is never read; it belongs in {2}"),
                                       {where(), belongs})});
      return;
    }
    if (!in_prologue) return;
    // Close to a key of any section: the prologue is no section at all.
    for (LoadedKey k : kAllLoadedKeys) {
      if (NormalizedMisspellingDistance(match.normalized, known_[k])) {
        if (warnings_.CountAndCheckKept(CheckWarningKind::kMisplacedKey)) {
          warnings_.Add({CheckWarningKind::kMisplacedKey, written(), line.number,
                         FormatMessageText(
                             Tr("stands before the first header, where it is never read; did you "
                                "mean {1}?"),
                             {KeyName(Reading(k))})});
        }
        break;
      }
    }
  }

  void WarnDuplicateKeys() {
    for (LoadedKey k : kAllLoadedKeys) {
      const KeyLines& found = key_lines_[k];
      if (found.lines.count < 2) continue;
      const std::vector<std::size_t>& lines = found.lines.first;
      std::string message = FormatMessageText(Tr("appears on lines {1}; only line {2} is read"),
                                              {LineList(found.lines), std::to_string(lines[0])});
      if (!found.first_value) {
        message += FormatMessageText(
            Tr(", which has no '=', so the key is missing and {1} is used"), {DefaultText(k)});
      } else {
        message += " (" + QuotedSettingsText(*found.first_value) + ")";
      }
      warnings_.Warn(CheckWarningKind::kDuplicateKey, KeyName(Reading(k)), lines[1],
                     std::move(message));
    }
  }

  // Where one of the 16 keys is written in the copy of its section that is read.
  struct KeyLines {
    ShortList<std::size_t> lines;
    std::optional<std::string_view> first_value;  // of its first line
  };

  const CheckReport& report_;
  std::string_view text_;
  WarningCollector& warnings_;
  static constexpr std::size_t kMaxRememberedMatches = 4096;
  PerLoadedKey<std::string> known_;  // the keys' names, NormalizedName
  std::unordered_map<std::string, KeyMatch> matches_;
  std::size_t section_lines_[std::size(kSections)] = {};
  PerLoadedKey<KeyLines> key_lines_;
  SectionWalk walk_;
  PendingHeader pending_;
  std::string_view last_header_ = "\n";  // no header's name holds a line end
  std::size_t last_closest_ = kNoSection;
};

}  // namespace

void FindKeyLines(std::string_view text, PerLoadedKey<CheckedKey>& keys) {
  bool found[kLoadedKeyCount] = {};
  WalkReadSections(
      text, [](const IniLine&, const SectionWalk&) {},
      [&](const IniLine& line, const SectionWalk& walk) {
        for (std::size_t i = 0; i < kLoadedKeyCount; ++i) {
          CheckedKey& k = keys.items[i];
          if (found[i] || !SameAsciiName(walk.name(), k.reading.section) ||
              !SameAsciiName(line.name, k.reading.key)) {
            continue;
          }
          // The first line of the key is the one read, with or without a value.
          found[i] = true;
          if (line.value) k.line = line.number;
        }
      });
}

void CheckLines(std::string_view text, const CheckReport& report, WarningCollector& warnings) {
  LineChecker(text, report, warnings).Run();
}

}  // namespace zp::tool

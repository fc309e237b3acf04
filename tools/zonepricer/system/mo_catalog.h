// A GNU gettext message catalogue (.mo file) held in memory: for systems
// whose C library has no gettext (mingw), read from the same files msgfmt
// makes for the others.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zp::tool {

// How a language picks the form of a text with a count.
enum class PluralRule {
  kEnglish,  // 1 | everything else
  kRussian,  // 1, 21, 101 | 2-4, 22-24 | 0, 5-20, 25-30, 11-14
};

// The rule of a language code ("ru", "ru_RU.UTF-8", "en"): Russian for
// "ru", the English rule for any other.
PluralRule PluralRuleOf(std::string_view language);

// Index of the form the rule picks for `n`: 0 or 1, or 0 to 2 for Russian.
unsigned PluralIndex(PluralRule rule, unsigned long long n);

class MoCatalog {
 public:
  // Parses the bytes of a .mo file of either byte order. Returns nullopt
  // when they are not one: a bad magic number, a table or a string that
  // lies outside the bytes, or a string without its terminating NUL.
  static std::optional<MoCatalog> Parse(std::string bytes, PluralRule rule);

  // The translation of `english`; null when the catalogue has none (or an
  // empty one, as msgfmt leaves untranslated entries out anyway).
  const char* Find(std::string_view english) const;

  // The form of the plural entry keyed by `singular` that the rule picks
  // for `n`; null when there is none.
  const char* FindPlural(std::string_view singular, unsigned long long n) const;

 private:
  MoCatalog() = default;
  std::string bytes_;
  PluralRule rule_ = PluralRule::kEnglish;
  // msgid (its singular part) -> offset of the translation in bytes_; the
  // translation's plural forms follow each other, NUL-separated.
  std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> entries_;
};

}  // namespace zp::tool

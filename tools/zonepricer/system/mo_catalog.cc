/*
 * Parses a compiled message catalogue into a map from English text to the place of its
 * translation, then answers lookups from that map. Parse checks each string's bounds and closing
 * NUL once, so Find and FindPlural can return plain C strings that point into bytes_. Such a
 * pointer is good only while the catalogue it came from is neither destroyed, moved nor assigned
 * to. Plural forms follow the rule the caller gave, not the one in the file's header.
 */
#include "tools/zonepricer/system/mo_catalog.h"

#include <cstdint>
#include <cstring>

namespace zp::tool {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;

}  // namespace

PluralRule PluralRuleOf(std::string_view language) {
  const bool russian = language.substr(0, 2) == "ru" &&
                       (language.size() == 2 || language[2] == '_' || language[2] == '.' ||
                        language[2] == '@' || language[2] == '-');
  return russian ? PluralRule::kRussian : PluralRule::kEnglish;
}

unsigned PluralIndex(PluralRule rule, unsigned long long n) {
  if (rule == PluralRule::kEnglish) return n == 1 ? 0 : 1;
  // For example 21 gives index 0 and 22 gives 1, while 11 and 12 both give 2: the tests on tens
  // take the teens out of the first two forms.
  const unsigned long long tens = n % 100, ones = n % 10;
  if (ones == 1 && tens != 11) return 0;
  if (ones >= 2 && ones <= 4 && (tens < 10 || tens >= 20)) return 1;
  return 2;
}

std::optional<MoCatalog> MoCatalog::Parse(std::string bytes, PluralRule rule) {
  MoCatalog catalog;
  catalog.bytes_ = std::move(bytes);
  catalog.rule_ = rule;
  const std::string& b = catalog.bytes_;
  if (b.size() < 20) return std::nullopt;
  bool swapped = false;
  // Captures swapped by reference, so the magic number is read in the default order and later
  // words in the order it revealed. Comparing at with the size first keeps the unsigned
  // subtraction from wrapping.
  auto word = [&](std::size_t at) -> std::optional<std::uint32_t> {
    if (at > b.size() || b.size() - at < 4) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return swapped ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                      std::uint32_t{p[2]} << 8 | p[3])
                   : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
                      std::uint32_t{p[1]} << 8 | p[0]);
  };
  const std::uint32_t magic = *word(0);
  if (magic == kSwappedMagic) {
    swapped = true;
  } else if (magic != kMagic) {
    return std::nullopt;
  }
  const auto count = word(8), originals = word(12), translations = word(16);
  if (!count || !originals || !translations) return std::nullopt;
  // One string of a table: its bytes must lie inside the file, NUL after.
  auto string_at = [&](std::uint32_t table,
                       std::uint32_t i) -> std::optional<std::pair<std::size_t, std::size_t>> {
    const std::size_t entry = std::size_t{table} + std::size_t{i} * 8;
    const auto length = word(entry), offset = word(entry + 4);
    if (!length || !offset) return std::nullopt;
    // Refuses equality too, to leave room for the NUL: 5 bytes at offset 95 need a file of at
    // least 101.
    if (*offset > b.size() || b.size() - *offset <= *length) return std::nullopt;
    if (b[std::size_t{*offset} + *length] != '\0') return std::nullopt;
    return std::make_pair(std::size_t{*offset}, std::size_t{*length});
  };
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto original = string_at(*originals, i);
    const auto translation = string_at(*translations, i);
    if (!original || !translation) return std::nullopt;
    // A plural entry's key is "singular\0plural": it is found by the singular.
    std::string_view key(b.data() + original->first, original->second);
    key = key.substr(0, key.find('\0'));
    if (key.empty() || translation->second == 0) continue;  // the header, or untranslated
    // Stores an offset, not a pointer, so entries stay right when the catalogue is moved. On a
    // duplicate key the first entry stays.
    catalog.entries_.emplace(std::string(key), *translation);
  }
  return catalog;
}

const char* MoCatalog::Find(std::string_view english) const {
  const auto it = entries_.find(std::string(english));
  return it == entries_.end() ? nullptr : bytes_.data() + it->second.first;
}

const char* MoCatalog::FindPlural(std::string_view singular, unsigned long long n) const {
  const auto it = entries_.find(std::string(singular));
  if (it == entries_.end()) return nullptr;
  std::string_view forms(bytes_.data() + it->second.first, it->second.second);
  // Each turn drops one form and its NUL: Russian n = 5 has index 2, so two are skipped. Too few
  // forms give null.
  for (unsigned index = PluralIndex(rule_, n); index > 0; --index) {
    const std::size_t nul = forms.find('\0');
    if (nul == std::string_view::npos) return nullptr;
    forms.remove_prefix(nul + 1);
  }
  return forms.data();
}

}  // namespace zp::tool

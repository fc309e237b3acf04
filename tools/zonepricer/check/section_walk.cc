/*
 * Looks each header up in kSections and remembers the names met, so later copies can be told from
 * the first.
 */
#include "tools/zonepricer/check/section_walk.h"

#include "settings/text_bytes.h"

namespace zp::tool {

std::size_t KnownSection(std::string_view name) {
  for (std::size_t s = 0; s < std::size(kSections); ++s) {
    if (SameAsciiName(kSections[s], name)) return s;
  }
  return kNoSection;
}

void SectionWalk::OnHeader(std::string_view name) {
  after_header_ = true;
  name_ = name;
  known_ = KnownSection(name);
  // Must run before seen_ is set below, or no copy would count as first.
  first_copy_ = known_ != kNoSection && !seen_[known_];
  if (known_ != kNoSection) seen_[known_] = true;
}

}  // namespace zp::tool

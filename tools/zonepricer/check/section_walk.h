// The sections of a settings file as the plug-in's reader sees them: which
// sections it reads, and, line by line, which section and which copy of it
// a line is in. Only the opening part before any header and the first copy
// of each section are ever read. Views into the caller's text; pure.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "settings/ini_text.h"

namespace zp::tool {

// The sections the plug-in reads, in a fixed order that indexes them.
constexpr std::string_view kSections[] = {"Parameters", "Area1", "Area2", "Holidays"};
constexpr std::size_t kNoSection = std::size(kSections);

// The index in kSections of the section named `name` (without regard to
// ASCII case), or kNoSection.
std::size_t KnownSection(std::string_view name);

// Which section, and which copy of it, the lines are in, as the reader
// counts them: only the opening part before any header and the first copy
// of each section are ever read.
class SectionWalk {
 public:
  // Enters the section a header with `name` starts.
  void OnHeader(std::string_view name);
  // True until the first header.
  bool in_prologue() const { return !after_header_; }
  std::string_view name() const { return name_; }
  std::size_t known() const { return known_; }
  // The first copy of a section the plug-in reads.
  bool first_copy() const { return first_copy_; }

 private:
  bool after_header_ = false;
  std::string_view name_;
  std::size_t known_ = kNoSection;
  bool first_copy_ = false;
  bool seen_[std::size(kSections)] = {};
};

// Goes through the lines of `text`, calling on_header(line, walk) for each
// header, once `walk` has entered its section, and on_key(line, walk) for
// each key line of the first copy of a section the plug-in reads.
template <typename OnHeader, typename OnKey>
void WalkReadSections(std::string_view text, OnHeader on_header, OnKey on_key) {
  SectionWalk walk;
  IniLineReader reader(text);
  IniLine line;
  while (reader.Next(line)) {
    if (line.kind == IniLine::Kind::kHeader) {
      walk.OnHeader(line.name);
      on_header(line, walk);
    } else if (line.kind == IniLine::Kind::kKey && walk.first_copy()) {
      on_key(line, walk);
    }
  }
}

}  // namespace zp::tool

// The warnings of a check as they are found. A file of a million mistyped
// lines would otherwise keep a million warnings: past the first
// kMaxWarningsPerKind of a kind only their count is kept.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/zonepricer/check/check_report.h"

namespace zp::tool {

inline constexpr std::size_t kCheckWarningKindCount =
    static_cast<std::size_t>(CheckWarningKind::kLoneSurrogate) + 1;

// Not thread-safe; one collector per report and part of it.
class WarningCollector {
 public:
  // Counts one more warning of `kind`; true when it is one of those kept, so
  // that a caller may build its text only then, and Add it.
  bool Keeps(CheckWarningKind kind);

  // Keeps the warning; call only when Keeps(warning.kind) said so.
  void Add(CheckWarning warning);

  // Keeps(kind), and the warning when it is kept.
  void Warn(CheckWarningKind kind, std::string subject, std::size_t line, std::string message);

  // Puts the warnings kept in order of their lines, equal lines as found.
  void SortByLine();

  // The warnings kept, in their order; after the last one of each kind that
  // had more, one of the same kind with no subject, line 0 and the message
  // "and N more like this". Leaves the collector empty of warnings.
  std::vector<CheckWarning> Take();

 private:
  std::vector<CheckWarning> kept_;
  std::size_t found_[kCheckWarningKindCount] = {};
};

}  // namespace zp::tool

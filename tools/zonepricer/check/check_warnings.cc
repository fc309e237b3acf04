/*
 * Counts warnings per kind and keeps only the first ones of each, so that Take can close a kind
 * that ran over with one summary line. Warn counts and keeps in one step, while Add leaves the
 * count alone and relies on its caller to have counted first. SortByLine has to run before Take,
 * which hands the list over.
 */
#include "tools/zonepricer/check/check_warnings.h"

#include <algorithm>
#include <utility>

#include "tools/zonepricer/system/messages.h"

namespace zp::tool {

bool WarningCollector::CountAndCheckKept(CheckWarningKind kind) {
  return ++found_[static_cast<std::size_t>(kind)] <= kMaxWarningsPerKind;
}

void WarningCollector::Add(CheckWarning warning) { kept_.push_back(std::move(warning)); }

void WarningCollector::Warn(CheckWarningKind kind, std::string subject, std::size_t line,
                            std::string message) {
  if (CountAndCheckKept(kind))
    kept_.push_back({kind, std::move(subject), line, std::move(message)});
}

void WarningCollector::SortByLine() {
  std::stable_sort(kept_.begin(), kept_.end(),
                   [](const CheckWarning& a, const CheckWarning& b) { return a.line < b.line; });
}

std::vector<CheckWarning> WarningCollector::Take() {
  for (std::size_t kind = 0; kind < std::size(found_); ++kind) {
    if (found_[kind] <= kMaxWarningsPerKind) continue;
    std::size_t last = 0;
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if (static_cast<std::size_t>(kept_[i].kind) == kind) last = i;
    }
    // Goes right behind the kind's last kept warning. With 5 found beyond the limit the message
    // says "and 5 more like this".
    kept_.insert(kept_.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                 {static_cast<CheckWarningKind>(kind), std::string(), 0,
                  FormatMessageText(TrN("and {1} more like this", "and {1} more like this",
                                        found_[kind] - kMaxWarningsPerKind),
                                    {std::to_string(found_[kind] - kMaxWarningsPerKind)})});
  }
  return std::exchange(kept_, {});
}

}  // namespace zp::tool

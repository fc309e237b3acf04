/*
 * Reports a priced block's problems, sums its totals and passes its output on, one block per call.
 * Since line_ advances by each block's line count, calls must come in input order for the reported
 * numbers to match the input. A fatal problem or a failed write sets stopped_, which no later call
 * clears.
 */
#include "tools/zonepricer/price/block_writer.h"

#include <algorithm>
#include <string>

#include "tools/zonepricer/system/messages.h"

namespace zp::tool {

bool ReportProblem(const Problem& problem, long long first_line) {
  const std::string line = std::to_string(first_line + problem.line - 1);
  switch (problem.kind) {
    case ProblemKind::kSkipped:
      Complain(FormatMessageText(Tr("line {1}: {2}; row skipped"), {line, problem.text}));
      return false;
    case ProblemKind::kWarning:
      Complain(FormatMessageText(Tr("line {1}: {2}"), {line, Tr("warning: ") + problem.text}));
      return false;
    case ProblemKind::kFatal:
      Complain(FormatMessageText(Tr("line {1}: {2}"), {line, problem.text}));
      return true;
  }
  return false;
}

bool BlockWriter::Write(const Block& block, const std::vector<Problem>& more) {
  std::vector<const Problem*> problems;
  for (const Problem& p : block.problems) problems.push_back(&p);
  if (!more.empty()) {
    // Each list is in line order and a block holds few.
    for (const Problem& p : more) problems.push_back(&p);
    // Stable, so that on a shared line the block's own problems come before those of `more`.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem* a, const Problem* b) { return a->line < b->line; });
  }
  for (const Problem* p : problems) {
    if (ReportProblem(*p, line_)) stopped_ = true;
  }
  AddTotals(totals_, block.totals, line_);
  line_ += block.lines;
  if (out_ != nullptr && !out_->Write(block.output.view())) stopped_ = true;
  if (job_.show_progress) progress_.Update(totals_.calls);
  return !stopped_;
}

}  // namespace zp::tool

#include "tools/zonepricer/price/block_writer.h"

#include <string>

#include "tools/zonepricer/system/messages.h"

namespace zp::tool {

bool BlockWriter::Write(const Block& block) {
  for (const Problem& p : block.problems) {
    const std::string line = std::to_string(line_ + p.line - 1);
    switch (p.kind) {
      case ProblemKind::kSkipped:
        Complain(Fill(Tr("line {1}: {2}; row skipped"), {line, p.text}));
        break;
      case ProblemKind::kWarning:
        Complain(Fill(Tr("line {1}: {2}"), {line, Tr("warning: ") + p.text}));
        break;
      case ProblemKind::kFatal:
        Complain(Fill(Tr("line {1}: {2}"), {line, p.text}));
        stopped_ = true;
        break;
    }
  }
  if (totals_.first_multiline == 0 && block.totals.first_multiline != 0) {
    totals_.first_multiline = line_ + block.totals.first_multiline - 1;
  }
  line_ += block.lines;
  if (!out_.Write(block.output.view())) stopped_ = true;
  // Blocks are written in order: all of the input before this one's end is done.
  if (block.view != nullptr) mapped_->LetGo(block.view_end);
  AddTotals(totals_, block.totals);
  if (job_.show_progress) progress_.Update(totals_.calls);
  return !stopped_;
}

}  // namespace zp::tool

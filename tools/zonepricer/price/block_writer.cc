#include "tools/zonepricer/price/block_writer.h"

#include <string>

#include "tools/zonepricer/system/messages.h"

namespace zp::tool {

bool BlockWriter::Write(const Block& block) {
  for (const Problem& p : block.problems) {
    const std::string line = std::to_string(line_ + p.line - 1);
    Complain(p.fatal ? Fill(Tr("line {1}: {2}"), {line, p.text})
                     : Fill(Tr("line {1}: {2}; row skipped"), {line, p.text}));
    if (p.fatal) stopped_ = true;
  }
  line_ += block.lines;
  if (!out_.Write(block.output.view())) stopped_ = true;
  AddTotals(totals_, block.totals);
  if (job_.show_progress) progress_.Update(totals_.calls);
  return !stopped_;
}

}  // namespace zp::tool

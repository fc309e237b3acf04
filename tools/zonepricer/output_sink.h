// Standard output that is checked: a full disk or a closed pipe is noticed
// at the write that meets it, and the command ends non-zero.
#pragma once

#include <cstdio>
#include <string_view>

namespace zp::tool {

// The exit status for output that went to a pipe whose reader has gone: what
// a shell shows for a program ended by SIGPIPE.
constexpr int kBrokenPipeStatus = 141;

// Writes to one stream. After the first failed write every later write is
// dropped, and the cause is kept. One thread at a time.
class OutputSink {
 public:
  explicit OutputSink(std::FILE* file) : file_(file) {}

  // False when the bytes could not all be written (now or before).
  bool Write(std::string_view bytes);
  // Flushes the stream; false when that or an earlier write failed.
  bool Flush();

  bool failed() const { return error_ != 0; }
  int error() const { return error_; }  // errno of the failure, 0 if none

 private:
  std::FILE* file_;
  int error_ = 0;
};

// For a failed sink: says nothing for a closed pipe (as Unix tools do) and
// returns kBrokenPipeStatus; otherwise prints "zonepricer: cannot write the
// output: <cause>" to standard error and returns 2.
int ReportOutputFailure(const OutputSink& sink);

// Flushes standard output once a command has printed; returns `status` when
// everything reached it, otherwise what ReportOutputFailure returns.
int FinishStandardOutput(int status);

}  // namespace zp::tool

// The tool's two streams: standard output that is checked (a full disk or a
// closed pipe is noticed at the write that meets it, and the command ends
// non-zero), and its messages on standard error.
#pragma once

#include <cstdio>
#include <string_view>

#include "tools/zonepricer/exit_status.h"
#include "tools/zonepricer/system/tool_platform.h"

namespace zp::tool {

// Writes "zonepricer: <message>" and a line end to standard error, as the
// tool's own text.
void Complain(std::string_view message);

// Writes bytes to one stream as WriteFileBytes does (unchanged when
// redirected), or to a file the tool opened. After the first failed write
// every later write is dropped, and the cause is kept. One thread at a time.
class OutputSink {
 public:
  explicit OutputSink(Stream stream) : stream_(stream) {}
  // `file` (opened for writing bytes) stays the caller's to close.
  explicit OutputSink(std::FILE* file) : file_(file) {}

  // False when the bytes could not all be written (now or before).
  bool Write(std::string_view bytes);
  // Flushes the stream; false when that or an earlier write failed.
  bool Flush();

  bool failed() const { return error_ != 0; }
  int error() const { return error_; }  // errno of the failure, 0 if none

 private:
  Stream stream_ = Stream::kOut;
  std::FILE* file_ = nullptr;
  int error_ = 0;
};

// For a failed sink: says nothing for a closed pipe (as Unix tools do) and
// prints "zonepricer: cannot write the output: <cause>" to standard error
// otherwise; returns kExitOutputFailed either way.
ExitStatus ReportOutputFailure(const OutputSink& sink);

}  // namespace zp::tool

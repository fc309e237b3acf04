/*
 * Keeps a stream's first write or flush error and turns it into the command's exit status.
 */
#include "tools/zonepricer/output_sink.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace zp::tool {

void Complain(std::string_view message) {
  WriteText(Stream::kErr, "zonepricer: " + std::string(message) + "\n");
}

bool OutputSink::Write(std::string_view bytes) {
  if (error_ != 0) return false;
  if (bytes.empty()) return true;
  errno = 0;
  if (!WriteFileBytes(stream_, bytes)) {
    // EIO stands in when errno stayed 0: a zero error_ would read as success and let later writes
    // through.
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool OutputSink::Flush() {
  if (error_ != 0) return false;
  errno = 0;
  if (!FlushStream(stream_)) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

int ReportOutputFailure(const OutputSink& sink) {
  if (sink.error() == EPIPE) return kBrokenPipeStatus;
  Complain(std::string("cannot write the output: ") + std::strerror(sink.error()));
  return 2;
}

int FinishStandardOutput(int status) {
  OutputSink out(Stream::kOut);
  // A failed flush overrides even a non-zero status: 1 becomes 141 on EPIPE, otherwise 2.
  if (out.Flush()) return status;
  return ReportOutputFailure(out);
}

}  // namespace zp::tool

#include "tools/zonepricer/output_sink.h"

#include <cerrno>
#include <cstring>

namespace zp::tool {

bool OutputSink::Write(std::string_view bytes) {
  if (error_ != 0) return false;
  if (bytes.empty()) return true;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool OutputSink::Flush() {
  if (error_ != 0) return false;
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

int ReportOutputFailure(const OutputSink& sink) {
  if (sink.error() == EPIPE) return kBrokenPipeStatus;
  std::fprintf(stderr, "zonepricer: cannot write the output: %s\n", std::strerror(sink.error()));
  return 2;
}

int FinishStandardOutput(int status) {
  OutputSink out(stdout);
  if (out.Flush()) return status;
  return ReportOutputFailure(out);
}

}  // namespace zp::tool

/*
 * Passes bytes to a stream or file and makes the first failure stick: once error_ is set, Write
 * and Flush return false without touching the output. ReportOutputFailure later turns the kept
 * errno into a message.
 */
#include "tools/zonepricer/system/output_sink.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "tools/zonepricer/exit_status.h"
#include "tools/zonepricer/system/messages.h"

namespace zp::tool {

void Complain(std::string_view message) {
  WriteText(Stream::kErr, "zonepricer: " + std::string(message) + "\n");
}

bool OutputSink::Write(std::string_view bytes) {
  if (error_ != 0) return false;
  if (bytes.empty()) return true;
  // Cleared so that an older errno is not taken for the cause; a failure that sets none becomes
  // EIO, as 0 means no failure.
  errno = 0;
  const bool written = file_ != nullptr
                           ? std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()
                           : WriteFileBytes(stream_, bytes);
  if (!written) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool OutputSink::Flush() {
  if (error_ != 0) return false;
  errno = 0;
  if (file_ != nullptr ? std::fflush(file_) != 0 : !FlushStream(stream_)) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

ExitStatus ReportOutputFailure(const OutputSink& sink) {
  if (sink.error() != EPIPE) {
    Complain(FormatMessageText(Tr("cannot write the output: {1}"), {std::strerror(sink.error())}));
  }
  return kExitOutputFailed;
}

}  // namespace zp::tool

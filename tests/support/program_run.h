// Running a program to its end with its standard streams on files or
// descriptors, and what it left: exit status, standard error, peak memory.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace zp::test {

struct ProgramRun {
  int status = -1;        // waitpid status; -1 when it could not be started
  std::string errors;     // its standard error
  long peak_rss_kib = 0;  // maximum resident set size, as the kernel counted it
  bool exited() const { return status >= 0 && WIFEXITED(status); }
  int exit_code() const { return exited() ? WEXITSTATUS(status) : -1; }
};

// Where a standard stream goes: a file by name (opened for reading for
// standard input, created or truncated otherwise), or a descriptor (-1: none).
struct Stream {
  std::string path;
  int fd = -1;
};

// Runs argv[0] with argv, waits for it and reads its standard error back
// from `errors_file` (which it truncates first).
inline ProgramRun RunProgram(const std::vector<std::string>& argv, const Stream& in,
                             const Stream& out, const std::string& errors_file) {
  ProgramRun run;
  const pid_t pid = StartProgram(argv, [&] {
    auto redirect = [](const std::string& path, int given, int target, int flags) {
      const int fd = given >= 0 ? given : ::open(path.c_str(), flags, 0644);
      if (fd < 0 || ::dup2(fd, target) < 0) ::_exit(126);
    };
    redirect(in.path, in.fd, STDIN_FILENO, O_RDONLY);
    redirect(out.path, out.fd, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
    redirect(errors_file, -1, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
  });
  if (pid < 0) return run;
  rusage usage{};
  while (::wait4(pid, &run.status, 0, &usage) < 0) {
    if (errno != EINTR) return ProgramRun{};
  }
  run.peak_rss_kib = usage.ru_maxrss;
  std::ifstream errors(errors_file, std::ios::binary);
  run.errors.assign(std::istreambuf_iterator<char>(errors), {});
  return run;
}

}  // namespace zp::test

// Running work in child processes: a step whose changes to its process
// (limits, signals, identity) must stay there, or that might block or crash
// and is bounded by a deadline; a program started in a child; and a helper
// program whose standard output is read as it runs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zp::test {

struct ChildResult {
  bool finished = false;  // false: the deadline passed and the child was killed
  int status = 0;         // as waitpid reports it, when finished
  std::string output;     // everything the step returned
};

// Runs `step` in a forked child, which exits with the code `step` returns,
// and gives back what `step` put into its output argument. With a
// `deadline`, the child is killed when it has not finished by then, so a
// step that blocks fails its test instead of hanging it. With
// `unprivileged`, a child of root first becomes the user 65534, so that
// permission bits apply to it (exit code 255 when it cannot). `step` must not
// use GoogleTest assertions (they would report in the child).
inline ChildResult RunChildStep(const std::function<int(std::string& output)>& step,
                                std::optional<std::chrono::milliseconds> deadline,
                                bool unprivileged = false) {
  ChildResult result;
  int fds[2];
  if (::pipe(fds) != 0) return result;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return result;
  }
  if (pid == 0) {
    ::close(fds[0]);
    if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(255);
    }
    std::string out;
    const int code = step(out);
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) ::_exit(3);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(code);
  }
  ::close(fds[1]);
  const auto end =
      std::chrono::steady_clock::now() + deadline.value_or(std::chrono::milliseconds(0));
  char buffer[65536];
  for (;;) {
    int wait_ms = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      wait_ms = static_cast<int>(left.count());
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result.finished = true;
      break;
    }
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  if (!result.finished) ::kill(pid, SIGKILL);
  ::waitpid(pid, &result.status, 0);
  return result;
}

// Runs `step` in a child, killed after `deadline`, and returns the bytes it
// returns.
inline ChildResult RunWithDeadline(const std::function<std::string()>& step,
                                   std::chrono::milliseconds deadline) {
  return RunChildStep(
      [&](std::string& output) {
        output = step();
        return 0;
      },
      deadline);
}

// Runs `step` in a child, waiting as long as it takes, and returns the code
// it returns (0 for success), or -1 when the child could not be set up or
// did not exit normally.
inline int RunInChild(const std::function<int()>& step, bool unprivileged = false) {
  const ChildResult child =
      RunChildStep([&](std::string&) { return step(); }, std::nullopt, unprivileged);
  if (!child.finished || !WIFEXITED(child.status)) return -1;
  return WEXITSTATUS(child.status) == 255 ? -1 : WEXITSTATUS(child.status);
}

// Starts argv[0] with the arguments `argv` in a forked child and returns the
// child's process id, or -1 when fork failed. `in_child` runs in the child
// before the program does, to move its descriptors or its identity: the
// child of a threaded process may make only async-signal-safe calls, so it
// allocates nothing and ends the child with _exit where a step fails. The
// program gets `env` as its environment when given, else this process's; one
// that cannot be run ends the child with `exec_failed`.
inline pid_t StartProgram(const std::vector<std::string>& argv,
                          const std::function<void()>& in_child,
                          const std::vector<std::string>* env = nullptr, int exec_failed = 127) {
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (env != nullptr) {
    for (const std::string& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    in_child();
    if (env != nullptr) {
      ::execve(args[0], args.data(), envp.data());
    } else {
      ::execv(args[0], args.data());
    }
    ::_exit(exec_failed);
  }
  return pid;
}

// A helper program running with its standard output on a pipe.
class Helper {
 public:
  // Starts `argv[0]` with `argv`; running() is false when it could not be.
  explicit Helper(const std::vector<std::string>& argv) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = StartProgram(argv, [&] { ::dup2(fds[1], STDOUT_FILENO); });
    ::close(fds[1]);
    out_ = fds[0];
    if (pid_ < 0) Close();
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  ~Helper() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    Close();
  }

  bool running() const { return pid_ > 0; }

  // Waits up to `timeout` for output; returns the bytes read, empty at the
  // end of the output or when nothing came in time.
  std::string Read(std::chrono::milliseconds timeout) {
    pollfd p{out_, POLLIN, 0};
    if (out_ < 0 || ::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return {};
    char buffer[4096];
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }

  // Reads what is left of the output until its end (the helper has exited).
  std::string Drain() {
    std::string all;
    for (std::string part; !(part = Read(std::chrono::milliseconds(5000))).empty();) all += part;
    return all;
  }

  void Kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }

  // Waits for the helper to end and returns its waitpid status.
  int Wait() {
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  void Close() {
    if (out_ >= 0) ::close(out_);
    out_ = -1;
  }

  pid_t pid_ = -1;
  int out_ = -1;
};

}  // namespace zp::test

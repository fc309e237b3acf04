#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "paramdlg/dialog_process.h"

extern char** environ;

namespace zp {
namespace {

constexpr std::uint32_t kRequestMagic = 0x5a504451;  // "ZPDQ"
constexpr std::uint32_t kReplyMagic = 0x5a504441;    // "ZPDA"
constexpr std::uint32_t kMaxMessageBytes = 1u << 20;

struct RequestHead {
  std::uint32_t magic;
  std::uint32_t kind;
  char decimal_separator;
  std::uint8_t utf8_file;
  std::uint32_t message_bytes;
  TTariffParams params;
};

struct ReplyHead {
  std::uint32_t magic;
  std::int32_t result;
  std::uint32_t edited;
  TTariffParams params;
};

static_assert(std::is_trivially_copyable_v<RequestHead>);
static_assert(std::is_trivially_copyable_v<ReplyHead>);

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }
  int get() const { return fd_; }
  void Close() { Reset(-1); }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// MSG_NOSIGNAL: a peer that is gone must not raise SIGPIPE in a host that
// never asked for it.
bool SendAll(int fd, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::send(fd, at, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReceiveAll(int fd, void* data, std::size_t size) {
  char* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::recv(fd, at, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Starts `runner` with `connection` as its standard input, everything else
// of the host's left behind: signal mask and handlers at their defaults.
bool Spawn(const std::string& runner, int connection, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  char* argv[] = {const_cast<char*>(runner.c_str()), nullptr};
  const bool started =
      posix_spawn_file_actions_adddup2(&actions, connection, STDIN_FILENO) == 0 &&
      posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
      posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
      posix_spawn(&pid, runner.c_str(), &actions, &attributes, argv, environ) == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

}  // namespace

bool RunInDialogProcess(const std::string& runner, const DialogRequest& request,
                        DialogReply& reply) {
  // stat never blocks, and anything but a program is no runner.
  struct stat st;
  if (::stat(runner.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      ::access(runner.c_str(), X_OK) != 0) {
    return false;
  }
  if (request.message.size() > kMaxMessageBytes) return false;
  int ends[2];
  // Close-on-exec, so that no other program the host starts meanwhile holds
  // an end open and keeps this one from seeing the runner end.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  Descriptor host_end(ends[0]);
  Descriptor runner_end(ends[1]);
  // dup2 onto descriptor 0 clears close-on-exec only when it changes the
  // descriptor: a host that closed its standard input could hand us 0.
  if (runner_end.get() == STDIN_FILENO) {
    const int moved = ::fcntl(runner_end.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return false;
    runner_end.Reset(moved);
  }
  pid_t pid = -1;
  if (!Spawn(runner, runner_end.get(), pid)) return false;
  runner_end.Close();

  RequestHead head{};
  head.magic = kRequestMagic;
  head.kind = static_cast<std::uint32_t>(request.kind);
  head.decimal_separator = request.decimal_separator;
  head.utf8_file = request.utf8_file ? 1 : 0;
  head.message_bytes = static_cast<std::uint32_t>(request.message.size());
  head.params = request.params;
  ReplyHead answer{};
  const bool answered = SendAll(host_end.get(), &head, sizeof head) &&
                        SendAll(host_end.get(), request.message.data(), request.message.size()) &&
                        ReceiveAll(host_end.get(), &answer, sizeof answer) &&
                        answer.magic == kReplyMagic;
  host_end.Close();
  // Reaped here, whatever became of it. A host that ignores SIGCHLD has its
  // children reaped by the system, and then there is nothing to wait for.
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (!answered) return false;
  reply.result = answer.result;
  reply.edited = answer.edited;
  reply.params = answer.params;
  return true;
}

bool ServeDialogRequest(int fd, const std::function<DialogReply(const DialogRequest&)>& serve) {
  RequestHead head{};
  if (!ReceiveAll(fd, &head, sizeof head) || head.magic != kRequestMagic ||
      head.message_bytes > kMaxMessageBytes) {
    return false;
  }
  DialogRequest request;
  request.kind = static_cast<DialogRequest::Kind>(head.kind);
  request.decimal_separator = head.decimal_separator;
  request.utf8_file = head.utf8_file != 0;
  request.params = head.params;
  request.message.resize(head.message_bytes);
  if (!ReceiveAll(fd, request.message.data(), request.message.size())) return false;
  const DialogReply reply = serve(request);
  ReplyHead answer{};
  answer.magic = kReplyMagic;
  answer.result = reply.result;
  answer.edited = reply.edited;
  answer.params = reply.params;
  return SendAll(fd, &answer, sizeof answer);
}

}  // namespace zp

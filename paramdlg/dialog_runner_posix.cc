// zonepricer-dialog: the process the parameters dialog runs in when the
// host's own thread cannot show it (dialog_process.h). The dialog module,
// running in the host, starts this program beside itself with a socket as
// its standard input; the program loads the module from its own folder and
// has it answer the one request that comes. It ends as soon as the reply is
// sent, without Qt's teardown: nothing of it outlives the dialog.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <string>

#include "paramdlg/dialog_module.h"

namespace {

std::string OwnFolder() {
  std::array<char, PATH_MAX> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return {};
  const std::string exe(path.data(), static_cast<std::size_t>(length));
  return exe.substr(0, exe.rfind('/'));
}

// Descriptors the host left open without close-on-exec are the host's
// business, not this program's: a file, a pipe or a socket kept open here
// would outlive the host's own use of it.
void CloseInheritedDescriptors() {
  if (::close_range(3, ~0u, 0) == 0) return;
  const long most = ::sysconf(_SC_OPEN_MAX);
  for (int fd = 3; fd < (most > 0 && most < 65536 ? most : 65536); ++fd) ::close(fd);
}

int Serve() {
  const std::string module_path = OwnFolder() + "/" + zp::kDialogModuleFileName;
  struct stat st;
  if (::stat(module_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 1;
  void* module = ::dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return 1;
  const auto version =
      reinterpret_cast<ZpDialogVersionFn>(::dlsym(module, zp::kDialogVersionEntry));
  if (version == nullptr || version() != zp::kDialogModuleVersion) return 1;
  const auto serve = reinterpret_cast<ZpDialogServeFn>(::dlsym(module, zp::kDialogServeEntry));
  if (serve == nullptr) return 1;
  return serve(STDIN_FILENO);
}

}  // namespace

int main() {
  CloseInheritedDescriptors();
  const int status = Serve();
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}

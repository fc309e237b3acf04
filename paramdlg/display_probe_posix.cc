/*
 * Finds a platform Qt can start with by trying, ahead of Qt, the steps that would make it abort.
 * ChooseQtPlatform builds an ordered candidate list and returns the first entry PlatformUsable
 * accepts, which tests the display and then the plugin. The choice reads environment variables
 * only through the probe's get_env. No state is kept between calls, so each call tests the display
 * again.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "paramdlg/display_probe.h"
#include "settings/text_bytes.h"

namespace zp {
namespace {

// Empty parts are kept: "xcb;;minimal" gives "xcb", "" and "minimal", and an empty text gives one
// empty part. The parts are views into `text`, whose characters must outlive them.
std::vector<std::string_view> Split(std::string_view text, char delimiter) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto end = text.find(delimiter);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

std::string Lower(std::optional<std::string> text) { return AsciiLowered(text.value_or("")); }

// Qt finds a platform plugin by the keys in its metadata, but installs each
// under a fixed file name; these are the files that provide each key.
std::vector<std::string_view> PluginFiles(std::string_view platform) {
  if (platform == "xcb") return {"libqxcb.so"};
  if (platform == "offscreen") return {"libqoffscreen.so"};
  if (platform == "minimal") return {"libqminimal.so"};
  if (platform == "wayland") return {"libqwayland-generic.so", "libqwayland-egl.so"};
  if (platform == "wayland-egl") return {"libqwayland-egl.so"};
  if (platform == "wayland-generic") return {"libqwayland-generic.so"};
  return {};
}

// Loading the plugin, not only finding it, also proves that the libraries
// it needs are installed; Qt aborts when they are not.
bool PluginLoads(const QtPlatformProbe& probe, std::string_view platform) {
  // One loadable file is enough. A file that is found but does not load does not end the search;
  // the next folder, then the next file name, is tried.
  for (std::string_view file : PluginFiles(platform)) {
    for (const std::string& folder : probe.plugin_folders) {
      // An empty folder would turn into a path in the root directory, such as "/libqxcb.so".
      if (folder.empty()) continue;
      const std::string path = folder + "/" + std::string(file);
      if (access(path.c_str(), R_OK) != 0) continue;
      if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        dlclose(handle);
        return true;
      }
    }
  }
  return false;
}

bool XServerReachable(const QtPlatformProbe& probe) {
  const std::optional<std::string> display = probe.get_env("DISPLAY");
  if (!display || display->empty()) return false;
  // xcb_connect always returns a connection object, failed or not.
  xcb_connection_t* connection = xcb_connect(display->c_str(), nullptr);
  const bool reachable = xcb_connection_has_error(connection) == 0;
  // A failed connection object must be released this way too.
  xcb_disconnect(connection);
  return reachable;
}

bool DescriptorOpen(const std::string& text) {
  int fd = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), fd);
  // The whole text must be a number: "12a" stops at the "a" and is refused, as are an empty text
  // and "-1".
  if (ec != std::errc{} || end != text.data() + text.size() || fd < 0) return false;
  // Reads only the descriptor's flags, so the connection it holds stays unused for Qt.
  return fcntl(fd, F_GETFD) != -1;
}

bool UnixSocketAccepts(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for the terminating NUL, which the zeroed address already supplies.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// Where libwayland-client looks for the compositor.
bool WaylandReachable(const QtPlatformProbe& probe) {
  // Once set, even to an empty value, this variable decides alone; WAYLAND_DISPLAY is then not
  // consulted.
  if (const auto socket_fd = probe.get_env("WAYLAND_SOCKET")) return DescriptorOpen(*socket_fd);
  std::string name = probe.get_env("WAYLAND_DISPLAY").value_or("");
  if (name.empty()) name = "wayland-0";
  if (name.front() == '/') return UnixSocketAccepts(name);
  const std::optional<std::string> runtime_dir = probe.get_env("XDG_RUNTIME_DIR");
  if (!runtime_dir || runtime_dir->empty()) return false;
  return UnixSocketAccepts(*runtime_dir + "/" + name);
}

bool PlatformUsable(const QtPlatformProbe& probe, std::string_view entry) {
  const std::string_view platform = entry.substr(0, entry.find(':'));
  const bool display_reachable = [&] {
    if (platform == "offscreen" || platform == "minimal") return true;
    if (platform == "xcb") return XServerReachable(probe);
    // The prefix also lets through names such as "wayland-other", but PluginFiles has no file for
    // them, so PluginLoads refuses them.
    if (platform.substr(0, 7) == "wayland") return WaylandReachable(probe);
    return false;
  }();
  // The display goes first, so no plugin code is loaded for a display that does not answer.
  return display_reachable && PluginLoads(probe, platform);
}

}  // namespace

std::optional<std::string> ChooseQtPlatform(const QtPlatformProbe& probe) {
  std::vector<std::string_view> candidates;
  const std::optional<std::string> requested = probe.get_env("QT_QPA_PLATFORM");
  if (requested && !requested->empty()) {
    // The candidates point into `requested`, which has to live until the loop below ends.
    candidates = Split(*requested, ';');
  } else {
    const bool gnome =
        Lower(probe.get_env("XDG_CURRENT_DESKTOP")).find("gnome") != std::string::npos ||
        Lower(probe.get_env("XDG_SESSION_DESKTOP")).find("gnome") != std::string::npos;
    const bool wayland_first = probe.get_env("XDG_SESSION_TYPE") == "wayland" && !gnome;
    candidates = wayland_first ? std::vector<std::string_view>{"wayland", "xcb"}
                               : std::vector<std::string_view>{"xcb", "wayland"};
  }
  for (std::string_view entry : candidates) {
    // The entry is returned with its options, although only the name before the ":" was tested.
    // When a requested list has no usable entry, the defaults are not tried.
    if (PlatformUsable(probe, entry)) return std::string(entry);
  }
  return std::nullopt;
}

std::optional<std::string> ProcessEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Copied, because a later change to the environment may invalidate getenv's pointer.
  return std::string(value);
}

}  // namespace zp

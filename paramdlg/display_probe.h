// Chooses the Qt platform plugin the dialog module starts Qt with, before Qt
// is started: a QApplication that cannot load its platform plugin or open
// its display aborts the whole process, and the process is the host's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zp {

struct QtPlatformProbe {
  // Reads an environment variable; no value when it is unset.
  std::function<std::optional<std::string>(const char* name)> get_env;
  // Folders that may hold Qt's platform plugins ("libqxcb.so" ...), in the
  // order Qt searches them.
  std::vector<std::string> plugin_folders;
};

// Returns the platform to pass to Qt as "-platform", or no value when the
// dialog cannot be shown. With QT_QPA_PLATFORM set and not empty, its
// entries (separated by ";", each a name with optional ":options") are
// taken in their order; otherwise "wayland" and "xcb", Wayland first only in
// a Wayland session that is not GNOME's, as Qt itself chooses. An entry is
// taken when its plugin can be loaded from one of `plugin_folders` and, for
// "offscreen" and "minimal", always; for "xcb" when the X server named by
// DISPLAY accepts a connection; for "wayland" (also "wayland-egl",
// "wayland-generic") when WAYLAND_SOCKET is an open descriptor or the socket
// named by WAYLAND_DISPLAY (default "wayland-0", under XDG_RUNTIME_DIR
// unless absolute) accepts a connection. Other platforms cannot be checked
// and are never taken. Connects and disconnects, nothing more; may block as
// long as connecting to the display does. Any thread.
std::optional<std::string> ChooseQtPlatform(const QtPlatformProbe& probe);

// The process's environment, for QtPlatformProbe::get_env.
std::optional<std::string> ProcessEnvironment(const char* name);

}  // namespace zp

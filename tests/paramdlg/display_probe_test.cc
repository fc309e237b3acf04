// Choosing Qt's platform before Qt starts: only a display that can be reached
// and a plugin that loads are taken.
#include "paramdlg/display_probe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLibraryInfo>
#include <cstring>
#include <map>
#include <string>

#include "tests/paramdlg/dialog_host.h"

namespace zp {
namespace {

using test::TempFolder;

// A Unix socket at `path`; listening, or bound only (a compositor gone).
class UnixSocket {
 public:
  // bind() creates the socket file at the path, but until listen() is called a connect() to it is
  // refused although the file exists. The EXPECTs record a failing call without stopping the
  // constructor.
  UnixSocket(const std::string& path, bool listening) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure is zeroed and the copy leaves its last byte alone, so the path stays
    // terminated; a path too long for sun_path would be cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    if (listening) {
      EXPECT_EQ(listen(fd_, 4), 0);
    }
  }
  ~UnixSocket() { close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

struct ProbeCase {
  const char* name;
  std::map<std::string, std::string> env;  // "$RUNTIME" stands for the runtime folder
  bool qt_plugins;                         // Qt's own plugin folder is searched
  // An empty optional means that no platform may be chosen in this environment.
  std::optional<std::string> expected;
};

class DisplayProbeTest : public ::testing::Test {
 protected:
  DisplayProbeTest() {
    // Any loadable plugin proves the check; Wayland's is not installed here.
    fake_plugins_.CopyIn(qt_platforms_ + "/libqoffscreen.so");
    std::filesystem::rename(fake_plugins_.File("libqoffscreen.so"),
                            fake_plugins_.File("libqwayland-generic.so"));
  }

  std::optional<std::string> Choose(const ProbeCase& c) const {
    std::map<std::string, std::string> env;
    for (const auto& [name, value] : c.env) {
      std::string text = value;
      // Replaces the first "$RUNTIME" in a value; 8 is the length of that word. "$RUNTIME/wl-test"
      // becomes the folder's path followed by "/wl-test".
      if (const auto at = text.find("$RUNTIME"); at != std::string::npos) {
        text.replace(at, 8, runtime_.path());
      }
      env[name] = text;
    }
    QtPlatformProbe probe;
    // The lambda keeps its own copy of the map, so it stays valid apart from this function's
    // locals. A name that is not in the map gives nullopt, while one set to "" gives an empty
    // string: the cases test both.
    probe.get_env = [env](const char* name) -> std::optional<std::string> {
      const auto found = env.find(name);
      if (found == env.end()) return std::nullopt;
      return found->second;
    };
    // Both folders go in together: the copy posing as the Wayland plugin and Qt's own plugins.
    // Otherwise plugin_folders keeps its default, and even "offscreen" must be turned down.
    if (c.qt_plugins) probe.plugin_folders = {fake_plugins_.path(), qt_platforms_};
    return ChooseQtPlatform(probe);
  }

  // The order of these members matters. The constructor body needs the first two, and the sockets
  // are bound inside runtime_, so it must be built before them. Destruction runs backwards and
  // closes the sockets before the folders go.
  const std::string qt_platforms_ =
      QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms";
  const TempFolder fake_plugins_{"plugins"};
  const TempFolder runtime_{"runtime"};
  // Nothing calls accept() here: the kernel completes a connection into the backlog of a listening
  // socket, which is enough for a probe that connects.
  const UnixSocket compositor_{runtime_.File("wl-test"), true};
  const UnixSocket gone_{runtime_.File("wl-gone"), false};
};

TEST_F(DisplayProbeTest, Choices) {
  const std::optional<std::string> none;
  const ProbeCase cases[] = {
      {"offscreen asked for", {{"QT_QPA_PLATFORM", "offscreen"}}, true, "offscreen"},
      {"options are passed on", {{"QT_QPA_PLATFORM", "offscreen:x=1"}}, true, "offscreen:x=1"},
      {"minimal asked for", {{"QT_QPA_PLATFORM", "minimal"}}, true, "minimal"},
      {"plugin that is not installed", {{"QT_QPA_PLATFORM", "offscreen"}}, false, none},
      {"xcb without DISPLAY", {{"QT_QPA_PLATFORM", "xcb"}}, true, none},
      {"xcb with no X server", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":97"}}, true, none},
      {"first reachable entry of a list",
       {{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", ":97"}},
       true,
       "offscreen"},
      {"platform that cannot be checked", {{"QT_QPA_PLATFORM", "vnc"}}, true, none},
      {"nothing set", {}, true, none},
      {"empty QT_QPA_PLATFORM counts as unset", {{"QT_QPA_PLATFORM", ""}}, true, none},
      {"no X server, no compositor", {{"DISPLAY", ":97"}}, true, none},
      {"Wayland session",
       {{"XDG_SESSION_TYPE", "wayland"},
        {"XDG_RUNTIME_DIR", "$RUNTIME"},
        {"WAYLAND_DISPLAY", "wl-test"}},
       true,
       "wayland"},
      {"compositor found after X fails",
       {{"DISPLAY", ":97"}, {"WAYLAND_DISPLAY", "$RUNTIME/wl-test"}},
       true,
       "wayland"},
      {"wayland asked for",
       {{"QT_QPA_PLATFORM", "wayland"},
        {"XDG_RUNTIME_DIR", "$RUNTIME"},
        {"WAYLAND_DISPLAY", "wl-test"}},
       true,
       "wayland"},
      {"compositor socket nobody listens on",
       {{"XDG_RUNTIME_DIR", "$RUNTIME"}, {"WAYLAND_DISPLAY", "wl-gone"}},
       true,
       none},
      {"default socket name", {{"XDG_RUNTIME_DIR", "$RUNTIME"}}, true, none},
      {"relative socket without XDG_RUNTIME_DIR", {{"WAYLAND_DISPLAY", "wl-test"}}, true, none},
      {"WAYLAND_SOCKET closed", {{"WAYLAND_SOCKET", "987"}}, true, none},
      {"WAYLAND_SOCKET not a number", {{"WAYLAND_SOCKET", "x"}}, true, none},
      {"Wayland plugin missing",
       {{"XDG_RUNTIME_DIR", "$RUNTIME"}, {"WAYLAND_DISPLAY", "wl-test"}},
       false,
       none},
  };
  // All cases share one fixture, so the sockets and plugin folders stay the same and only the
  // environment and plugin search vary.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Choose(c), c.expected);
  }
}

TEST_F(DisplayProbeTest, OpenWaylandSocketDescriptor) {
  // WAYLAND_SOCKET carries the number of a descriptor already open in this process. The fixture's
  // listening socket supplies one that stays open throughout the test, in contrast to 987 in the
  // table above.
  const ProbeCase c{"", {{"WAYLAND_SOCKET", std::to_string(compositor_.fd())}}, true, "wayland"};
  EXPECT_EQ(Choose(c), c.expected);
}

}  // namespace
}  // namespace zp

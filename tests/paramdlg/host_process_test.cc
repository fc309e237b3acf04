// Hosts in processes of their own (host_child.cc, thread_host.cc), for what
// one test process cannot show twice: a host with no display, a host with
// only a QCoreApplication, a host whose locale Qt must not touch, and a host
// with no toolkit that opens the dialog from several threads. Where the host
// runs no QApplication on its calling thread, the dialog runs in a process of
// its own, where the modal presser (modal_presser.cc) confirms it.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/paramdlg/dialog_host.h"
#include "tests/support/child_process.h"

extern char** environ;

namespace zp {
namespace {

using test::ReadFile;
using test::TempFolder;

struct ChildResult {
  bool exited_normally = false;
  int exit_code = -1;
  std::string output;
  std::map<std::string, std::string> values;  // its key=value lines

  std::string Value(const std::string& key) const {
    const auto found = values.find(key);
    return found != values.end() ? found->second : "(not printed)";
  }
};

using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// No way for Qt to reach any display.
const EnvChanges kNoDisplay = {{"DISPLAY", std::nullopt},
                               {"WAYLAND_DISPLAY", std::nullopt},
                               {"WAYLAND_SOCKET", std::nullopt},
                               {"QT_QPA_PLATFORM", std::nullopt},
                               {"XDG_SESSION_TYPE", std::nullopt}};

// Every modal window confirmed with Enter, in whichever process it opens.
const EnvChanges kPressed = {{"QT_PLUGIN_PATH", ZP_TEST_QT_PLUGINS},
                             {"QT_QPA_GENERIC_PLUGINS", "zp_modal_presser"}};

EnvChanges With(EnvChanges changes, const EnvChanges& more) {
  changes.insert(changes.end(), more.begin(), more.end());
  return changes;
}

const EnvChanges kOffscreenRussian =
    With({{"QT_QPA_PLATFORM", "offscreen"}, {"LC_ALL", "ru_RU.UTF-8"}}, kPressed);

// Runs host_child (or the copy of it at `program`) with `args` in this
// process's environment changed by `changes` (no value: unset), as `user`
// when given, and waits for it.
ChildResult RunChild(const std::vector<std::string>& args, const EnvChanges& changes,
                     std::optional<uid_t> user = std::nullopt,
                     const std::string& program = ZP_HOST_CHILD_PATH) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool changed = false;
    for (const auto& change : changes) changed = changed || change.first == name;
    if (!changed) env.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) env.push_back(name + "=" + *value);
  }
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());

  ChildResult result;
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "pipe";
    return result;
  }
  const pid_t pid = test::StartProgram(
      argv_text,
      [&] {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (user && (setgroups(0, nullptr) != 0 || setgid(*user) != 0 || setuid(*user) != 0)) {
          _exit(125);
        }
      },
      &env, 126);
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    ADD_FAILURE() << "fork";
    return result;
  }
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) result.output.append(buf, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exited_normally = WIFEXITED(status);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::size_t begin = 0;
  while (begin < result.output.size()) {
    const std::size_t end = result.output.find('\n', begin);
    const std::string line = result.output.substr(begin, end - begin);
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) result.values[line.substr(0, eq)] = line.substr(eq + 1);
    begin = end == std::string::npos ? result.output.size() : end + 1;
  }
  return result;
}

void ExpectExitedNormally(const ChildResult& child) {
  EXPECT_TRUE(child.exited_normally) << "the host crashed or aborted:\n" << child.output;
  EXPECT_EQ(child.exit_code, 0) << child.output;
}

bool RussianLocaleInstalled() {
  locale_t russian = newlocale(LC_ALL_MASK, "ru_RU.UTF-8", nullptr);
  if (russian == nullptr) return false;
  freelocale(russian);
  return true;
}

TEST(HostProcessTest, NoDisplayMakesTheDialogUnavailableWithoutStartingQt) {
  const ChildResult child = RunChild({"headless", ZP_SEAM_HOST_PATH}, kNoDisplay);
  ExpectExitedNormally(child);
  EXPECT_EQ(child.Value("outcome"), "2") << "kUnavailable";
  EXPECT_EQ(child.Value("qt_started"), "0");
  EXPECT_EQ(child.Value("mark"), "0.125");
}

TEST(HostProcessTest, UnknownDisplayIsUnavailableToo) {
  EnvChanges changes = kNoDisplay;
  changes.push_back({"DISPLAY", ":97"});  // no such X server
  changes.push_back({"QT_QPA_PLATFORM", "xcb"});
  const ChildResult child = RunChild({"headless", ZP_SEAM_HOST_PATH}, changes);
  ExpectExitedNormally(child);
  EXPECT_EQ(child.Value("outcome"), "2");
}

// A QCoreApplication shows no widgets: the dialog opens in its own process.
TEST(HostProcessTest, HostWithOnlyACoreApplicationGetsTheDialogInItsOwnProcess) {
  const ChildResult child =
      RunChild({"core-app", ZP_SEAM_HOST_PATH}, With({{"QT_QPA_PLATFORM", "offscreen"}}, kPressed));
  ExpectExitedNormally(child);
  EXPECT_EQ(child.Value("outcome"), "0") << "OK was pressed";
  EXPECT_EQ(child.Value("price"), "1.24");
  EXPECT_NE(child.Value("modal_pid"), "(not printed)") << child.output;
}

// Qt starts only in the dialog's own process, so it cannot change the
// host's locale, which Qt sets from the environment as it starts.
TEST(HostProcessTest, HostLocaleIsUntouchedByTheDialog) {
  if (!RussianLocaleInstalled()) GTEST_SKIP() << "ru_RU.UTF-8 is not installed";
  const ChildResult child = RunChild({"locale", ZP_SEAM_HOST_PATH}, kOffscreenRussian);
  ExpectExitedNormally(child);
  EXPECT_EQ(child.Value("outcome"), "0") << "OK was pressed";
  EXPECT_EQ(child.Value("mark"), "0.125");
  EXPECT_EQ(child.Value("price"), "1.24");
  EXPECT_EQ(child.Value("qt_started"), "0") << "Qt ran in the dialog's process";
  EXPECT_NE(child.Value("modal_pid"), "(not printed)") << child.output;
  EXPECT_EQ(child.Value("printf"), "1.5");
  EXPECT_EQ(child.Value("lc_all"), "C");
}

#ifdef ZP_PLUGIN_PATH

TEST(HostProcessTest, PluginWithoutDisplayReturnsNonZeroAndChangesNothing) {
  const TempFolder folder("headless");
  folder.Write("ZonePricer.ini", test::kDialogTariff);
  const ChildResult child = RunChild({"plugin", ZP_PLUGIN_PATH, folder.path()}, kNoDisplay);
  ExpectExitedNormally(child);
  EXPECT_EQ(child.Value("setparams"), "1") << "no dialog could be shown";
  EXPECT_EQ(child.Value("qt_started"), "0");
  EXPECT_EQ(ReadFile(folder.File("ZonePricer.ini")), test::kDialogTariff);
}

TEST(HostProcessTest, PluginHostLocaleIsUntouchedByADialog) {
  if (!RussianLocaleInstalled()) GTEST_SKIP() << "ru_RU.UTF-8 is not installed";
  const TempFolder folder("locale");
  folder.Write("ZonePricer.ini", test::kDialogTariff);
  const ChildResult child = RunChild({"plugin", ZP_PLUGIN_PATH, folder.path()}, kOffscreenRussian);
  ExpectExitedNormally(child);
  EXPECT_EQ(child.Value("setparams"), "0") << child.output;
  EXPECT_EQ(child.Value("qt_started"), "0");
  EXPECT_EQ(child.Value("printf"), "1.5");
  EXPECT_EQ(child.Value("lc_all"), "C");
}

// The host's threads are the host's: the dialog opens from a worker, then
// from the main thread, then from another worker, each time in a process
// of its own.
TEST(HostProcessTest, PluginDialogOpensFromAnyThreadAnyNumberOfTimes) {
  const TempFolder folder("threads");
  folder.Write("ZonePricer.ini", test::kDialogTariff);
  const ChildResult child =
      RunChild({"threads", ZP_PLUGIN_PATH, folder.path()},
               With({{"QT_QPA_PLATFORM", "offscreen"}, {"LC_ALL", "C"}}, kPressed), std::nullopt,
               ZP_THREAD_HOST_PATH);
  ExpectExitedNormally(child);
  EXPECT_EQ(child.Value("worker"), "0") << child.output;
  EXPECT_EQ(child.Value("main"), "0") << child.output;
  EXPECT_EQ(child.Value("worker_again"), "0") << child.output;
  EXPECT_EQ(child.Value("cost"), "12.40") << "OK stores the prices as shown";
  EXPECT_NE(child.Value("modal_pid"), child.Value("host_pid"));
}

TEST(HostProcessTest, PluginWithReadOnlySettingsShowsTheErrorAndKeepsTheValuesInForce) {
  const TempFolder folder("readonly");
  folder.Write("ZonePricer.ini", test::kDialogTariff);
  ASSERT_EQ(chmod(folder.File("ZonePricer.ini").c_str(), 0444), 0);
  // Root may write any file: the host then runs as an ordinary user, for
  // whom the folder admits no new file either. That user may not reach this
  // build at all (a checkout in root's home folder), so it runs copies of
  // the host and the plug-in, with the dialog module beside the plug-in, from
  // a folder anyone may enter.
  std::optional<uid_t> user;
  std::optional<TempFolder> bin;
  std::string program = ZP_HOST_CHILD_PATH;
  std::string plugin = ZP_PLUGIN_PATH;
  EnvChanges presser_env = kPressed;
  if (geteuid() == 0) {
    user = 65534;
    bin.emplace("readonly-bin");
    program = bin->CopyIn(ZP_HOST_CHILD_PATH);
    plugin = bin->CopyIn(ZP_PLUGIN_PATH);
    const std::string dialog_module = bin->CopyIn(ZP_DIALOG_MODULE_PATH);
    const std::string runner = bin->CopyIn(ZP_DIALOG_RUNNER_PATH);
    // The presser, under the folder layout Qt looks for.
    const std::string qt_plugins = bin->File("qt-plugins");
    std::filesystem::create_directories(qt_plugins + "/generic");
    const std::string presser =
        qt_plugins + "/generic/" + std::filesystem::path(ZP_MODAL_PRESSER_PATH).filename().string();
    std::filesystem::copy_file(ZP_MODAL_PRESSER_PATH, presser);
    presser_env = {{"QT_PLUGIN_PATH", qt_plugins}, {"QT_QPA_GENERIC_PLUGINS", "zp_modal_presser"}};
    for (const std::string& path : {bin->path(), program, plugin, dialog_module, runner, qt_plugins,
                                    qt_plugins + "/generic", presser, folder.path()}) {
      ASSERT_EQ(chmod(path.c_str(), 0755), 0) << path;
    }
  } else {
    ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
  }
  const ChildResult child = RunChild(
      {"plugin", plugin, folder.path()},
      With({{"QT_QPA_PLATFORM", "offscreen"}, {"LC_ALL", "C"}}, presser_env), user, program);
  ExpectExitedNormally(child);
  EXPECT_EQ(child.Value("setparams"), "2") << "the save failed";
  EXPECT_EQ(child.Value("message").find("Unable to write to"), 0u) << child.output;
  EXPECT_EQ(child.Value("cause"), std::to_string(EACCES)) << "errno names a denied access";
  EXPECT_EQ(child.Value("cost"), "12.40") << "the confirmed values are in force";
  EXPECT_EQ(ReadFile(folder.File("ZonePricer.ini")), test::kDialogTariff);
}

#endif  // ZP_PLUGIN_PATH

}  // namespace
}  // namespace zp

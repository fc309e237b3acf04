// A process saving the settings file in a loop is killed with SIGKILL at
// random moments, hundreds of times. After every kill the file must hold
// exactly the text of one whole save, the old or the new one, with its mode
// kept; whatever temporary file a kill leaves behind must not stop a later
// save, and the next save removes it. A temporary file that a live saver is
// still writing is never removed. ZP_KILL_COUNT sets the number of kills
// (default 400).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "settings/tariff_file.h"
#include "tests/robustness/tariffs.h"
#include "tests/support/child_process.h"
#include "tests/support/file_modes.h"
#include "tests/support/temp_folder.h"

namespace zp::robustness {
namespace {

int KillCount() {
  const char* text = std::getenv("ZP_KILL_COUNT");
  const int count = text != nullptr ? std::atoi(text) : 0;
  return count > 0 ? count : 400;
}

// Everything in `folder` but the settings file.
std::vector<std::string> OtherNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename() != "ZonePricer.ini") names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(KilledWhileSaving, FileIsAlwaysOneWholeSave) {
  const char separator = platform::DecimalSeparator();
  TTariffParams a, b;
  LoadParamsFromText(kTariffA, separator, a);
  LoadParamsFromText(kTariffB, separator, b);
  const std::string old_text = kTariffA;
  const std::string new_text = SaveParamsToText(old_text, b, separator, platform::NewLine());
  ASSERT_NE(new_text, old_text);
  ASSERT_EQ(SaveParamsToText(new_text, a, separator, platform::NewLine()), old_text)
      << "saving A over B must give A's text back, or the file has more than two states";

  test::TempFolder folder;
  const std::string file = folder.File("ZonePricer.ini");
  test::WriteFile(file, old_text);
  ::chmod(file.c_str(), 0640);

  std::mt19937 random(20240601);
  // Up to a few saves' time after the first one, so that kills land in
  // every phase of a save: writing, flushing, renaming, syncing the folder.
  std::uniform_int_distribution<int> delay_us(0, 4000);
  const int kills = KillCount();
  int old_seen = 0, new_seen = 0;
  long saves = 0;
  const auto began = std::chrono::steady_clock::now();
  for (int kill = 0; kill < kills; ++kill) {
    test::Helper child({ZP_SAVE_LOOP_PATH, file});
    ASSERT_TRUE(child.running());
    // Wait for one completed save, so that the child is inside its loop.
    const std::string first = child.Read(std::chrono::seconds(20));
    ASSERT_FALSE(first.empty()) << "kill " << kill << ": the saving child never saved";
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    child.Kill();
    const std::string rest = child.Drain();
    const int status = child.Wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "kill " << kill << ": the child ended by itself (a save failed), status " << status;
    saves += static_cast<long>(first.size() + rest.size());

    const std::string text = test::ReadFile(file);
    ASSERT_TRUE(text == old_text || text == new_text)
        << "kill " << kill << ": the file holds neither save whole:\n"
        << text;
    (text == old_text ? old_seen : new_seen)++;
    ASSERT_EQ(test::ModeOf(file), 0640u) << "kill " << kill;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      if (name == "ZonePricer.ini") continue;
      ASSERT_EQ(name.rfind(".ZonePricer.ini.", 0), 0u) << "kill " << kill << " left " << name;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  const std::size_t leftovers = OtherNames(folder.path()).size();
  // A later save, in this process, is not disturbed by what the kills left,
  // and removes it.
  const SaveResult saved = SaveParams(file, b);
  EXPECT_TRUE(saved.ok) << saved.message;
  EXPECT_EQ(test::ReadFile(file), new_text);
  EXPECT_EQ(OtherNames(folder.path()), std::vector<std::string>{})
      << "temporary files of killed savers survived a save";
  TTariffParams loaded;
  LoadParams(file, loaded);
  EXPECT_EQ(loaded.RoundPeriod, a.RoundPeriod) << "[Parameters] is the file's own";
  EXPECT_EQ(loaded.Area[0].Price[0], b.Area[0].Price[0]);

  std::printf(
      "kills: %d in %.1f s; saves completed by the children: %ld; file afterwards: old %d, new "
      "%d; temporary files left by kills between creating and renaming one: %zu\n",
      kills, seconds, saves, old_seen, new_seen, leftovers);
  RecordProperty("kills", kills);
  RecordProperty("temporary_files_left", static_cast<int>(leftovers));
}

// A saver holds a lock on its temporary file for as long as the file has its
// temporary name; only files whose lock can be taken are left by the dead.
TEST(StaleTemporaryFiles, OnlyThoseOfDeadSaversAreRemoved) {
  test::TempFolder folder;
  const std::string file = folder.File("ZonePricer.ini");
  test::WriteFile(file, kTariffA);
  const std::string live = folder.File(".ZonePricer.ini.live0001");
  const std::string dead = folder.File(".ZonePricer.ini.dead0001");
  test::WriteFile(dead, "half a save");
  // Not of the temporary files' form: an operator's own files.
  const std::vector<std::string> kept = {".ZonePricer.ini.bak", ".ZonePricer.ini.live0001.old",
                                         ".Other.ini.dead0002", "ZonePricer.ini.dead0003"};
  for (const std::string& name : kept) test::WriteFile(folder.File(name), "keep");

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open(live.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "l", 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the lock holder did not start";
  ::close(ready[0]);

  TTariffParams b;
  LoadParamsFromText(kTariffB, platform::DecimalSeparator(), b);
  const SaveResult saved = SaveParams(file, b);
  EXPECT_TRUE(saved.ok) << saved.message;
  std::vector<std::string> expected = kept;
  expected.push_back(".ZonePricer.ini.live0001");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(OtherNames(folder.path()), expected);

  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  // Its writer gone, the next save takes the lock and removes it.
  EXPECT_TRUE(SaveParams(file, b).ok);
  std::sort(expected.begin(), expected.end());
  expected.erase(std::find(expected.begin(), expected.end(), ".ZonePricer.ini.live0001"));
  EXPECT_EQ(OtherNames(folder.path()), expected);
}

// Two processes saving the same file at once, each removing the other's
// stale files on every save: neither may take the other's live one, or that
// save's rename would fail and the saving child would stop.
TEST(StaleTemporaryFiles, ConcurrentSaversNeverRemoveEachOthers) {
  test::TempFolder folder;
  const std::string file = folder.File("ZonePricer.ini");
  test::WriteFile(file, kTariffA);
  TTariffParams a, b;
  LoadParamsFromText(kTariffA, platform::DecimalSeparator(), a);
  LoadParamsFromText(kTariffB, platform::DecimalSeparator(), b);
  test::Helper child({ZP_SAVE_LOOP_PATH, file});
  ASSERT_TRUE(child.running());
  ASSERT_FALSE(child.Read(std::chrono::seconds(20)).empty()) << "the saving child never saved";
  for (int save = 0; save < 2000; ++save) {
    const SaveResult saved = SaveParams(file, save % 2 == 0 ? a : b);
    ASSERT_TRUE(saved.ok) << "save " << save << ": " << saved.message;
    // The last save wins: the file is always one whole save of either.
    const std::string text = test::ReadFile(file);
    ASSERT_TRUE(
        text == kTariffA ||
        text == SaveParamsToText(kTariffA, b, platform::DecimalSeparator(), platform::NewLine()))
        << "save " << save;
  }
  child.Kill();
  child.Drain();
  const int status = child.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the child's save failed while this process saved, status " << status;
}

}  // namespace
}  // namespace zp::robustness

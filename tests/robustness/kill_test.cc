// A process saving the settings file in a loop is killed with SIGKILL at
// random moments, hundreds of times. After every kill the file must hold
// exactly the text of one whole save, the old or the new one, with its mode
// kept; whatever temporary file a kill leaves behind must not stop a later
// save. ZP_KILL_COUNT sets the number of kills (default 400).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "settings/tariff_file.h"
#include "tests/robustness/child_process.h"
#include "tests/robustness/tariffs.h"
#include "tests/settings/test_files.h"

namespace zp::robustness {
namespace {

using zp::testing::ModeOf;
using zp::testing::ReadFile;
using zp::testing::TempDir;
using zp::testing::WriteFile;

int KillCount() {
  const char* text = std::getenv("ZP_KILL_COUNT");
  const int count = text != nullptr ? std::atoi(text) : 0;
  return count > 0 ? count : 400;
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

  TempDir folder;
  const std::string file = folder.File("ZonePricer.ini");
  WriteFile(file, old_text);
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
    Helper child({ZP_SAVE_LOOP_PATH, file});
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

    const std::string text = ReadFile(file);
    ASSERT_TRUE(text == old_text || text == new_text)
        << "kill " << kill << ": the file holds neither save whole:\n"
        << text;
    (text == old_text ? old_seen : new_seen)++;
    ASSERT_EQ(ModeOf(file), 0640u) << "kill " << kill;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      if (name == "ZonePricer.ini") continue;
      ASSERT_EQ(name.rfind(".ZonePricer.ini.", 0), 0u) << "kill " << kill << " left " << name;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  std::size_t leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    if (entry.path().filename() != "ZonePricer.ini") ++leftovers;
  }
  // A later save, in this process, is not disturbed by what the kills left.
  const SaveResult saved = SaveParams(file, b);
  EXPECT_TRUE(saved.ok) << saved.message;
  EXPECT_EQ(ReadFile(file), new_text);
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

}  // namespace
}  // namespace zp::robustness

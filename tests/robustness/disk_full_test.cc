// Saving onto a file system that is full: a small tmpfs mounted in a mount
// namespace of a child process of its own (so the mount never outlives the
// test), once with no data blocks left and once with no inode left. Each
// failed save must report "Unable to write to <file>" with a full disk as
// its cause, leave the old file as it was and leave no temporary file; once
// space is freed the next save succeeds. Skipped where tmpfs cannot be
// mounted (no privilege): the same failures without a real full disk are
// the rows of the save-fault table (tests/settings/save_fault_test.cc).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "settings/tariff_file.h"
#include "tests/robustness/tariffs.h"
#include "tests/support/child_process.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_folder.h"

namespace zp::robustness {
namespace {

constexpr char kSkipped[] = "skipped: ";

// Fills the file system at `folder` until it refuses more: with data in one
// file, or with empty files. Returns false when it never filled up.
bool FillData(const std::string& folder) {
  const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const std::string block(4096, 'f');
  bool full = false;
  for (int i = 0; i < 1 << 20 && !full; ++i) {
    full = ::write(fd, block.data(), block.size()) < 0 && errno == ENOSPC;
  }
  // A last partial block may still fit.
  while (full && ::write(fd, block.data(), 1) == 1) {
  }
  ::close(fd);
  return full;
}

bool FillInodes(const std::string& folder) {
  for (int i = 0; i < 100000; ++i) {
    const std::string name = folder + "/empty" + std::to_string(i);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return errno == ENOSPC;
    ::close(fd);
  }
  return false;
}

void Empty(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename() != "ZonePricer.ini") std::filesystem::remove(entry.path());
  }
}

// Names in `folder` other than the settings file and the fillers.
std::string Strays(const std::string& folder) {
  std::string strays;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "ZonePricer.ini" && name != "filler" && name.rfind("empty", 0) != 0) {
      strays += name + " ";
    }
  }
  return strays;
}

struct FullCase {
  const char* name;
  const char* mount_options;
  bool (*fill)(const std::string& folder);
};

// Runs in the child: mounts a tmpfs at `mount_point` in a mount namespace of
// the child's own. Returns "" once mounted, else why not, after kSkipped.
std::string MountTmpfs(const std::string& mount_point, const char* options) {
  if (::unshare(CLONE_NEWNS) != 0)
    return std::string(kSkipped) + "unshare: " + std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string(kSkipped) + "private mounts: " + std::strerror(errno);
  }
  if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, options) != 0) {
    return std::string(kSkipped) + "mount tmpfs: " + std::strerror(errno);
  }
  return "";
}

// Runs in the child: returns "" when all held, else what went wrong.
std::string SaveOntoFullDisk(const FullCase& c, const std::string& mount_point) {
  if (std::string skipped = MountTmpfs(mount_point, c.mount_options); !skipped.empty()) {
    return skipped;
  }
  const char separator = platform::DecimalSeparator();
  TTariffParams b;
  LoadParamsFromText(kTariffB, separator, b);
  const std::string file = mount_point + "/ZonePricer.ini";
  test::WriteFile(file, kTariffA);
  if (test::ReadFile(file) != kTariffA) return "the settings file could not be written at all";
  if (!c.fill(mount_point)) return "the file system never filled up";

  const SaveResult failed = SaveParams(file, b);
  if (failed.ok) return "the save onto a full disk reported success";
  if (failed.message != "Unable to write to " + file) return "wrong message: " + failed.message;
  if (failed.cause != std::errc::no_space_on_device) return "wrong cause: " + failed.cause_text;
  if (test::ReadFile(file) != kTariffA) return "the failed save changed the file";
  if (const std::string strays = Strays(mount_point); !strays.empty()) {
    return "the failed save left " + strays;
  }

  Empty(mount_point);
  const SaveResult saved = SaveParams(file, b);
  if (!saved.ok) return "with space again the save failed: " + saved.message;
  if (test::ReadFile(file) != SaveParamsToText(kTariffA, b, separator, platform::NewLine())) {
    return "with space again the file does not hold the new values";
  }
  return "";
}

constexpr FullCase kCases[] = {
    {"no data block left", "size=64k", FillData},
    {"no inode left", "size=1m,nr_inodes=64", FillInodes},
};

// A settings file with a second name is rewritten in place. Its text ends a
// few bytes short of a page and lacks [Area2], so the new text needs a page
// more than the old one and a full disk refuses it part way.
std::string InPlaceOldText() {
  std::string text =
      "[Parameters]\nRoundPeriod=30\n[Area1]\nMarkPrice=1.5\nPriceWE=2.5\nPrice1=3\n"
      "Price2=4\nPrice3=5\n; ";
  text.append(4090 - text.size() - 1, 'x');
  return text + "\n";
}

constexpr char kOtherName[] = "other-name.ini";

// Saves in place into `folder`, which `fill` (when given) fills up first,
// through `files`: returns "" when the failed save left both names of the
// file byte for byte as they were, else what went wrong.
std::string SaveInPlaceWhenFull(const std::string& folder, platform::FileSystem& files,
                                bool (*fill)(const std::string& folder)) {
  TTariffParams b;
  LoadParamsFromText(kTariffB, platform::DecimalSeparator(), b);
  const std::string file = folder + "/ZonePricer.ini";
  const std::string old_text = InPlaceOldText();
  test::WriteFile(file, old_text);
  if (::link(file.c_str(), (folder + "/" + kOtherName).c_str()) != 0) {
    return std::string("link: ") + std::strerror(errno);
  }
  const std::string new_text =
      SaveParamsToText(old_text, b, platform::DecimalSeparator(), platform::NewLine());
  if (new_text.size() <= 4096) return "the new text fits the old page";
  if (fill != nullptr && !fill(folder)) return "the file system never filled up";

  const SaveResult failed = SaveParams(file, b, {}, files);
  if (failed.ok) return "the save onto a full disk reported success";
  if (failed.cause != std::errc::no_space_on_device) return "wrong cause: " + failed.cause_text;
  if (test::ReadFile(file) != old_text) return "the failed save changed the file";
  if (test::ReadFile(folder + "/" + kOtherName) != old_text)
    return "the failed save changed its link";
  return "";
}

TEST(SaveOntoFullDisk, AFailedRewriteInPlaceLeavesTheFile) {
  test::TempFolder mount_point;
  const test::ChildResult child = test::RunWithDeadline(
      [&] {
        if (std::string skipped = MountTmpfs(mount_point.path(), "size=64k"); !skipped.empty()) {
          return skipped;
        }
        return SaveInPlaceWhenFull(mount_point.path(), platform::SystemFileSystem(), FillData);
      },
      std::chrono::seconds(60));
  ASSERT_TRUE(child.finished) << "the save onto a full disk did not finish";
  ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
      << "the child crashed, status " << child.status;
  if (child.output.rfind(kSkipped, 0) != 0) {
    EXPECT_EQ(child.output, "");
    std::printf("disk full, rewritten in place: failed save reported, both names kept\n");
    return;
  }
  // No tmpfs here: a file system whose writes stop after one page stands in
  // for the full disk.
  std::printf("no tmpfs (%s): the full disk is a file system that fails writes\n",
              child.output.c_str());
  test::TempFolder folder;
  test::FaultyFileSystem files(
      {{test::FileStep::kWrite, std::make_error_code(std::errc::no_space_on_device), 4096}});
  EXPECT_EQ(SaveInPlaceWhenFull(folder.path(), files, nullptr), "");
  EXPECT_GT(files.failures(), 0);
}

TEST(SaveOntoFullDisk, FailsCleanlyAndRecovers) {
  for (const FullCase& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TempFolder mount_point;
    const test::ChildResult child = test::RunWithDeadline(
        [&] { return SaveOntoFullDisk(c, mount_point.path()); }, std::chrono::seconds(60));
    ASSERT_TRUE(child.finished) << "the save onto a full disk did not finish";
    ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
        << "the child crashed, status " << child.status;
    if (child.output.rfind(kSkipped, 0) == 0) GTEST_SKIP() << child.output;
    EXPECT_EQ(child.output, "");
    std::printf("disk full (%s): failed save reported, old file kept, recovered\n", c.name);
  }
}

}  // namespace
}  // namespace zp::robustness

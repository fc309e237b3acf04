// A save whose steps fail one at a time, through a file system that fails
// the step on demand: each failure must reach the caller as "Unable to write
// to <file>" with the step's own error as its cause, leave the old file as
// it was and leave no temporary file behind. Runs on every platform.
// The file system's own failures, found on a real disk, are the rows of
// tariff_file_test.cc and the full tmpfs of disk_full_test.cc.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_system.h"
#include "platform/platform.h"
#include "settings/tariff_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/folder_names.h"

namespace zp {
namespace {

using test::FaultyFileSystem;
using test::FileStep;

constexpr char kOldText[] = "[Parameters]\nRoundPeriod=30\n[Area1]\nMarkPrice=9\n";

TTariffParams NewValues() {
  TTariffParams params{};
  for (int column = 0; column < 2; ++column) {
    params.Area[column].MarkPrice = 1.5 + column;
    params.Area[column].PriceWE = 0.25;
    for (double& price : params.Area[column].Price) price = 2.75;
  }
  return params;
}

struct InjectedFaultCase {
  const char* name;
  bool file_exists;  // the settings file is there before the save
  std::vector<test::Fault> faults;
  std::errc cause;           // kSaved: the save succeeds
  bool hard_linked = false;  // the file has a second name, a hard link beside it
};

constexpr std::errc kSaved{};
constexpr std::errc kIo = std::errc::io_error;
constexpr std::errc kFull = std::errc::no_space_on_device;
constexpr std::errc kDenied = std::errc::permission_denied;

std::error_code Error(std::errc e) { return std::make_error_code(e); }

// `step` fails with `error`; a write only once `after` bytes went through.
test::Fault Fail(FileStep step, std::errc error, std::size_t after = 0) {
  return {step, Error(error), after};
}

// A folder that admits no new file: an existing file is written in place.
const test::Fault kNoNewFile = Fail(FileStep::kCreate, kDenied);

const InjectedFaultCase kInjectedFaultCases[] = {
    {"temporary file cannot be created", true, {Fail(FileStep::kCreate, kIo)}, kIo},
    {"no new file allowed: rewritten in place", true, {kNoNewFile}, kSaved},
    {"no new file allowed, none to rewrite", false, {kNoNewFile}, kDenied},
    {"rewrite in place cannot open", true, {kNoNewFile, Fail(FileStep::kOpen, kIo)}, kIo},
    {"rewrite in place, disk full", true, {kNoNewFile, Fail(FileStep::kWrite, kFull, 10)}, kFull},
    // Past the bytes the old and the new text share, so that what was
    // written must be taken back.
    {"rewrite in place, disk full past the common start",
     true,
     {kNoNewFile, Fail(FileStep::kWrite, kFull, 40)},
     kFull},
    {"rewrite in place, short writes, then the disk is full",
     true,
     {kNoNewFile, {FileStep::kWrite, Error(kFull), 60, 7}},
     kFull},
    {"rewrite in place, flush to disk fails", true, {kNoNewFile, Fail(FileStep::kSync, kIo)}, kIo},
    {"rewrite in place, close fails", true, {kNoNewFile, Fail(FileStep::kClose, kIo)}, kIo},
    // The other way to a rewrite in place: a file with a second name.
    {"hard-linked file rewritten in place, flush to disk fails",
     true,
     {Fail(FileStep::kSync, kIo)},
     kIo,
     true},
    {"write fails", true, {Fail(FileStep::kWrite, kFull)}, kFull},
    {"short write, then the disk is full", true, {Fail(FileStep::kWrite, kFull, 10)}, kFull},
    {"write takes nothing and names no error", true, {{FileStep::kWrite, {}}}, kFull},
    {"short writes go on to the end", true, {{FileStep::kNone, {}, 0, 7}}, kSaved},
    {"flush to disk fails", true, {Fail(FileStep::kSync, kIo)}, kIo},
    {"close fails", true, {Fail(FileStep::kClose, kIo)}, kIo},
    {"rename fails", true, {Fail(FileStep::kRename, kIo)}, kIo},
    {"new file, rename fails", false, {Fail(FileStep::kRename, kIo)}, kIo},
    // The new text is in place by then: a folder that cannot be flushed
    // does not make the save a failure.
    {"folder flush fails", true, {Fail(FileStep::kSyncFolder, kIo)}, kSaved},
};

// A fresh folder under the temporary folder, removed afterwards. Its own,
// because this test runs in both builds and the test folders of
// tests/support and tests/windows each serve one of them.
class ScratchFolder {
 public:
  ScratchFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("zp-save-fault-" + std::to_string(std::random_device()()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string path() const { return path_.string(); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FolderContents(const std::string& folder) {
  return test::SortedNames(folder);
}

TEST(SaveParams, InjectedFaults) {
  const TTariffParams params = NewValues();
  for (const InjectedFaultCase& c : kInjectedFaultCases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder folder;
    const std::string path = folder.File("ZonePricer.ini");
    if (c.file_exists) std::ofstream(path, std::ios::binary) << kOldText;
    const std::string link = folder.File("ZonePricer-link.ini");
    if (c.hard_linked) std::filesystem::create_hard_link(path, link);
    const std::string old_text = c.file_exists ? kOldText : "";
    const auto files_before = FolderContents(folder.path());

    FaultyFileSystem files(c.faults);
    const SaveResult result = SaveParams(path, params, {}, files);

    const bool saved = c.cause == kSaved;
    EXPECT_EQ(result.ok, saved);
    // A row whose step the save no longer takes would show nothing.
    if (c.faults.front().step != FileStep::kNone) {
      EXPECT_GT(files.failures(), 0) << "the fault was never reached";
    }
    if (saved) {
      EXPECT_EQ(ReadFile(path), SaveParamsToText(old_text, params, platform::DecimalSeparator(),
                                                 platform::NewLine()));
      EXPECT_EQ(FolderContents(folder.path()),
                files_before.empty() ? std::vector<std::string>{"ZonePricer.ini"} : files_before);
    } else {
      EXPECT_EQ(result.message, "Unable to write to " + path);
      EXPECT_EQ(result.cause, c.cause) << result.cause.message();
      EXPECT_EQ(result.cause_text, Error(c.cause).message());
      EXPECT_FALSE(result.cause_text.empty());
      EXPECT_EQ(FolderContents(folder.path()), files_before);  // no temporary file left
      if (c.file_exists) {
        EXPECT_EQ(ReadFile(path), kOldText);
      }
    }
    if (c.hard_linked) {
      EXPECT_EQ(ReadFile(link), ReadFile(path)) << "the two names differ";
    }
  }
}

// An export hands the cause of a failed save to its host through the
// thread's system error (errno, GetLastError()): the common causes of a
// failed save must come back as they went in.
TEST(SystemError, CarriesTheCausesOfAFailedSave) {
  const std::errc kCauses[] = {
      std::errc::no_such_file_or_directory,
      std::errc::permission_denied,
      std::errc::no_space_on_device,
      std::errc::filename_too_long,
      std::errc::not_enough_memory,
      std::errc::file_exists,
      std::errc::file_too_large,
      std::errc::invalid_argument,
  };
  for (const std::errc cause : kCauses) {
    platform::SetSystemError(Error(cause));
    const std::error_code read = platform::SystemError();
    EXPECT_EQ(read, cause) << Error(cause).message() << " came back as " << read.message();
  }
  platform::SetSystemError({});
  EXPECT_FALSE(platform::SystemError());
}

}  // namespace
}  // namespace zp

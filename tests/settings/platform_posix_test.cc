// The POSIX side of the platform seam, as the settings file uses it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "tests/support/child_process.h"
#include "tests/support/file_modes.h"
#include "tests/support/folder_names.h"
#include "tests/support/temp_folder.h"

namespace zp::platform {
namespace {

using test::InodeOf;
using test::ModeOf;
using test::ReadFile;
using test::RunInChild;
using test::ScopedUmask;
using test::TempFolder;
using test::WriteFile;

// The sorted order lets a folder's contents be compared directly with a list, whatever order the
// file system returns.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  return test::SortedNames(folder);
}

TEST(PlatformPosix, FixedAnswers) {
  EXPECT_EQ(PathDelimiter(), '/');
  EXPECT_EQ(NewLine(), "\n");
}

TEST(ReadWholeFile, RegularFileWhole) {
  TempFolder dir;
  // The explicit length carries the string past the embedded zero byte; built from the literal
  // alone it would end after "k=". The CR LF and the 0xFF byte show that nothing is translated or
  // decoded.
  const std::string text("[S]\r\nk=\0v\n\xFF", 12);
  WriteFile(dir.File("a.ini"), text);
  const ReadResult r = ReadWholeFile(dir.File("a.ini"));
  EXPECT_EQ(r.status, ReadStatus::kOk);
  EXPECT_EQ(r.text, text);
  WriteFile(dir.File("empty.ini"), "");
  // An empty file is a successful read, not a missing file.
  EXPECT_EQ(ReadWholeFile(dir.File("empty.ini")).status, ReadStatus::kOk);
}

TEST(ReadWholeFile, WhatIsNotARegularFile) {
  TempFolder dir;
  WriteFile(dir.File("file"), "x");
  std::filesystem::create_directory(dir.File("folder"));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  {
    // Sparse, so nothing is written; the size alone must refuse it.
    const int fd = ::open(dir.File("huge").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, (off_t{256} << 20) + 1), 0);  // a byte past 256 MiB
    ::close(fd);
  }
  // Missing means that the path leads to no file, even when a parent is absent or is itself a
  // file. Something that exists but cannot be taken as a settings file is unreadable instead.
  const struct {
    std::string path;
    ReadStatus status;
  } cases[] = {
      {dir.File("absent"), ReadStatus::kMissing},
      {dir.File("absent/x"), ReadStatus::kMissing},
      {dir.File("file/x"), ReadStatus::kMissing},  // ENOTDIR
      {"", ReadStatus::kMissing},
      {dir.File("folder"), ReadStatus::kUnreadable},
      {dir.File("fifo"), ReadStatus::kUnreadable},  // and no wait for a writer
      {"/dev/zero", ReadStatus::kUnreadable},       // and no endless read
      {dir.File("huge"), ReadStatus::kUnreadable},
  };
  for (const auto& c : cases) {
    const ReadResult r = ReadWholeFile(c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_TRUE(r.text.empty()) << c.path;
  }
}

TEST(ReadWholeFile, NoPermissionIsUnreadable) {
  TempFolder dir;
  const std::string path = dir.File("secret.ini");
  WriteFile(path, "[S]\n");
  ::chmod(path.c_str(), 0600);
  // Root reads a 0600 file regardless of its mode, so the check runs in a child without
  // privileges. The child's answer comes back as a number: 0 for the expected status, 1 for
  // another, and -1 when no such child could be run.
  const int child = RunInChild(
      [&] { return ReadWholeFile(path).status == ReadStatus::kUnreadable ? 0 : 1; }, true);
  if (child == -1) GTEST_SKIP() << "cannot run an unprivileged child";
  EXPECT_EQ(child, 0);
}

// Replaces file `name` of `dir` with `text`: the replace must succeed and
// leave that file, holding `text` with `mode`, as the only one in `dir`.
void ExpectReplacedAlone(const TempFolder& dir, const std::string& name, const std::string& text,
                         mode_t mode) {
  const std::string path = dir.File(name);
  // The result is an error code, which converts to false on success.
  EXPECT_FALSE(ReplaceFileContents(path, text));
  EXPECT_EQ(ReadFile(path), text);
  EXPECT_EQ(ModeOf(path), mode);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{name});
}

TEST(ReplaceFileContents, NewFileTakesTheUmask) {
  TempFolder dir;
  // A new file asks for 0666, and the mask 027 removes group write and all rights of others,
  // leaving 0640.
  ScopedUmask mask(027);
  ExpectReplacedAlone(dir, "new.ini", "[S]\nk=1\n", 0640u);
}

TEST(ReplaceFileContents, ExistingFileKeepsItsMode) {
  TempFolder dir;
  const std::string path = dir.File("a.ini");
  // The old text is much longer than the new one, so an old tail left behind would show. Mode 0604
  // is unlikely to come from a umask by chance.
  WriteFile(path, std::string(5000, 'o'));
  ::chmod(path.c_str(), 0604);
  ExpectReplacedAlone(dir, "a.ini", "short", 0604u);
}

TEST(ReplaceFileContents, SymbolicLinkKeptTargetReplaced) {
  TempFolder dir;
  WriteFile(dir.File("target.ini"), "old");
  std::filesystem::create_symlink("target.ini", dir.File("link.ini"));
  EXPECT_FALSE(ReplaceFileContents(dir.File("link.ini"), "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.ini")));
  EXPECT_EQ(ReadFile(dir.File("target.ini")), "new");

  // A dangling link leads to the file to create, as a missing file would be.
  std::filesystem::create_directory(dir.File("sub"));
  // Two hops, each relative to the folder holding the link: dangling.ini leads to sub/hop.ini,
  // whose target nowhere.ini therefore means sub/nowhere.ini. Resolving the second hop from the
  // top folder would create the file in the wrong place.
  std::filesystem::create_symlink("sub/hop.ini", dir.File("dangling.ini"));
  std::filesystem::create_symlink("nowhere.ini", dir.File("sub/hop.ini"));
  EXPECT_FALSE(ReplaceFileContents(dir.File("dangling.ini"), "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("dangling.ini")));
  EXPECT_EQ(ReadFile(dir.File("sub/nowhere.ini")), "new");

  // A link to itself never reaches a file, so following links must end in an error and not go on
  // forever.
  std::filesystem::create_symlink("loop.ini", dir.File("loop.ini"));
  EXPECT_EQ(ReplaceFileContents(dir.File("loop.ini"), "new"),
            std::errc::too_many_symbolic_link_levels);
}

TEST(ReplaceFileContents, Refusals) {
  TempFolder dir;
  std::filesystem::create_directory(dir.File("folder"));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  WriteFile(dir.File("ro.ini"), "old");
  ::chmod(dir.File("ro.ini").c_str(), 0444);
  const struct {
    std::string path;
    std::errc error;
  } cases[] = {
      {"", std::errc::no_such_file_or_directory},
      {dir.File("folder"), std::errc::is_a_directory},
      {dir.File("missing/a.ini"), std::errc::no_such_file_or_directory},
      {dir.File("fifo"), std::errc::invalid_argument},
      {dir.File("ro.ini"), std::errc::permission_denied},  // also for root
  };
  // Taken before the attempts, so that a temporary file left by any refused replace shows up as an
  // extra name.
  const auto before = Names(dir.path());
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceFileContents(c.path, "new"), c.error) << c.path;
  }
  EXPECT_EQ(Names(dir.path()), before);
  EXPECT_EQ(ReadFile(dir.File("ro.ini")), "old");
}

// The unprivileged child meets the permission bits that root ignores.
TEST(ReplaceFileContents, UnprivilegedWriter) {
  TempFolder dir;  // 0755 and root's: the child may not add files to it
  const std::string writable = dir.File("writable.ini");
  const std::string foreign = dir.File("foreign.ini");
  WriteFile(writable, std::string(100, 'o'));
  WriteFile(foreign, "old");
  ::chmod(writable.c_str(), 0666);
  ::chmod(foreign.c_str(), 0644);
  const ino_t inode = InodeOf(writable);
  const int child = RunInChild(
      [&] {
        // The folder admits no new file, so the replace has to write into the existing one, which
        // mode 0666 permits. The new text is shorter than the 100 old bytes, so the file must also
        // shrink. The return values 1 and 2 tell which of the two steps went wrong.
        if (ReplaceFileContents(writable, "in place")) return 1;
        if (ReplaceFileContents(foreign, "new") != std::errc::permission_denied) return 2;
        return 0;
      },
      true);
  if (child == -1) GTEST_SKIP() << "cannot run an unprivileged child";
  EXPECT_EQ(child, 0);
  EXPECT_EQ(ReadFile(writable), "in place");
  EXPECT_EQ(InodeOf(writable), inode);  // rewritten, not replaced
  EXPECT_EQ(ModeOf(writable), 0666u);
  EXPECT_EQ(ReadFile(foreign), "old");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"foreign.ini", "writable.ini"}));
}

TEST(ReplaceFileContents, ReplacesRatherThanRewrites) {
  TempFolder dir;
  const std::string path = dir.File("a.ini");
  WriteFile(path, "old");
  const ino_t inode = InodeOf(path);
  ASSERT_FALSE(ReplaceFileContents(path, "new"));
  // The old file still exists while the new one is written beside it, so the two cannot share an
  // inode number. A changed number therefore shows that another file took over the name.
  EXPECT_NE(InodeOf(path), inode);
}

// As on a full disk: the write of the new text fails part-way.
TEST(ReplaceFileContents, FailedWriteLeavesTheOldFile) {
  TempFolder dir;
  const std::string path = dir.File("a.ini");
  WriteFile(path, "old text");
  // The size limit applies to the whole process, and a lowered hard limit cannot be raised again
  // without privileges, so it is set in a child. SIGXFSZ is ignored because it would otherwise
  // kill the child; ignored, it lets the write fail with an error.
  const int child = RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    // With the limit at 4096 bytes, the 10000-byte text cannot be written whole.
    return ReplaceFileContents(path, std::string(10000, 'n')) == std::errc::file_too_large ? 0 : 1;
  });
  if (child == -1) GTEST_SKIP() << "cannot run a child process";
  EXPECT_EQ(child, 0);
  EXPECT_EQ(ReadFile(path), "old text");
  // The partly written new file must be gone as well, not just the old text kept.
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.ini"});
}

}  // namespace
}  // namespace zp::platform

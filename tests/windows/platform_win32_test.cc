// The Windows platform seam against the real Win32 file system (Wine's).
#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "platform/platform.h"
#include "plugin/settings_path.h"
#include "tests/windows/win32_test_support.h"

namespace zp::test {
namespace {

using platform::ReadStatus;

TEST(PlatformWin32Test, OnlyTheBackslashIsADelimiter) {
  struct Case {
    const char* name;
    const char* folder;
    const char* path;
  };
  static const Case kCases[] = {
      {"no delimiter", "C:\\Host", "C:\\Host\\ZonePricer.ini"},
      {"a backslash", "C:\\Host\\", "C:\\Host\\ZonePricer.ini"},
      {"a slash is not one", "C:\\Host/", "C:\\Host/\\ZonePricer.ini"},
      {"empty", "", "\\ZonePricer.ini"},
  };
  EXPECT_EQ(platform::PathDelimiter(), '\\');
  for (const Case& c : kCases) {
    EXPECT_EQ(SettingsFilePath(c.folder, platform::PathDelimiter()), c.path) << c.name;
  }
  EXPECT_EQ(platform::NewLine(), "\r\n");
}

TEST(PlatformWin32Test, TheSeparatorIsTheUsersLocaleSetting) {
  wchar_t text[8] = {};
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, 8), 0);
  const char expected = (text[1] == 0 && text[0] < 0x7F) ? static_cast<char>(text[0]) : '.';
  EXPECT_EQ(platform::DecimalSeparator(), expected);
}

class FileTest : public ::testing::Test {
 protected:
  TempFolder folder_{"platform"};
};

TEST_F(FileTest, ReadsWhatExistsAndTellsMissingFromUnreadable) {
  const std::string bytes("[Area1]\r\nMarkPrice=1.5\nx\0y\r", 26);
  ASSERT_TRUE(WriteBytes(folder_.File("a.ini"), bytes));
  ASSERT_TRUE(CreateDirectoryA(folder_.File("dir").c_str(), nullptr));
  struct Case {
    const char* name;
    std::string path;
    ReadStatus status;
  };
  const Case cases[] = {
      {"a file, byte for byte", folder_.File("a.ini"), ReadStatus::kOk},
      {"no such file", folder_.File("none.ini"), ReadStatus::kMissing},
      {"no such folder", folder_.File("none\\a.ini"), ReadStatus::kMissing},
      {"a folder", folder_.File("dir"), ReadStatus::kUnreadable},
      {"a device", "NUL", ReadStatus::kUnreadable},
  };
  for (const Case& c : cases) {
    const platform::ReadResult result = platform::ReadWholeFile(c.path);
    EXPECT_EQ(result.status, c.status) << c.name;
    if (c.status == ReadStatus::kOk) {
      EXPECT_EQ(result.text, bytes) << c.name;
    }
  }
}

TEST_F(FileTest, ReadsAFileTheHostHoldsOpenForWriting) {
  const std::string path = folder_.File("open.ini");
  ASSERT_TRUE(WriteBytes(path, "k=1"));
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const platform::ReadResult result = platform::ReadWholeFile(path);
  CloseHandle(held);
  EXPECT_EQ(result.status, ReadStatus::kOk);
  EXPECT_EQ(result.text, "k=1");
}

TEST_F(FileTest, ReplacingCreatesOrReplacesTheWholeFileAndLeavesNoTemporaryFile) {
  const std::string path = folder_.File("ZonePricer.ini");
  EXPECT_FALSE(platform::ReplaceFileContents(path, "first\r\n"));
  EXPECT_EQ(ReadBytes(path), "first\r\n");
  EXPECT_FALSE(platform::ReplaceFileContents(path, "second"));
  EXPECT_EQ(ReadBytes(path), "second");
  EXPECT_FALSE(platform::ReplaceFileContents(path, ""));
  EXPECT_EQ(ReadBytes(path), "");
  EXPECT_EQ(ListFolder(folder_.path()), "ZonePricer.ini");
}

TEST_F(FileTest, AReadOnlyFileIsNeverReplaced) {
  const std::string path = folder_.File("ZonePricer.ini");
  ASSERT_TRUE(WriteBytes(path, "old"));
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::error_code error = platform::ReplaceFileContents(path, "new");
  EXPECT_EQ(error, std::errc::permission_denied) << error.message();
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(ListFolder(folder_.path()), "ZonePricer.ini");
}

TEST_F(FileTest, TheReplacementKeepsTheFilesAttributes) {
  const std::string path = folder_.File("ZonePricer.ini");
  ASSERT_TRUE(WriteBytes(path, "old"));
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_FALSE(platform::ReplaceFileContents(path, "new"));
  EXPECT_EQ(ReadBytes(path), "new");
  const DWORD attributes = GetFileAttributesA(path.c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(FileTest, FailuresLeaveTheOldFileAndNoTemporaryFile) {
  ASSERT_TRUE(CreateDirectoryA(folder_.File("dir").c_str(), nullptr));
  const std::string locked = folder_.File("locked.ini");
  ASSERT_TRUE(WriteBytes(locked, "old"));
  // Held open without sharing: neither writable nor replaceable.
  HANDLE held = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  struct Case {
    const char* name;
    std::string path;
    std::errc error;
  };
  const Case cases[] = {
      {"the folder does not exist", folder_.File("none\\ZonePricer.ini"),
       std::errc::no_such_file_or_directory},
      {"the path is a folder", folder_.File("dir"), std::errc::is_a_directory},
      {"the file is in use", locked, std::errc::permission_denied},
  };
  for (const Case& c : cases) {
    const std::error_code error = platform::ReplaceFileContents(c.path, "new");
    EXPECT_EQ(error, c.error) << c.name << ": " << error.message();
  }
  CloseHandle(held);
  EXPECT_EQ(ReadBytes(locked), "old");
  EXPECT_EQ(ListFolder(folder_.path()), "dir locked.ini");
}

}  // namespace
}  // namespace zp::test

// The Windows platform seam against the real Win32 file system (Wine's).
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <string>
#include <system_error>

#include "platform/platform.h"
#include "settings/settings_path.h"
#include "tests/windows/win32_test_support.h"

namespace zp::test {
namespace {

using platform::ReadStatus;

// The expected paths pin the joining rule: the delimiter is added unless the folder already ends
// with it, so "C:\Host" and "C:\Host\" give the same path. An empty folder still gets one, which
// leaves a path at the root of the current drive.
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

// A cause that has no portable condition keeps Windows' code, and its text
// is Windows' own rather than the C runtime's "Unknown error".
TEST(PlatformWin32Test, AnUnmappedErrorKeepsWindowsCodeAndWords) {
  // ERROR_NOT_READY is 21, the number expected below. SystemError has to come straight after this
  // line, because another Win32 call in between could overwrite the thread's last error.
  SetLastError(ERROR_NOT_READY);
  const std::error_code error = platform::SystemError();
  EXPECT_EQ(error.value(), 21);
  EXPECT_STREQ(error.category().name(), "win32");
  const std::string text = error.message();
  // Fatal when empty, because back() on an empty string is undefined.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find("Unknown error"), std::string::npos) << text;
  EXPECT_NE(text.back(), '\n') << "the line break FormatMessage adds is dropped";
  // The way back: the code put into the error_code must come out as the thread's last error
  // unchanged.
  platform::SetSystemError(error);
  EXPECT_EQ(GetLastError(), 21u);
}

TEST(PlatformWin32Test, TheSeparatorIsTheUsersLocaleSetting) {
  wchar_t text[8] = {};
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, 8), 0);
  // A zero in text[1] means the setting is one character long. So L"," gives ',', while L"::" and
  // the non-ASCII L"\x066B" both fall back to '.'.
  const char expected = (text[1] == 0 && text[0] < 0x7F) ? static_cast<char>(text[0]) : '.';
  EXPECT_EQ(platform::DecimalSeparator(), expected);
}

class FileTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test. The exact folder listings below hold
  // only if nothing but the test's own files is in here.
  TempFolder folder_{"platform"};
};

TEST_F(FileTest, ReadsWhatExistsAndTellsMissingFromUnreadable) {
  // The explicit length carries the text past the embedded NUL, where a plain literal would end.
  // Together with the mixed line ends it exposes a reader that stops at NUL or translates line
  // breaks.
  const std::string bytes("[Area1]\r\nMarkPrice=1.5\nx\0y\r", 26);
  ASSERT_TRUE(WriteBytes(folder_.File("a.ini"), bytes));
  ASSERT_TRUE(CreateDirectoryA(folder_.File("dir").c_str(), nullptr));
  struct Case {
    const char* name;
    std::string path;
    ReadStatus status;
  };
  // Windows reports a missing file and a missing folder with different codes, yet both must count
  // as kMissing. The folder and the device do exist, so they must come out as kUnreadable instead.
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
  // This handle has write access, so a second open succeeds only if it shares writing too. A
  // reader that asks for FILE_SHARE_READ alone would get a sharing violation here.
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const platform::ReadResult result = platform::ReadWholeFile(path);
  CloseHandle(held);
  EXPECT_EQ(result.status, ReadStatus::kOk);
  EXPECT_EQ(result.text, "k=1");
}

// Covers creating, replacing and emptying in turn. "second" is one byte shorter than "first\r\n",
// so writing over the old bytes without truncating would leave a stray '\n' behind.
TEST_F(FileTest, ReplacingCreatesOrReplacesTheWholeFileAndLeavesNoTemporaryFile) {
  const std::string path = folder_.File("ZonePricer.ini");
  // The result is a std::error_code, which converts to true on an error, so EXPECT_FALSE means
  // that the save succeeded.
  EXPECT_FALSE(platform::ReplaceFileContents(path, "first\r\n"));
  EXPECT_EQ(ReadBytes(path), "first\r\n");
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u)
      << "the temporary file is hidden, the settings file it becomes is not";
  EXPECT_FALSE(platform::ReplaceFileContents(path, "second"));
  EXPECT_EQ(ReadBytes(path), "second");
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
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
  // The refusal must not have cleared the attribute on the way either.
  EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(ListFolder(folder_.path()), "ZonePricer.ini");
}

TEST_F(FileTest, TheReplacementKeepsTheFilesAttributes) {
  const std::string path = folder_.File("ZonePricer.ini");
  ASSERT_TRUE(WriteBytes(path, "old"));
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_FALSE(platform::ReplaceFileContents(path, "new"));
  EXPECT_EQ(ReadBytes(path), "new");
  // Only the hidden bit is checked. Windows sets the archive bit on newly written files anyway, so
  // finding it would prove nothing.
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
  // Each cause must map to its own portable condition. A sharing violation counts as
  // permission_denied, the same answer a read-only file gets.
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
  // Has to come before ReadBytes: the handle shares nothing, so the file could not be opened for
  // reading while it is held.
  CloseHandle(held);
  EXPECT_EQ(ReadBytes(locked), "old");
  // The listing also shows that the failed save did not create the folder "none".
  EXPECT_EQ(ListFolder(folder_.path()), "dir locked.ini");
}

// Tells whether a file was touched in either way: a new file moved into its place has another
// index, and a write in place changes the time. The volume is not compared, so both stamps must
// come from the same one.
struct FileStamp {
  DWORD index_high = 0, index_low = 0;
  FILETIME written{};
  bool operator==(const FileStamp& o) const {
    return index_high == o.index_high && index_low == o.index_low &&
           CompareFileTime(&written, &o.written) == 0;
  }
};

// Asks for attributes only and shares everything, so a read-only file can be stamped too. The
// stamp stays all zeros if the file cannot be opened or queried.
FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info)) {
    stamp = {info.nFileIndexHigh, info.nFileIndexLow, info.ftLastWriteTime};
  }
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return stamp;
}

// The read-only attribute makes a needless write show up as an error. The last save differs by one
// digit and is refused, which proves that the attribute really was in the way.
TEST_F(FileTest, TheSameTextAgainTouchesNothingEvenOnAReadOnlyFile) {
  const std::string path = folder_.File("ZonePricer.ini");
  ASSERT_TRUE(WriteBytes(path, "[Area1]\r\nPrice1=1\r\n"));
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  const FileStamp before = StampOf(path);
  // File times follow the system clock, which may advance only about every 16 ms. The pause makes
  // sure a rewrite would get a later time than `before`.
  Sleep(20);
  EXPECT_FALSE(platform::ReplaceFileContents(path, "[Area1]\r\nPrice1=1\r\n"));
  EXPECT_TRUE(StampOf(path) == before) << "file replaced or written";
  EXPECT_EQ(platform::ReplaceFileContents(path, "[Area1]\r\nPrice1=2\r\n"),
            std::errc::permission_denied);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Sets the file's last write time `minutes_ago`.
bool Age(const std::string& path, int minutes_ago) {
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  // FILETIME counts units of 100 ns, so one minute is 600,000,000 of them and 60 minutes are
  // 36,000,000,000. That exceeds 32 bits, hence the cast before multiplying.
  t.QuadPart -= static_cast<ULONGLONG>(minutes_ago) * 60 * 10'000'000;
  const FILETIME then{t.LowPart, t.HighPart};
  const bool ok = SetFileTime(h, nullptr, nullptr, &then) != 0;
  CloseHandle(h);
  return ok;
}

// What killed savers left is removed by the next save once it is old enough
// that no saver can be about to rename it, unless someone holds it open.
TEST_F(FileTest, StaleTemporaryFilesAreRemoved) {
  const std::string path = folder_.File("ZonePricer.ini");
  ASSERT_TRUE(WriteBytes(path, "old"));
  // The last three names are as old as the removed one, so only their form saves them: no .tmp
  // ending, no pair of numbers, or another file's name in front.
  const struct {
    const char* name;
    int minutes_ago;
    bool removed;
  } cases[] = {
      {"ZonePricer.ini.4242-1.tmp", 60, true},
      {"ZonePricer.ini.4242-2.tmp", 0, false},   // may be about to be renamed
      {"ZonePricer.ini.4242-3.tmp", 60, false},  // held open below
      {"ZonePricer.ini.bak", 60, false},
      {"ZonePricer.ini.old.tmp", 60, false},
      {"Other.ini.4242-4.tmp", 60, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteBytes(folder_.File(c.name), "half")) << c.name;
    // Must follow the write, which sets the time to now.
    ASSERT_TRUE(Age(folder_.File(c.name), c.minutes_ago)) << c.name;
  }
  // Sharing nothing, this handle makes a delete fail. The save below must still succeed and leave
  // that file alone.
  HANDLE held = CreateFileA(folder_.File("ZonePricer.ini.4242-3.tmp").c_str(), GENERIC_WRITE, 0,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(platform::ReplaceFileContents(path, "new"));
  CloseHandle(held);
  EXPECT_EQ(ReadBytes(path), "new");
  for (const auto& c : cases) {
    const bool exists = GetFileAttributesA(folder_.File(c.name).c_str()) != INVALID_FILE_ATTRIBUTES;
    EXPECT_EQ(exists, !c.removed) << c.name;
  }
}

// A rename would give the settings file the temporary file's security
// descriptor; ReplaceFileW keeps the old one.
TEST_F(FileTest, TheReplacementKeepsTheFilesAccessControlList) {
  const std::string path = folder_.File("ZonePricer.ini");
  ASSERT_TRUE(WriteBytes(path, "old"));
  // Full control for the system, read for the Users group (S-1-5-32-545).
  PSECURITY_DESCRIPTOR wanted = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
      "D:(A;;FA;;;SY)(A;;FR;;;BU)", SDDL_REVISION_1, &wanted, nullptr));
  const BOOL set = SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, wanted);
  LocalFree(wanted);
  auto dacl_of = [](const std::string& file) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    std::string text = "<none>";
    if (GetNamedSecurityInfoA(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &sd) == ERROR_SUCCESS) {
      LPSTR sddl = nullptr;
      if (ConvertSecurityDescriptorToStringSecurityDescriptorA(
              sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr)) {
        text = sddl;
        LocalFree(sddl);
      }
      LocalFree(sd);
    }
    return text;
  };
  const std::string before = dacl_of(path);
  // Checks that the list really was stored, since otherwise the comparison below would say nothing
  // about the replacement.
  if (!set || before.find("(A;;FR;;;BU)") == std::string::npos) {
    GTEST_SKIP() << "this file system keeps no access control list of ours (it reads " << before
                 << ")";
  }
  EXPECT_FALSE(platform::ReplaceFileContents(path, "new"));
  EXPECT_EQ(ReadBytes(path), "new");
  // Compared with the list as read back before the save, not with the string set above, because
  // the system may word it differently.
  EXPECT_EQ(dacl_of(path), before);
  EXPECT_EQ(ListFolder(folder_.path()), "ZonePricer.ini");
}

}  // namespace
}  // namespace zp::test

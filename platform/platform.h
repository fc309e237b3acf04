// What differs between the operating systems the plug-in is built for.
// Exactly one implementation file is compiled in: platform_posix.cc or
// platform_win32.cc. Nothing else in the tree asks which system it runs on.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace zp::platform {

// The one character that separates folders in a path ('/' on POSIX, '\\' on
// Windows). Only this character counts as a trailing delimiter of a folder.
char PathDelimiter();

// The decimal separator of the user's locale, fixed when the library is
// loaded. It is always a single byte; a locale whose separator is longer, or
// a locale that cannot be determined, gives '.'. Never changes or reads the
// process's global locale. Safe to call from any thread.
char DecimalSeparator();

// Line terminator for lines added to a settings file that has none yet.
std::string_view NewLine();

// Text in the system's single-byte code page as UTF-8: on Windows the ANSI
// code page (CP_ACP), elsewhere Windows-1251, the code page of the Russian
// Windows the settings files come from. Every byte gives a character (a byte
// the code page leaves unassigned gives the character the system's own
// conversion gives it, U+0098 for 0x98 in Windows-1251 here), so this never
// fails but for lack of memory. Any thread.
std::string SingleByteToUtf8(std::string_view bytes);

// The calling thread's system error (errno on POSIX, GetLastError() on
// Windows), through which an export hands the cause of its failure to the
// host. SetSystemError stores `error` as the system's own code (the nearest
// one where it has no such code); SystemError reads it back, empty for none.
// Only valid until the thread's next system call.
void SetSystemError(std::error_code error);
std::error_code SystemError();

enum class ReadStatus {
  kOk,          // `text` holds the whole file
  kMissing,     // no file of that name (or the folder is missing)
  kUnreadable,  // exists but is not a regular file, cannot be read, or is too large
};

struct ReadResult {
  ReadStatus status = ReadStatus::kMissing;
  std::string text;
  std::error_code error;  // unless kOk: why (too large: std::errc::file_too_large)
};

// Files larger than this are not read: the settings file is a few hundred
// bytes, and a load must finish quickly whatever sits at the path.
inline constexpr std::size_t kMaxSettingsFileBytes = 256u << 20;

// Reads the whole file. Never blocks on a FIFO or device: anything that is
// not a regular file is kUnreadable.
ReadResult ReadWholeFile(const std::string& path);

// Makes `path` hold exactly `contents`, all at once: the new text goes into a
// temporary file in the same folder which, once flushed, replaces the old
// file, so a failure or a crash at any moment leaves either the old file or
// the new one, never a mix. The replacement keeps what the old file had: its
// attributes and security settings (on POSIX its group, its owner when the
// caller may set it, its mode exactly, its ACL and extended attributes; on
// Windows its attributes and security descriptor). Where a replacement could
// not keep them, or could not be made (the folder admits no new file, or
// only the file's owner may replace it), or would split a file that has more
// than one name, the file is rewritten in place with a single write instead,
// which is not atomic. When the file already holds exactly `contents`
// nothing is written at all and the call succeeds, even on a read-only file.
// A symbolic link is followed, also to a target that does not exist yet,
// which is then created. A file the user may not write is never replaced.
// Temporary files that a killed saver left behind are removed on the way;
// one that a live saver is still writing is never touched. Two processes
// saving at once both succeed; the file ends up as the later one left it.
// Returns an empty error_code on success.
std::error_code ReplaceFileContents(const std::string& path, std::string_view contents);

}  // namespace zp::platform

// What differs between the systems the host tool runs on: its command line,
// the names of files, and how its text reaches a terminal or a file. Exactly
// one implementation is compiled in: tool_platform_posix.cc or
// tool_platform_win32.cc.
//
// The tool's own text is UTF-8 throughout. A path is held in two forms: as
// typed (UTF-8), for messages and for opening files the tool reads itself,
// and in the system's bytes, which is what the plug-in's Init and the
// settings reader take.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zp::tool {

// The program's arguments as UTF-8, argv[0] included. On Windows they are
// taken from the wide command line, so no letter is lost to the code page.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// A path argument as the user meant it. On Windows a trailing '"' is taken
// for cmd.exe's `"%CD%\"` mistake (a backslash before the closing quote
// keeps the quote in the argument) and removed; elsewhere, and without one,
// the argument as it is. Messages about the path name the argument as typed.
std::string PathFromArgument(const std::string& typed);

// `word` (a path, UTF-8) as the user would type it on this system's command
// line, to be copied from a hint: on POSIX quoted for the shell ('...', with
// ' written '\'') when it holds a blank or anything else a shell reads
// specially; on Windows quoted for cmd.exe ("...") when it holds a blank or
// one of &|<>^()%!;,=, with a trailing backslash doubled so that the closing
// quote stays one. A word that needs no quotes comes back unchanged.
std::string CommandWord(std::string_view word);

// A path typed as UTF-8 in the system's own bytes: the ANSI code page on
// Windows (the form a host passes to Init), unchanged on POSIX. Returns
// nullopt when the path holds a character that form cannot express.
std::optional<std::string> SystemPath(const std::string& utf8);

// A path in the system's own bytes as UTF-8, for showing it. Never fails.
std::string ShownPath(std::string_view system_path);

// Opens a file named in UTF-8 for reading bytes ("rb"); null with errno set
// when it cannot be opened.
std::FILE* OpenForReading(const std::string& utf8_path);

// Creates (or truncates) a file named in UTF-8 for writing bytes ("wb"); null
// with errno set when it cannot be opened.
std::FILE* OpenForWriting(const std::string& utf8_path);

// Whether `utf8_path` names the very file that `open` reads (by any of its
// names: a link, another spelling of the path). False when the path names no
// existing file, when `open` is no file (a pipe) or when either cannot be
// examined.
bool IsSameFile(std::FILE* open, const std::string& utf8_path);

// Standard input, read as bytes the way OpenForReading reads a file (on
// Windows no CRLF or Ctrl-Z translation).
std::FILE* StandardInput();

// The folder of the running program (UTF-8), ending with the path
// delimiter; empty when the system cannot say.
std::string ProgramFolder();

enum class PathKind { kNothing, kFolder, kOther };

// What a path typed in UTF-8 names: nothing (or nothing the tool may look
// at), a folder, or anything else (a file, a device).
PathKind KindOfPath(const std::string& utf8_path);

enum class Stream { kOut, kErr };

// Writes the tool's own text (UTF-8). On a Windows console it is shown as
// Unicode; redirected on Windows it is written in the ANSI code page, with
// "?" for a character the code page lacks, and "\n" as CRLF; on POSIX it is
// written as it is. Returns false when the write failed.
bool WriteText(Stream stream, std::string_view utf8);

// Writes bytes whose encoding is not the tool's to choose: the rows of a
// calls file (copied as they came) and JSON (UTF-8 by its definition).
// Redirected, they are written unchanged, line ends included. On
// a Windows console they are shown as UTF-8 when they are valid UTF-8, else
// as the ANSI code page. Returns false when the write failed.
bool WriteFileBytes(Stream stream, std::string_view bytes);

// Flushes what was written to `stream`; false when that failed.
bool FlushStream(Stream stream);

// True when `stream` goes to a terminal or console rather than a file or pipe.
bool IsInteractive(Stream stream);

// A regular file's bytes mapped into memory, read-only, so that a large input
// is read where it lies instead of being copied; or nothing (data() null) for
// a pipe, a device, an empty file, one too large for the address space, and
// on Windows, where inputs are read. Pages can be let go once they have been
// read, so that what stays resident is what is being read. If another
// program shortens the file while it is mapped, touching a page it lost ends
// the process (SIGBUS), as with any program that maps its input.
class MappedFile {
 public:
  explicit MappedFile(std::FILE* file);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const char* data() const { return data_; }
  std::uint64_t size() const { return size_; }

  // Lets go of the whole pages before offset `up_to`; they are not read again.
  void ReleasePagesBefore(std::uint64_t up_to);

 private:
  const char* data_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t released_ = 0;  // pages before this have been let go
};

// The offset in `file` of the byte read next, or -1 when it has none (a pipe).
std::int64_t ReadOffset(std::FILE* file);

// Makes the byte at `offset` the next one read from `file`; false when it cannot.
bool SeekTo(std::FILE* file, std::uint64_t offset);

}  // namespace zp::tool
